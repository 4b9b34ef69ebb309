#pragma once
// Named binary channels between the application and the host. Messages and replies are byte copies.

#include "engine/core/encodable_value.h"

#include <functional>
#include <string>

namespace orvo::engine {

using BinaryReply = std::function<void(EncodableBytes reply)>;
using BinaryMessageHandler = std::function<void(EncodableBytes message, BinaryReply reply)>;

class BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;

    // Delivers the message to the channel's handler on the UI loop; the reply, if any, reaches
    // `reply` on the UI loop too. A channel without a handler answers with an empty reply.
    virtual void send(const std::string &channel, EncodableBytes message, BinaryReply reply) = 0;

    // Installs (or, with an empty handler, removes) the handler of a channel.
    virtual void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) = 0;
};

} // namespace orvo::engine
