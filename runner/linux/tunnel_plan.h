#pragma once
// What bringing the tunnel interface up and down means in `ip` commands. Pure: the body runs the
// lists, the unit file reuses the clean-up list, and tests read them without touching the network.
//
// A full tunnel (0.0.0.0/0 or ::/0) routes everything through a table of its own, chosen by a policy
// rule that skips packets carrying the tunnel's fwmark; wireguard-go marks its own UDP packets, so the
// endpoint stays reachable through the main table. The rules sit at fixed priorities, which lets a
// clean-up after a hard kill find exactly them.

#include "runner/linux/wg_quick_config.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tunnel_control {

inline constexpr const char *kTunnelInterface = "RaraDAD";
inline constexpr uint32_t kTunnelFwmark = 0x5244;        // also the routing table number
inline constexpr uint32_t kSuppressRulePriority = 21060; // main table without its default routes
inline constexpr uint32_t kTunnelRulePriority = 21061;   // everything unmarked to the tunnel table
inline constexpr int kDefaultMtu = 1420;

// One `ip` invocation: its arguments after the program name.
using IpCommand = std::vector<std::string>;

struct TunnelPlan
{
    bool fullTunnel4 = false;
    bool fullTunnel6 = false;
    std::vector<IpCommand> up;   // run in order; any failure fails the tunnel
    std::vector<IpCommand> down; // run in order; failures are expected and ignored

    uint32_t fwmark() const { return fullTunnel4 || fullTunnel6 ? kTunnelFwmark : 0; }
};

TunnelPlan planTunnel(const WgQuickConfig &config, const std::string &interfaceName);

// Removes whatever an earlier run may have left: the rules, the tunnel table and the interface.
std::vector<IpCommand> cleanupCommands(const std::string &interfaceName);

} // namespace tunnel_control
