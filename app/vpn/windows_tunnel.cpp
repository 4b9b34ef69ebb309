/*
 * Talks to the tunnel executable over one method channel. Every call goes through _invoke, which
 * awaits the reply with ReplyAwaiter. _invoke turns an error reply into PlatformException, and a
 * not-implemented reply or an absent channel into MissingPluginException. useMessenger must come
 * before any call can succeed; after releaseMessenger, calls throw MissingPluginException again.
 * stage and details translate reply values into the application's types.
 */
#include "app/vpn/windows_tunnel.h"

#include "app/vpn/platform_exception.h"

#include <coroutine>
#include <optional>

namespace orvo::vpn {

using orvo::engine::EncodableMap;
using orvo::engine::EncodableValue;
using orvo::engine::MethodChannel;
using orvo::engine::MethodReply;

namespace {

// Suspends the caller until the channel's reply arrives. The state is shared with the reply handler,
// so a messenger that answers inside invokeMethod, or twice, cannot resume a frame wrongly.
class ReplyAwaiter
{
public:
    ReplyAwaiter(MethodChannel &channel, std::string method, EncodableValue arguments)
        : channel(channel), method(std::move(method)), arguments(std::move(arguments)),
          state(std::make_shared<State>())
    {
    }

    bool await_ready() const noexcept { return false; }

    // If the handler runs inside invokeMethod, reply is already set when it returns, and returning
    // false lets the caller go on without suspending. Otherwise suspended is set, and the later
    // handler resumes the frame.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        state->handle = handle;
        // The handler captures the shared State rather than this. The awaiter lives in the
        // coroutine frame, while State stays alive as long as the channel holds the handler.
        channel.invokeMethod(method, arguments, [state = state](MethodReply reply) {
            // A second reply is dropped, so the frame is resumed at most once.
            if (state->reply) return;
            state->reply = std::move(reply);
            if (state->suspended) state->handle.resume();
        });
        if (state->reply) return false;
        state->suspended = true;
        return true;
    }

    MethodReply await_resume() { return std::move(*state->reply); }

private:
    struct State
    {
        std::coroutine_handle<> handle;
        std::optional<MethodReply> reply;
        bool suspended = false;
    };

    MethodChannel &channel;
    std::string method;
    EncodableValue arguments;
    std::shared_ptr<State> state;
};

} // namespace

WindowsTunnel &WindowsTunnel::instance()
{
    static WindowsTunnel tunnel;
    return tunnel;
}

void WindowsTunnel::useMessenger(orvo::engine::BinaryMessenger &messenger)
{
    // A new messenger replaces the previous channel, which is destroyed here.
    instance().channel = std::make_unique<MethodChannel>(messenger, kChannel);
}

void WindowsTunnel::releaseMessenger()
{
    instance().channel.reset();
}

QCoro::Task<EncodableValue> WindowsTunnel::_invoke(std::string method, EncodableValue arguments)
{
    // With no messenger given, or after it was released, the call fails the same way as an
    // unanswered one.
    if (!channel) throw MissingPluginException(QString::fromStdString(method), QString::fromLatin1(kChannel));
    // method is passed as a copy because the not-implemented path below still needs it for its
    // message.
    MethodReply reply = co_await ReplyAwaiter(*channel, method, std::move(arguments));
    switch (reply.kind) {
    case MethodReply::Kind::success:
        co_return std::move(reply.value);
    case MethodReply::Kind::error:
        throw PlatformException(QString::fromStdString(reply.code), QString::fromStdString(reply.message));
    case MethodReply::Kind::notImplemented:
        break;
    }
    throw MissingPluginException(QString::fromStdString(method), QString::fromLatin1(kChannel));
}

QCoro::Task<TunnelStage> WindowsTunnel::stage()
{
    const EncodableValue value = co_await _invoke("stage", EncodableValue());
    const auto *text = value.get<std::string>();
    // A reply that is not text reads as disconnected.
    co_return text ? tunnelStageFromText(QString::fromStdString(*text)) : TunnelStage::disconnected;
}

QCoro::Task<> WindowsTunnel::connect(QString config, bool killSwitch)
{
    EncodableMap arguments;
    arguments[EncodableValue("config")] = EncodableValue(config.toStdString());
    // The killSwitch key is sent only when it is on. When off it is absent rather than false.
    if (killSwitch) arguments[EncodableValue("killSwitch")] = EncodableValue(true);
    co_await _invoke("connect", EncodableValue(std::move(arguments)));
}

QCoro::Task<> WindowsTunnel::disconnect()
{
    co_await _invoke("disconnect", EncodableValue());
}

QCoro::Task<TunnelDetails> WindowsTunnel::details()
{
    EncodableValue value;
    try {
        value = co_await _invoke("details", EncodableValue());
    } catch (const MissingPluginException &) {
        // An executable without "details" yields unknown details instead of an error. Error
        // replies still propagate as PlatformException.
        co_return TunnelDetails{};
    }
    co_return TunnelDetails::fromValue(value);
}

} // namespace orvo::vpn
