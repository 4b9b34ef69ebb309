/*
 * Builds the Linux TunnelStatusSource from two callbacks, each of which queries the tunnel unit's
 * status afresh on every call. Details are filled only while the unit is active and its status
 * line parses into facts; the failure reason comes from the same status report.
 */
#include "runner/linux/tunnel_status_source.h"

#include "runner/linux/service_status_reader.h"
#include "runner/tunnel_control/tunnel_control.h"

namespace runner {

using orvo::engine::EncodableMap;
using orvo::engine::EncodableValue;

TunnelStatusSource linuxTunnelStatusSource()
{
    TunnelStatusSource source;
    source.details = [] {
        const tunnel_control::ServiceStatusReport report = tunnel_control::readServiceStatus(tunnel_control::kServiceName);
        EncodableMap details;
        // An inactive or failed unit gives the empty map, even when its status text still holds
        // earlier facts.
        if (report.activeState != "active") return EncodableValue(details);
        const auto facts = tunnel_control::parseServiceStatus(report.statusText);
        if (!facts) return EncodableValue(details);
        details[EncodableValue("handshake")] = EncodableValue(static_cast<int64_t>(facts->lastHandshakeSec));
        details[EncodableValue("killSwitch")] = EncodableValue(tunnel_control::killSwitchStateText(facts->killSwitch));
        details[EncodableValue("tunnelUp")] = EncodableValue(facts->tunnelUp);
        return EncodableValue(details);
    };
    source.failureReason = [] {
        return tunnel_control::failureReasonOf(tunnel_control::readServiceStatus(tunnel_control::kServiceName));
    };
    return source;
}

} // namespace runner
