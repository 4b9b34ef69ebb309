#pragma once
// Hands a finished tunnel operation's completion to the Qt event loop, from its worker thread.

#include "runner/tunnel_channel.h"

namespace runner {

TunnelPost qtTunnelPost();

} // namespace runner
