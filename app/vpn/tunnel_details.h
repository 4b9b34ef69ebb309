#pragma once
// What the tunnel service reports about a running tunnel beyond its stage: the newest handshake
// and the kill switch. The executable answers "details" with a map; anything it cannot say is left
// unknown rather than guessed.

#include "engine/core/encodable_value.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace orvo::vpn {

enum class KillSwitchState { unknown, off, armed, blocking };

struct TunnelDetails
{
    // Unix seconds of the newest handshake; empty when unknown, 0 when the peer never answered.
    std::optional<qint64> lastHandshakeSec;
    KillSwitchState killSwitch = KillSwitchState::unknown;
    // False once the tunnel dropped and the kill switch holds traffic back.
    bool tunnelUp = true;

    bool known() const { return lastHandshakeSec.has_value(); }
    // Seconds since the newest handshake at `nowSec`; empty when unknown or none yet.
    std::optional<qint64> handshakeAgeSec(qint64 nowSec) const;

    static TunnelDetails fromValue(const orvo::engine::EncodableValue &value);
    bool operator==(const TunnelDetails &) const = default;
};

// "12 s ago", "3 min ago", "1 h ago"; "Waiting for the first handshake" when there was none yet.
QString handshakeAgeText(const TunnelDetails &details, qint64 nowSec);
QString killSwitchText(KillSwitchState state);

} // namespace orvo::vpn

Q_DECLARE_METATYPE(orvo::vpn::TunnelDetails)
