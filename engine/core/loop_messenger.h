#pragma once
// A messenger inside one process that delivers every message and reply through the UI loop,
// so neither side ever runs inside the other's call.

#include "engine/core/binary_messenger.h"

#include <map>
#include <memory>

namespace orvo::engine {

class LoopMessenger : public BinaryMessenger
{
public:
    // `post` queues a task on the UI loop; it must be callable from the UI thread.
    using Post = std::function<void(std::function<void()> task)>;

    explicit LoopMessenger(Post post);
    ~LoopMessenger() override;

    void send(const std::string &channel, EncodableBytes message, BinaryReply reply) override;
    void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) override;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace orvo::engine
