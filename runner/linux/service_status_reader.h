#pragma once
// What systemd tells every user about the tunnel unit: its state, how its last run ended and the
// service's own status line. The desktop side reads the tunnel's facts and a failed start's reason
// from here, without any right beyond reading the unit.

#include "runner/linux/service_status_text.h"

#include <optional>
#include <string>

namespace tunnel_control {

struct ServiceStatusReport
{
    bool found = false;       // the unit is installed and the bus answered
    std::string activeState;  // "active", "failed", …
    std::string result;       // "success", "exit-code", "timeout", …
    std::string statusText;   // the service's last STATUS= line
};

// Asks systemd over the system bus about `serviceName` ("WireGuardTunnel$RaraDAD").
ServiceStatusReport readServiceStatus(const std::string &serviceName);

// Why the last start failed, in words for the user: the service's own reason when it gave one,
// otherwise what systemd saw. Empty when nothing is known.
std::string failureReasonOf(const ServiceStatusReport &report);

} // namespace tunnel_control
