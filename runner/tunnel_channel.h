#pragma once
// The method channel "orvo/wintunnel" between the application and tunnel control: "stage" is asked on
// one thread kept for it (the service manager may be slow, and the platform thread never waits for it),
// each "connect" and "disconnect" runs on a detached worker of its own, and every reply is sent on the
// platform thread.

#include "engine/core/binary_messenger.h"
#include "engine/core/method_channel.h"
#include "runner/tunnel_control/op_error.h"
#include "runner/tunnel_control/service_port.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace runner {

inline constexpr const char *kTunnelChannelName = "orvo/wintunnel";
// The private window message that carries a completion to the main window (Windows).
inline constexpr unsigned kTunnelResultMessage = 0xF101;

class TunnelChannel;

// The result of one finished operation, on its way back to the platform thread.
struct TunnelCompletion
{
    std::shared_ptr<orvo::engine::MethodResult> reply;
    bool succeeded = false;
    std::shared_ptr<tunnel_control::OpError> error;
    std::optional<std::string> stage; // the value of a successful "stage"
    std::weak_ptr<void> channel;      // lets the completion drain completions that could not be posted

    // Answers the call; platform thread only.
    void run();
};

// Called on the worker thread. On success it takes the completion (moves it out); false leaves it in
// place, and the channel then answers it on the platform thread at the next chance.
using TunnelPost = std::function<bool(std::unique_ptr<TunnelCompletion> &completion)>;

// Starts `work` on a new detached thread; throws when no thread can be started.
using TunnelWorkerStart = std::function<void(std::function<void()> work)>;

// Runs a posted completion once and deletes it.
void RunTunnelCompletion(std::unique_ptr<TunnelCompletion> completion);

class TunnelChannel
{
public:
    TunnelChannel(orvo::engine::BinaryMessenger &messenger, std::shared_ptr<tunnel_control::ServicePort> port,
                  TunnelPost post, TunnelWorkerStart startWorker = {});
    // Removes the handler and waits for the operations still running: each answers its call when it
    // ends (an elevation prompt can keep that waiting until the user answers it).
    ~TunnelChannel();
    TunnelChannel(const TunnelChannel &) = delete;
    TunnelChannel &operator=(const TunnelChannel &) = delete;

    // True from acceptance until the operation returns, which is a little before its worker is done.
    bool busy() const;
    // Workers that have not yet finished (their result posted and their references dropped).
    int liveWorkers() const;
    // Answers completions that could not be posted; platform thread only.
    void drainFallback();

    struct State;
    class Workers;
    class StageQueries;

private:
    std::shared_ptr<State> state;
    std::shared_ptr<Workers> workers;
    std::shared_ptr<StageQueries> stageQueries;
    orvo::engine::MethodChannel channel;
};

// Creates the channel on the engine's messenger; the window keeps it for as long as the messenger lives.
std::unique_ptr<TunnelChannel> RegisterTunnelChannel(orvo::engine::BinaryMessenger &messenger,
                                                     std::shared_ptr<tunnel_control::ServicePort> port,
                                                     TunnelPost post);

} // namespace runner
