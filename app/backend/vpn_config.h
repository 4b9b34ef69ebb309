#pragma once
// The WireGuard configuration of one connection, as "get-vpn-config" answers it.

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace orvo::backend {

struct VpnConfig {
    QString endpoint;
    QString wgQuickConfig; // complete wg-quick text, handed to the tunnel unchanged

    // All of "country_code", "endpoint", "wg_quick_config" and "clientid" must be text;
    // otherwise FormatException.
    static VpnConfig fromJson(const QJsonObject &object);
};

} // namespace orvo::backend
