/*
 * Turns a parsed configuration into ordered `ip` argument lists: addresses and link-up first, then
 * one route per distinct allowed network, then policy rules for each family that has a default
 * route. The down list is the same clean-up list used after a hard kill. Nothing is executed here;
 * callers run TunnelPlan::up and down.
 */
#include "runner/linux/tunnel_plan.h"

#include <algorithm>

namespace tunnel_control {
namespace {

std::string familyFlag(int family)
{
    // Any family other than 4 yields "-6".
    return family == 4 ? "-4" : "-6";
}

} // namespace

std::vector<IpCommand> cleanupCommands(const std::string &interfaceName)
{
    // The fwmark doubles as the table number, so this flush empties the table that planTunnel
    // fills.
    const std::string table = std::to_string(kTunnelFwmark);
    std::vector<IpCommand> commands;
    // Both families are cleaned whether or not an earlier run used them; deleting by priority
    // removes only the rules at this program's fixed priorities.
    for (const char *family : {"-4", "-6"}) {
        for (uint32_t priority : {kSuppressRulePriority, kTunnelRulePriority})
            commands.push_back({family, "rule", "delete", "priority", std::to_string(priority)});
        commands.push_back({family, "route", "flush", "table", table});
    }
    commands.push_back({"link", "delete", "dev", interfaceName});
    return commands;
}

TunnelPlan planTunnel(const WgQuickConfig &config, const std::string &interfaceName)
{
    TunnelPlan plan;
    const std::string table = std::to_string(kTunnelFwmark);
    const std::string mark = std::to_string(kTunnelFwmark);

    for (const IpPrefix &address : config.interface.addresses)
        plan.up.push_back({familyFlag(address.family), "address", "add", address.toString(), "dev", interfaceName});
    plan.up.push_back(
        {"link", "set", "mtu", std::to_string(config.interface.mtu.value_or(kDefaultMtu)), "up", "dev", interfaceName});

    // Most specific first, each network once.
    std::vector<IpPrefix> routes;
    for (const WgPeer &peer : config.peers)
        for (const IpPrefix &allowed : peer.allowedIps) {
            const IpPrefix net = allowed.network();
            if (std::find(routes.begin(), routes.end(), net) == routes.end()) routes.push_back(net);
        }
    // stable_sort keeps the peers' order among equal lengths, so the plan is deterministic: a /32
    // comes before a /24, which comes before a /0.
    std::stable_sort(routes.begin(), routes.end(),
                     [](const IpPrefix &a, const IpPrefix &b) { return a.prefix > b.prefix; });

    for (const IpPrefix &route : routes) {
        // A /0 goes into the tunnel table instead of main, so it never replaces the system's
        // default route; the rules added below steer unmarked traffic to that table.
        if (route.prefix == 0) {
            (route.family == 4 ? plan.fullTunnel4 : plan.fullTunnel6) = true;
            plan.up.push_back(
                {familyFlag(route.family), "route", "replace", route.toString(), "dev", interfaceName, "table", table});
        } else {
            plan.up.push_back({familyFlag(route.family), "route", "replace", route.toString(), "dev", interfaceName});
        }
    }
    for (int family : {4, 6}) {
        if (!(family == 4 ? plan.fullTunnel4 : plan.fullTunnel6)) continue;
        plan.up.push_back({familyFlag(family), "rule", "add", "not", "fwmark", mark, "table", table, "priority",
                           std::to_string(kTunnelRulePriority)});
        plan.up.push_back({familyFlag(family), "rule", "add", "table", "main", "suppress_prefixlength", "0", "priority",
                           std::to_string(kSuppressRulePriority)});
    }
    plan.down = cleanupCommands(interfaceName);
    return plan;
}

} // namespace tunnel_control
