/*
 * Turns the "details" reply map into a TunnelDetails and formats it for display. Each key is read
 * on its own: a missing key or a value of an unexpected type leaves that field at its default.
 */
#include "app/vpn/tunnel_details.h"

#include <algorithm>

namespace orvo::vpn {

using namespace Qt::StringLiterals;
using orvo::engine::EncodableValue;

std::optional<qint64> TunnelDetails::handshakeAgeSec(qint64 nowSec) const
{
    // Zero or below means no handshake yet. A timestamp ahead of nowSec clamps to 0: now 100 and
    // last 130 give 0, not -30.
    if (!lastHandshakeSec || *lastHandshakeSec <= 0) return std::nullopt;
    return std::max<qint64>(0, nowSec - *lastHandshakeSec);
}

TunnelDetails TunnelDetails::fromValue(const EncodableValue &value)
{
    TunnelDetails details;
    const EncodableValue *handshake = value.find("handshake");
    if (handshake) {
        // The number may arrive as a 64-bit or a 32-bit integer. A negative value, another type or
        // a missing key leaves lastHandshakeSec empty, so known() is false.
        if (const auto *wide = handshake->get<int64_t>(); wide && *wide >= 0) details.lastHandshakeSec = *wide;
        else if (const auto *narrow = handshake->get<int32_t>(); narrow && *narrow >= 0)
            details.lastHandshakeSec = *narrow;
    }
    if (const EncodableValue *killSwitch = value.find("killSwitch")) {
        if (const auto *text = killSwitch->get<std::string>()) {
            // "on" maps to armed. Any other text, or a value that is not text, keeps unknown.
            if (*text == "off") details.killSwitch = KillSwitchState::off;
            else if (*text == "on") details.killSwitch = KillSwitchState::armed;
            else if (*text == "blocking") details.killSwitch = KillSwitchState::blocking;
        }
    }
    // Without a boolean here, tunnelUp keeps its default true.
    if (const EncodableValue *up = value.find("tunnelUp")) {
        if (const auto *flag = up->get<bool>()) details.tunnelUp = *flag;
    }
    return details;
}

QString handshakeAgeText(const TunnelDetails &details, qint64 nowSec)
{
    // Unknown details give empty text. A known timestamp of 0 gives the waiting text.
    if (!details.known()) return {};
    const std::optional<qint64> age = details.handshakeAgeSec(nowSec);
    if (!age) return u"Waiting for the first handshake"_s;
    // Integer division truncates: 125 s gives "2 min ago", and 3725 s gives "1 h ago".
    if (*age < 60) return QString::number(*age) + u" s ago"_s;
    if (*age < 3600) return QString::number(*age / 60) + u" min ago"_s;
    return QString::number(*age / 3600) + u" h ago"_s;
}

QString killSwitchText(KillSwitchState state)
{
    switch (state) {
    case KillSwitchState::off:
        return u"Off"_s;
    case KillSwitchState::armed:
        return u"On"_s;
    case KillSwitchState::blocking:
        return u"Blocking all traffic"_s;
    // Unknown shows as empty text.
    case KillSwitchState::unknown:
        break;
    }
    return {};
}

} // namespace orvo::vpn
