#pragma once
// The binary standard codec: values, method calls and reply envelopes.
// Decoding never trusts its input: a short, malformed or too deeply nested buffer gives nullopt, and
// so does one whose decoding runs out of memory.

#include "engine/core/encodable_value.h"

#include <optional>

namespace orvo::engine {

struct MethodCall
{
    std::string method;
    EncodableValue arguments;
};

// One reply of a method call. An empty envelope on the wire means not-implemented.
struct MethodReply
{
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    EncodableValue value;   // success
    std::string code;       // error
    std::string message;    // error
    EncodableValue details; // error

    static MethodReply success(EncodableValue value = {});
    static MethodReply error(std::string code, std::string message, EncodableValue details = {});
    static MethodReply notImplemented();
};

class StandardCodec
{
public:
    static constexpr int kMaxDepth = 64;

    static EncodableBytes encodeValue(const EncodableValue &value);
    static std::optional<EncodableValue> decodeValue(const EncodableBytes &bytes);

    static EncodableBytes encodeMethodCall(const MethodCall &call);
    static std::optional<MethodCall> decodeMethodCall(const EncodableBytes &bytes);

    static EncodableBytes encodeReply(const MethodReply &reply);
    static std::optional<MethodReply> decodeReply(const EncodableBytes &bytes);
};

} // namespace orvo::engine
