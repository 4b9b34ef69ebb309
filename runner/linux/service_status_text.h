#pragma once
// The service's status line (systemd's StatusText, readable by every user): a sentence for
// `systemctl status` and, after " | ", the facts the application reads: the newest handshake and
// the kill switch's state. A failed start says why in the same place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tunnel_control {

enum class KillSwitchState { off, armed, blocking };

struct ServiceStatusFacts
{
    int64_t lastHandshakeSec = 0; // Unix time; 0 when none yet
    KillSwitchState killSwitch = KillSwitchState::off;
    bool tunnelUp = true; // false once the tunnel dropped and the kill switch holds
};

std::string killSwitchStateText(KillSwitchState state);

// "Tunnel up: <summary> | handshake=<sec> kill-switch=<off|on|blocking>"
std::string formatServiceStatus(const std::string &sentence, const ServiceStatusFacts &facts);
// "Failed: <reason>"
std::string formatFailureStatus(const std::string &reason);

// Empty when the line carries no facts (an older service, a failure).
std::optional<ServiceStatusFacts> parseServiceStatus(std::string_view text);
// The reason of a failure line; empty when the line is not one.
std::string failureReasonOf(std::string_view text);

} // namespace tunnel_control
