/*
 * Builds the ip commands that guard IPv4-only full tunnels. The commands put the unreachable IPv6
 * default route in a table numbered by the tunnel fwmark. Unmarked traffic looks up that table,
 * while the main table is still used for everything except its default routes.
 */
#include "runner/linux/ipv6_leak_guard.h"

#include <unistd.h>

namespace tunnel_control {

std::vector<IpCommand> ipv6LeakGuardCommands(const TunnelPlan &plan)
{
    if (!plan.fullTunnel4 || plan.fullTunnel6) return {};
    const std::string table = std::to_string(kTunnelFwmark);
    return {
        {"-6", "route", "replace", "unreachable", "::/0", "table", table},
        {"-6", "rule", "add", "not", "fwmark", table, "table", table, "priority", std::to_string(kTunnelRulePriority)},
        {"-6", "rule", "add", "table", "main", "suppress_prefixlength", "0", "priority",
         std::to_string(kSuppressRulePriority)},
    };
}

bool ipv6Available()
{
    // This proc file exists only when the kernel has IPv6 enabled.
    return access("/proc/net/if_inet6", F_OK) == 0;
}

} // namespace tunnel_control
