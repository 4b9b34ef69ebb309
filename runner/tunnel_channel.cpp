#include "runner/tunnel_channel.h"

#include "runner/tunnel_control/tunnel_control.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace runner {

using orvo::engine::EncodableValue;
using orvo::engine::MethodCall;
using orvo::engine::MethodResult;
using Operation = std::function<bool(tunnel_control::ServicePort &port, tunnel_control::OpError *error)>;

struct TunnelChannel::State
{
    std::shared_ptr<tunnel_control::ServicePort> port;
    TunnelPost post;
    TunnelWorkerStart startWorker;
    std::atomic<bool> busy{false};

    // Completions whose post failed: the call must still be answered, on the platform thread.
    std::mutex fallbackMutex;
    std::deque<std::unique_ptr<TunnelCompletion>> fallback;
};

namespace {

void answer(TunnelCompletion &completion)
{
    if (!completion.reply) return;
    if (completion.succeeded)
        completion.reply->success();
    else
        completion.reply->error(completion.error->code, completion.error->message);
    completion.reply.reset();
}

void drainState(TunnelChannel::State &state)
{
    for (;;) {
        std::unique_ptr<TunnelCompletion> next;
        {
            std::lock_guard lock(state.fallbackMutex);
            if (state.fallback.empty()) return;
            next = std::move(state.fallback.front());
            state.fallback.pop_front();
        }
        answer(*next);
    }
}

void startDetached(std::function<void()> work) { std::thread(std::move(work)).detach(); }

void runWorker(const std::shared_ptr<TunnelChannel::State> &state, std::shared_ptr<MethodResult> reply,
               const Operation &operation)
{
    auto error = std::make_shared<tunnel_control::OpError>();
    bool succeeded = false;
    try {
        succeeded = operation(*state->port, error.get());
    } catch (const std::exception &) {
        // The algorithms report by value; this only keeps an allocation failure from ending the process.
        error->code = "internal_error";
        error->message = "The tunnel operation failed unexpectedly";
    }
    state->busy.store(false);

    auto completion = std::make_unique<TunnelCompletion>();
    completion->reply = std::move(reply);
    completion->succeeded = succeeded;
    completion->error = std::move(error);
    completion->channel = state;
    if (state->post && state->post(completion)) return;
    if (!completion) return;
    std::lock_guard lock(state->fallbackMutex);
    state->fallback.push_back(std::move(completion));
}

void startOperation(const std::shared_ptr<TunnelChannel::State> &state, std::unique_ptr<MethodResult> result,
                    Operation operation)
{
    if (state->busy.exchange(true)) {
        result->error("busy", "Another tunnel operation is in progress");
        return;
    }
    std::shared_ptr<MethodResult> reply(std::move(result));
    try {
        state->startWorker([state, reply, operation = std::move(operation)]() mutable {
            runWorker(state, std::move(reply), operation);
        });
    } catch (const std::exception &) {
        state->busy.store(false);
        reply->error("worker_failed", "Could not start the tunnel operation");
    }
}

void handle(const std::shared_ptr<TunnelChannel::State> &state, const MethodCall &call,
            std::unique_ptr<MethodResult> result)
{
    drainState(*state);
    if (call.method == "stage") {
        result->success(tunnel_control::QueryStage(*state->port));
    } else if (call.method == "connect") {
        const EncodableValue *value = call.arguments.find("config");
        const std::string *config = value ? value->get<std::string>() : nullptr;
        if (!config || config->empty()) {
            result->error("bad_args", "connect expects a non-empty 'config'");
            return;
        }
        startOperation(state, std::move(result),
                       [config = *config](tunnel_control::ServicePort &port, tunnel_control::OpError *error) {
                           return tunnel_control::Connect(port, config, error);
                       });
    } else if (call.method == "disconnect") {
        startOperation(state, std::move(result), [](tunnel_control::ServicePort &port, tunnel_control::OpError *error) {
            return tunnel_control::Disconnect(port, error);
        });
    } else {
        result->notImplemented();
    }
}

} // namespace

void TunnelCompletion::run()
{
    answer(*this);
    if (const auto owner = std::static_pointer_cast<TunnelChannel::State>(channel.lock())) drainState(*owner);
}

void RunTunnelCompletion(std::unique_ptr<TunnelCompletion> completion)
{
    if (completion) completion->run();
}

TunnelChannel::TunnelChannel(orvo::engine::BinaryMessenger &messenger, std::shared_ptr<tunnel_control::ServicePort> port,
                             TunnelPost post, TunnelWorkerStart startWorker)
    : state(std::make_shared<State>()), channel(messenger, kTunnelChannelName)
{
    state->port = std::move(port);
    state->post = std::move(post);
    state->startWorker = startWorker ? std::move(startWorker) : TunnelWorkerStart(startDetached);
    std::weak_ptr<State> weak = state;
    channel.setMethodCallHandler([weak](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        if (const auto current = weak.lock()) handle(current, call, std::move(result));
    });
}

TunnelChannel::~TunnelChannel() { channel.setMethodCallHandler({}); }

bool TunnelChannel::busy() const { return state->busy.load(); }

void TunnelChannel::drainFallback() { drainState(*state); }

std::unique_ptr<TunnelChannel> RegisterTunnelChannel(orvo::engine::BinaryMessenger &messenger,
                                                     std::shared_ptr<tunnel_control::ServicePort> port,
                                                     TunnelPost post)
{
    return std::make_unique<TunnelChannel>(messenger, std::move(port), std::move(post));
}

} // namespace runner
