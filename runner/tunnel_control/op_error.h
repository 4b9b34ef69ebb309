#pragma once
// The failure report of a tunnel connect or disconnect; the code reaches the application as the
// error code of a channel reply.

#include <string>

namespace tunnel_control {

struct OpError
{
    std::string code;
    std::string message;
};

} // namespace tunnel_control
