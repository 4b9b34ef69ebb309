#pragma once
// A full tunnel over IPv4 alone would let IPv6 leave beside it. Such a tunnel gets an unreachable
// IPv6 default route in the tunnel's own table, chosen by the same policy rules as IPv4, so IPv6
// fails at once (and programs fall back to IPv4) instead of leaking. A tunnel that carries ::/0
// routes IPv6 into itself already and needs nothing more.

#include "runner/linux/tunnel_plan.h"

#include <vector>

namespace tunnel_control {

// Empty when the plan needs no guard. The plan's clean-up list removes what these add.
std::vector<IpCommand> ipv6LeakGuardCommands(const TunnelPlan &plan);

// Whether the kernel runs IPv6 at all; without it there is nothing to leak.
bool ipv6Available();

} // namespace tunnel_control
