/*
 * Makes the platform port a Win32ServicePort, which drives the Windows service manager and file
 * system.
 */
#include "runner/tunnel_control/platform_port.h"
#include "runner/tunnel_control/win32/win32_service_port.h"

namespace tunnel_control {

std::unique_ptr<ServicePort> makePlatformPort()
{
    return std::make_unique<Win32ServicePort>();
}

} // namespace tunnel_control
