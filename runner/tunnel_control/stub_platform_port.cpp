/*
 * Makes the platform port a StubServicePort, whose service and file calls all fail.
 */
#include "runner/tunnel_control/platform_port.h"
#include "runner/tunnel_control/stub_service_port.h"

namespace tunnel_control {

std::unique_ptr<ServicePort> makePlatformPort()
{
    return std::make_unique<StubServicePort>();
}

} // namespace tunnel_control
