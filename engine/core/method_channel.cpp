/*
 * Turns binary messages into method calls and replies using the standard codec. Incoming bytes
 * become a MethodCall, which is handed to the handler with a heap-owned MethodResult. That result
 * encodes exactly one reply, and it answers the dropped error itself if destroyed unanswered.
 */
#include "engine/core/method_channel.h"

namespace orvo::engine {

MethodResult::MethodResult(BinaryReply reply) : reply(std::move(reply)) {}

MethodResult::~MethodResult()
{
    if (done) return;
    try {
        error(kDroppedCode, "The call was dropped without an answer");
    } catch (const std::exception &) {
        // Out of memory while encoding the answer: the caller is left waiting, the process goes on.
    }
}

void MethodResult::success(const EncodableValue &value)
{
    answer(MethodReply::success(value));
}

void MethodResult::error(const std::string &code, const std::string &message, const EncodableValue &details)
{
    answer(MethodReply::error(code, message, details));
}

void MethodResult::notImplemented()
{
    answer(MethodReply::notImplemented());
}

void MethodResult::answer(const MethodReply &value)
{
    if (done) return;
    // Marking done before calling back makes any second answer a no-op, even one made from inside
    // the reply.
    done = true;
    // A notImplemented reply encodes to no bytes, which decodeReply turns back into
    // notImplemented.
    if (reply) reply(StandardCodec::encodeReply(value));
}

MethodChannel::MethodChannel(BinaryMessenger &messenger, std::string name)
    : messenger(messenger), channelName(std::move(name))
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        messenger.setMessageHandler(channelName, {});
        return;
    }
    messenger.setMessageHandler(channelName, [handler = std::move(handler)](EncodableBytes message, BinaryReply reply) {
        auto result = std::make_unique<MethodResult>(std::move(reply));
        const auto call = StandardCodec::decodeMethodCall(message);
        if (!call) {
            // The result is answered here and destroyed on return, so its destructor sends nothing
            // more.
            result->error("bad_envelope", "The method call could not be decoded");
            return;
        }
        handler(*call, std::move(result));
    });
}

void MethodChannel::invokeMethod(const std::string &method, const EncodableValue &arguments, MethodReplyHandler onReply)
{
    messenger.send(channelName, StandardCodec::encodeMethodCall({method, arguments}),
                   [onReply = std::move(onReply)](EncodableBytes bytes) {
                       // Without a handler the reply is still received, then ignored.
                       if (!onReply) return;
                       auto reply = StandardCodec::decodeReply(bytes);
                       onReply(reply ? std::move(*reply)
                                     : MethodReply::error("bad_envelope", "The reply could not be decoded"));
                   });
}

} // namespace orvo::engine
