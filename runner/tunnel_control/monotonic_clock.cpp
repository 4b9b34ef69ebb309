/*
 * Supplies the tunnel code's millisecond clock and sleep through the standard steady clock and
 * thread sleep.
 */
#include "runner/tunnel_control/monotonic_clock.h"

#include <chrono>
#include <thread>

namespace tunnel_control {

uint64_t monotonicMs()
{
    using namespace std::chrono;
    // steady_clock never goes back when the wall clock is changed.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMs(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace tunnel_control
