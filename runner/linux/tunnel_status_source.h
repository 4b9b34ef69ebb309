#pragma once
// The tunnel channel's "details" and failure reasons on Linux, read from the tunnel unit's status.

#include "runner/tunnel_channel.h"

namespace runner {

// "details" answers {"handshake": Unix seconds (0: none yet), "killSwitch": "off" | "on" | "blocking",
// "tunnelUp": bool} while the unit runs and reports them, and an empty map otherwise.
TunnelStatusSource linuxTunnelStatusSource();

} // namespace runner
