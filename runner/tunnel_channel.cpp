/*
 * Serves the tunnel method channel. "stage" questions go to one long-lived thread that answers
 * every caller in a batch with a single query, while "connect" and "disconnect" run one at a time
 * on worker threads guarded by the busy flag. Each finished result becomes a TunnelCompletion that
 * is posted to the platform thread, or queued in the state's fallback when posting fails. That
 * queue is drained on each incoming call, after each completion and in the destructor. The shared
 * State lives as long as any worker holds it, and the destructor waits for all workers before
 * returning.
 */
#include "runner/tunnel_channel.h"

#include "runner/tunnel_control/tunnel_control.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace runner {

using orvo::engine::EncodableValue;
using orvo::engine::MethodCall;
using orvo::engine::MethodResult;
using Operation = std::function<bool(tunnel_control::ServicePort &port, tunnel_control::OpError *error)>;

// The workers still running. A worker leaves only after it has dropped everything it shares, so a
// channel that waits for none left may take the window, its messenger and the loop down behind it.
class TunnelChannel::Workers
{
public:
    void begin()
    {
        std::lock_guard lock(mutex);
        ++live;
    }
    void end()
    {
        {
            std::lock_guard lock(mutex);
            --live;
        }
        // The notification comes after the lock is released, so the waiter wakes to a free mutex.
        none.notify_all();
    }
    void waitForNone()
    {
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wakeups and returns at once when no worker is
        // running.
        none.wait(lock, [this] { return live == 0; });
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return live;
    }

private:
    std::mutex mutex;
    std::condition_variable none;
    int live = 0;
};

struct TunnelChannel::State
{
    std::shared_ptr<tunnel_control::ServicePort> port;
    TunnelPost post;
    TunnelWorkerStart startWorker;
    // It is set by exchange in startOperation, so at most one connect or disconnect is in flight;
    // stage questions do not use it.
    std::atomic<bool> busy{false};

    // Points at this State itself, typed as void, so a completion can reach its channel's fallback
    // without keeping it alive; TunnelCompletion::run casts it back.
    std::weak_ptr<void> self;

    // Completions whose post failed: the call must still be answered, on the platform thread.
    std::mutex fallbackMutex;
    std::deque<std::unique_ptr<TunnelCompletion>> fallback;
};

namespace {
void deliver(TunnelChannel::State &state, std::unique_ptr<TunnelCompletion> completion);
} // namespace

// The stage questions, asked one after another on a thread of their own that lives as long as the
// channel: it keeps its service-manager connection between polls, and a question that arrives while
// one is being asked shares its answer.
class TunnelChannel::StageQueries
{
public:
    explicit StageQueries(std::shared_ptr<State> state) : state(std::move(state)) {}
    ~StageQueries() { stop(); }

    void ask(std::unique_ptr<MethodResult> reply)
    {
        std::unique_lock lock(mutex);
        waiting.push_back(std::move(reply));
        // The thread starts lazily on the first question, and no new thread is started once
        // stopping is set.
        if (!thread.joinable() && !stopping) {
            try {
                thread = std::thread([this] { run(); });
            } catch (const std::system_error &) {
                // No thread to be had: the question is answered here, late rather than never.
                auto replies = std::move(waiting);
                waiting.clear();
                lock.unlock();
                // This query runs on the caller's thread, so these replies are answered directly
                // rather than posted.
                const std::string stage = tunnel_control::QueryStage(*state->port);
                for (auto &r : replies)
                    r->success(EncodableValue(stage));
                return;
            }
        }
        wake.notify_one();
    }

    // Answers what is still waiting, then ends the thread.
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

private:
    void run()
    {
        for (;;) {
            std::vector<std::unique_ptr<MethodResult>> replies;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !waiting.empty(); });
                // Nothing is waiting here only when stopping, so replies queued before stop are
                // still answered.
                if (waiting.empty()) return;
                replies = std::move(waiting);
                waiting.clear();
            }
            // One query serves every reply taken in this batch.
            const std::string stage = tunnel_control::QueryStage(*state->port);
            for (auto &reply : replies) {
                auto completion = std::make_unique<TunnelCompletion>();
                completion->reply = std::shared_ptr<MethodResult>(std::move(reply));
                completion->succeeded = true;
                // An empty OpError is attached so that every completion carries one, because
                // answer() reads it on failure.
                completion->error = std::make_shared<tunnel_control::OpError>();
                completion->stage = stage;
                deliver(*state, std::move(completion));
            }
        }
    }

    std::shared_ptr<State> state;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::unique_ptr<MethodResult>> waiting;
    bool stopping = false;
    std::thread thread;
};

namespace {

void answer(TunnelCompletion &completion)
{
    // A completion that was already answered has no reply left.
    if (!completion.reply) return;
    if (completion.succeeded && completion.stage)
        completion.reply->success(EncodableValue(*completion.stage));
    else if (completion.succeeded)
        completion.reply->success();
    else
        completion.reply->error(completion.error->code, completion.error->message);
    // Dropping the reply makes a second call to answer do nothing.
    completion.reply.reset();
}

void drainState(TunnelChannel::State &state)
{
    for (;;) {
        std::unique_ptr<TunnelCompletion> next;
        {
            std::lock_guard lock(state.fallbackMutex);
            // Entries are taken one at a time under the lock and answered outside it, so a reply
            // never holds up deliver on another thread.
            if (state.fallback.empty()) return;
            next = std::move(state.fallback.front());
            state.fallback.pop_front();
        }
        answer(*next);
    }
}

// Hands a finished result to the platform thread; one that cannot be posted waits in the fallback.
void deliver(TunnelChannel::State &state, std::unique_ptr<TunnelCompletion> completion)
{
    completion->channel = state.self;
    if (state.post && state.post(completion)) return;
    // If post took the completion but still reported failure, there is nothing left to queue.
    if (!completion) return;
    std::lock_guard lock(state.fallbackMutex);
    state.fallback.push_back(std::move(completion));
}

void startDetached(std::function<void()> work)
{
    // The thread is detached; the destructor waits on the Workers count, not on a join.
    std::thread(std::move(work)).detach();
}

void runWorker(std::shared_ptr<TunnelChannel::State> state, std::shared_ptr<MethodResult> reply,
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
    // Busy is cleared before the result is posted, so the caller can start the next operation as
    // soon as its reply arrives.
    state->busy.store(false);

    auto completion = std::make_unique<TunnelCompletion>();
    completion->reply = std::move(reply);
    completion->succeeded = succeeded;
    completion->error = std::move(error);
    deliver(*state, std::move(completion));
}

void startOperation(const std::shared_ptr<TunnelChannel::State> &state,
                    const std::shared_ptr<TunnelChannel::Workers> &workers, std::unique_ptr<MethodResult> result,
                    Operation operation)
{
    // exchange returns the previous value, so true means another operation holds the flag, and
    // this call is refused without changing it.
    if (state->busy.exchange(true)) {
        result->error("busy", "Another tunnel operation is in progress");
        return;
    }
    std::shared_ptr<MethodResult> reply(std::move(result));
    // The worker is counted before it is started, so the destructor cannot miss one that is just
    // being launched.
    workers->begin();
    try {
        state->startWorker([state, reply, operation = std::move(operation), workers]() mutable {
            runWorker(std::move(state), std::move(reply), operation);
            // Drops the operation's captures, the connect config among them, before the worker
            // stops counting as live.
            operation = nullptr;
            workers->end();
        });
    } catch (const std::exception &) {
        // startWorker threw, so the lambda never ran: the count and the flag are undone and the
        // call is answered here.
        workers->end();
        state->busy.store(false);
        reply->error("worker_failed", "Could not start the tunnel operation");
    }
}

void handle(const std::shared_ptr<TunnelChannel::State> &state, const std::shared_ptr<TunnelChannel::Workers> &workers,
            const std::shared_ptr<TunnelChannel::StageQueries> &stageQueries, const MethodCall &call,
            std::unique_ptr<MethodResult> result)
{
    // Each call first answers the results that could not be posted earlier.
    drainState(*state);
    if (call.method == "stage") {
        stageQueries->ask(std::move(result));
    } else if (call.method == "connect") {
        // The config string is copied into the operation, so the worker does not depend on the
        // call's arguments.
        const EncodableValue *value = call.arguments.find("config");
        const std::string *config = value ? value->get<std::string>() : nullptr;
        if (!config || config->empty()) {
            result->error("bad_args", "connect expects a non-empty 'config'");
            return;
        }
        startOperation(state, workers, std::move(result),
                       [config = *config](tunnel_control::ServicePort &port, tunnel_control::OpError *error) {
                           return tunnel_control::Connect(port, config, error);
                       });
    } else if (call.method == "disconnect") {
        startOperation(state, workers, std::move(result),
                       [](tunnel_control::ServicePort &port, tunnel_control::OpError *error) {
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
    // Draining here answers fallback entries queued while this completion was on its way, provided
    // the channel's state still exists.
    if (const auto owner = std::static_pointer_cast<TunnelChannel::State>(channel.lock())) drainState(*owner);
}

void RunTunnelCompletion(std::unique_ptr<TunnelCompletion> completion)
{
    if (completion) completion->run();
}

TunnelChannel::TunnelChannel(orvo::engine::BinaryMessenger &messenger,
                             std::shared_ptr<tunnel_control::ServicePort> port, TunnelPost post,
                             TunnelWorkerStart startWorker)
    : state(std::make_shared<State>()), workers(std::make_shared<Workers>()), channel(messenger, kTunnelChannelName)
{
    state->port = std::move(port);
    state->post = std::move(post);
    // Without a starter, each operation gets a detached thread.
    state->startWorker = startWorker ? std::move(startWorker) : TunnelWorkerStart(startDetached);
    state->self = state;
    stageQueries = std::make_shared<StageQueries>(state);
    std::weak_ptr<State> weak = state;
    channel.setMethodCallHandler([weak, workers = workers, stageQueries = stageQueries](
                                     const MethodCall &call, std::unique_ptr<MethodResult> result) {
        // The handler holds State weakly, so a call that races the channel's destruction finds
        // nothing and is dropped.
        if (const auto current = weak.lock()) handle(current, workers, stageQueries, call, std::move(result));
    });
}

TunnelChannel::~TunnelChannel()
{
    // The order matters: new calls stop first, then the stage thread is joined after delivering
    // its pending replies, then the workers are waited for, and last whatever could not be posted
    // is answered.
    channel.setMethodCallHandler({});
    stageQueries->stop();
    // A worker still posts its result to the loop and reads what the window owns; the process may not
    // take those down under it. Results that could not be posted are answered while the messenger lives.
    workers->waitForNone();
    drainState(*state);
}

bool TunnelChannel::busy() const
{
    return state->busy.load();
}

int TunnelChannel::liveWorkers() const
{
    return workers->count();
}

void TunnelChannel::drainFallback()
{
    drainState(*state);
}

std::unique_ptr<TunnelChannel> RegisterTunnelChannel(orvo::engine::BinaryMessenger &messenger,
                                                     std::shared_ptr<tunnel_control::ServicePort> port, TunnelPost post)
{
    return std::make_unique<TunnelChannel>(messenger, std::move(port), std::move(post));
}

} // namespace runner
