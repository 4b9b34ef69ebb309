/*
 * Wraps the host's C messenger so the library's channels can send through it. Each reply closure
 * is moved to the heap, and its pointer travels to the host as the reply context.
 */
#include "engine/core/imported_messenger.h"

#include <memory>

namespace orvo::engine {

namespace {

void receive(void *context, int status, const uint8_t *bytes, size_t size)
{
    // Taking ownership first frees the closure on every path, including a dropped reply.
    const std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply *>(context));
    if (status != ORVO_REPLY_ANSWERED || !*reply) return;
    // Nothing may unwind into the host's C frames.
    try {
        (*reply)(EncodableBytes(bytes, bytes + (bytes ? size : 0)));
    } catch (...) {
    }
}

} // namespace

void ImportedMessenger::send(const std::string &channel, EncodableBytes message, BinaryReply reply)
{
    if (!host.send) return;
    auto owned = std::make_unique<BinaryReply>(std::move(reply));
    host.send(host.context, channel.c_str(), message.data(), message.size(), &receive, owned.release());
}

void ImportedMessenger::setMessageHandler(const std::string &, BinaryMessageHandler) {}

} // namespace orvo::engine
