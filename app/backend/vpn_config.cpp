#include "app/backend/vpn_config.h"

#include "app/backend/client/json_read.h"

namespace orvo::backend {

VpnConfig VpnConfig::fromJson(const QJsonObject &object)
{
    // Only two members are used, but an answer missing any of the four is not one we understand.
    json::requiredString(object, QStringLiteral("country_code"));
    json::requiredString(object, QStringLiteral("clientid"));
    return VpnConfig{json::requiredString(object, QStringLiteral("endpoint")),
                     json::requiredString(object, QStringLiteral("wg_quick_config"))};
}

} // namespace orvo::backend
