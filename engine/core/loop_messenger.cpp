/*
 * Keeps handlers in a State shared with queued tasks, which hold it only weakly. Each send and
 * each reply becomes its own posted task. The destructor marks the State dead, so later tasks
 * return without running.
 */
#include "engine/core/loop_messenger.h"

namespace orvo::engine {

struct LoopMessenger::State
{
    Post post;
    std::map<std::string, std::shared_ptr<BinaryMessageHandler>> handlers;
    bool alive = true;
};

LoopMessenger::LoopMessenger(Post post) : state(std::make_shared<State>())
{
    state->post = std::move(post);
}

LoopMessenger::~LoopMessenger()
{
    // Tasks still queued find the messenger gone and drop their message.
    state->alive = false;
    state->handlers.clear();
}

void LoopMessenger::send(const std::string &channel, EncodableBytes message, BinaryReply reply)
{
    // A weak pointer lets queued tasks outlive the messenger without keeping its handlers alive.
    std::weak_ptr<State> weak = state;
    state->post([weak, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        const auto current = weak.lock();
        if (!current || !current->alive) return;
        // The reply goes back through the loop as well, whenever the handler answers.
        BinaryReply deliver = [weak, reply = std::move(reply)](EncodableBytes bytes) {
            const auto owner = weak.lock();
            if (!owner || !owner->alive || !reply) return;
            owner->post([reply, bytes = std::move(bytes)]() mutable { reply(std::move(bytes)); });
        };
        const auto it = current->handlers.find(channel);
        if (it == current->handlers.end()) {
            // With no handler the answer is an empty reply, still posted through the loop.
            deliver({});
            return;
        }
        // Copying the shared pointer keeps the handler alive even if it removes itself during the
        // call.
        const std::shared_ptr<BinaryMessageHandler> handler = it->second;
        (*handler)(std::move(message), std::move(deliver));
    });
}

void LoopMessenger::setMessageHandler(const std::string &channel, BinaryMessageHandler handler)
{
    if (handler)
        state->handlers[channel] = std::make_shared<BinaryMessageHandler>(std::move(handler));
    else
        state->handlers.erase(channel);
}

} // namespace orvo::engine
