/*
 * Plays the host end of the "orvo/wintunnel" method channel for a test. Every incoming call is
 * first appended to calls. It is then answered from a per-method FIFO of scripted replies, else
 * from the method's default, else with success "disconnected". A hold reply parks the result
 * object in a queue, and release answers the oldest one later. Replies must be scripted before the
 * call they are meant for arrives.
 */
#pragma once
// The executable's side of the tunnel channel, scripted by a test: each call is recorded and answered
// by the next scripted reply for its method, or held until the test releases it.

#include "engine/core/method_channel.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <map>
#include <memory>

namespace orvo::vpn::test {

// One recorded call, with its arguments kept as received.
struct HostCall
{
    std::string method;
    orvo::engine::EncodableValue arguments;
};

class TunnelHost
{
public:
    struct Reply
    {
        // hold makes the handler keep the result unanswered instead of replying; answer ignores
        // it.
        enum class Kind { success, error, notImplemented, hold } kind = Kind::success;
        orvo::engine::EncodableValue value;
        std::string code;
        std::string message;

        // Shorthand for a success carrying a string, such as the fallback "disconnected".
        static Reply text(const char *value) { return {Kind::success, orvo::engine::EncodableValue(value), {}, {}}; }
        static Reply ok(orvo::engine::EncodableValue value = {}) { return {Kind::success, std::move(value), {}, {}}; }
        static Reply error(std::string code, std::string message) { return {Kind::error, {}, std::move(code), std::move(message)}; }
        static Reply notImplemented() { return {Kind::notImplemented, {}, {}, {}}; }
        static Reply hold() { return {Kind::hold, {}, {}, {}}; }
    };

    explicit TunnelHost(orvo::engine::BinaryMessenger &messenger) : channel(messenger, "orvo/wintunnel")
    {
        channel.setMethodCallHandler([this](const orvo::engine::MethodCall &call,
                                            std::unique_ptr<orvo::engine::MethodResult> result) {
            // Recording comes first, so calls and count include held calls and those answered with
            // an error.
            calls.push_back({call.method, call.arguments});
            Reply reply = fallback(call.method);
            // operator[] creates an empty queue for unscripted methods, which then falls through
            // to the fallback.
            auto &queue = scripted[call.method];
            if (!queue.empty()) {
                reply = std::move(queue.front());
                queue.pop_front();
            }
            if (reply.kind == Reply::Kind::hold) {
                held.push_back(std::move(result));
                return;
            }
            answer(*result, reply);
        });
    }
    // Detaches the handler so the channel cannot call back into a destroyed object.
    ~TunnelHost() { channel.setMethodCallHandler({}); }

    // Replies are used one per call, in the order they were queued. After script("connect", error)
    // and script("connect", ok), the first call fails, the second succeeds and a third gets the
    // default.
    void script(const std::string &method, Reply reply) { scripted[method].push_back(std::move(reply)); }
    // Answer for calls without a scripted reply.
    void setDefault(const std::string &method, Reply reply) { defaults[method] = std::move(reply); }

    // Answers the oldest held call.
    void release(const Reply &reply)
    {
        if (held.empty()) return;
        auto result = std::move(held.front());
        held.pop_front();
        answer(*result, reply);
    }
    size_t heldCount() const { return held.size(); }

    // Counts every recorded call of that method, whether answered, held or failed.
    int count(const std::string &method) const
    {
        int n = 0;
        for (const auto &call : calls) n += call.method == method;
        return n;
    }

    std::vector<HostCall> calls;

private:
    Reply fallback(const std::string &method) const
    {
        const auto it = defaults.find(method);
        // Without a default the call succeeds with the text "disconnected".
        return it != defaults.end() ? it->second : Reply::text("disconnected");
    }

    static void answer(orvo::engine::MethodResult &result, const Reply &reply)
    {
        switch (reply.kind) {
        case Reply::Kind::success: result.success(reply.value); break;
        case Reply::Kind::error: result.error(reply.code, reply.message); break;
        case Reply::Kind::notImplemented: result.notImplemented(); break;
        case Reply::Kind::hold: break;
        }
    }

    orvo::engine::MethodChannel channel;
    std::map<std::string, std::deque<Reply>> scripted;
    std::map<std::string, Reply> defaults;
    // Owns each held result until release answers it, oldest first.
    std::deque<std::unique_ptr<orvo::engine::MethodResult>> held;
};

} // namespace orvo::vpn::test
