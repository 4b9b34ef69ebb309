#pragma once
// The port of the platform the executable runs on. Each platform folder (win32/, linux/) defines it;
// the stub port stands in on a platform without one.

#include "runner/tunnel_control/service_port.h"

#include <memory>

namespace tunnel_control {

std::unique_ptr<ServicePort> makePlatformPort();

} // namespace tunnel_control
