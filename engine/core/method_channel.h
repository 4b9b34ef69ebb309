#pragma once
// A named method channel over a binary messenger with the standard codec.

#include "engine/core/binary_messenger.h"
#include "engine/core/standard_codec.h"

#include <memory>

namespace orvo::engine {

// The handle a handler answers one call through, exactly once. Move it anywhere (a worker's
// completion, say), but answer it on the UI thread. One dropped unanswered answers the error
// kDroppedCode, so the caller never waits for good.
class MethodResult
{
public:
    static constexpr const char *kDroppedCode = "dropped";

    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(const EncodableValue &value = {});
    void error(const std::string &code, const std::string &message, const EncodableValue &details = {});
    void notImplemented();
    bool answered() const { return done; }

private:
    void answer(const MethodReply &reply);

    BinaryReply reply;
    bool done = false;
};

using MethodCallHandler = std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;
using MethodReplyHandler = std::function<void(MethodReply reply)>;

class MethodChannel
{
public:
    MethodChannel(BinaryMessenger &messenger, std::string name);

    const std::string &name() const { return channelName; }

    // Calls that cannot be decoded are answered with the error "bad_envelope".
    void setMethodCallHandler(MethodCallHandler handler);

    // A reply that cannot be decoded reaches `onReply` as the error "bad_envelope".
    void invokeMethod(const std::string &method, const EncodableValue &arguments, MethodReplyHandler onReply);

private:
    BinaryMessenger &messenger;
    std::string channelName;
};

} // namespace orvo::engine
