#pragma once
// The one clock of the tunnel code outside Windows: milliseconds that only move forward (never with the
// wall clock), and a sleep that lasts its full time even when a signal arrives.

#include <cstdint>

namespace tunnel_control {

uint64_t monotonicMs();
void sleepMs(uint32_t milliseconds);

} // namespace tunnel_control
