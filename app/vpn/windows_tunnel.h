#pragma once
// The application side of the tunnel channel: asks the executable for the tunnel's stage and has it
// connect or disconnect. Holds no state of the tunnel itself.

#include "app/vpn/tunnel_details.h"
#include "app/vpn/tunnel_stage.h"
#include "engine/core/binary_messenger.h"
#include "engine/core/method_channel.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace orvo::vpn {

class WindowsTunnel
{
public:
    static constexpr const char *kChannel = "orvo/wintunnel";

    static WindowsTunnel &instance();

    // Start-up hands over the engine's messenger before anything calls the tunnel. A later call
    // replaces the channel; calls still waiting on the old one are answered by it or never.
    static void useMessenger(orvo::engine::BinaryMessenger &messenger);
    // Before the host's view (and its messenger) goes: later calls fail as if nothing answered, and
    // calls still waiting are left unanswered rather than resumed by a dead messenger.
    static void releaseMessenger();

    // Throws PlatformException for an error reply and MissingPluginException when nothing answers
    // the call (no messenger yet, or no handler on the channel).
    QCoro::Task<TunnelStage> stage();
    // `killSwitch`: keep traffic off the network if this tunnel drops (where the platform can).
    QCoro::Task<> connect(QString config, bool killSwitch = false);
    QCoro::Task<> disconnect();
    // Unknown details when the executable has none to tell (an older one, another platform).
    QCoro::Task<TunnelDetails> details();

private:
    WindowsTunnel() = default;
    QCoro::Task<orvo::engine::EncodableValue> _invoke(std::string method, orvo::engine::EncodableValue arguments);

    std::unique_ptr<orvo::engine::MethodChannel> channel;
};

} // namespace orvo::vpn
