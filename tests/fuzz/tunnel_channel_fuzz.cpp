// The tunnel channel as the application reaches it: raw message bytes on "orvo/wintunnel", through
// the messenger, the method decoder and the channel's handlers, over the port of a machine without
// a service manager. Every message is answered, with an envelope the codec reads back.
#include "fuzz_check.h"

#include "engine/core/loop_messenger.h"
#include "engine/core/standard_codec.h"
#include "runner/tunnel_channel.h"
#include "runner/tunnel_control/stub_service_port.h"
#include "support/task_loop.h"

#include <cstdint>
#include <memory>
#include <optional>

using namespace orvo::engine;

namespace {

struct Host
{
    test_support::TaskLoop loop;
    LoopMessenger messenger{loop.post()};
    std::unique_ptr<runner::TunnelChannel> channel = runner::RegisterTunnelChannel(
        messenger, std::make_shared<tunnel_control::StubServicePort>(),
        [this](std::unique_ptr<runner::TunnelCompletion> &completion) {
            auto holder = std::make_shared<std::unique_ptr<runner::TunnelCompletion>>(std::move(completion));
            loop.post()([holder] { runner::RunTunnelCompletion(std::move(*holder)); });
            return true;
        });
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Host *host = new Host; // lives as long as detached workers may

    auto reply = std::make_shared<std::optional<EncodableBytes>>();
    host->messenger.send(runner::kTunnelChannelName, EncodableBytes(data, data + size),
                         [reply](EncodableBytes bytes) { *reply = std::move(bytes); });
    FUZZ_CHECK(host->loop.runUntil([&] { return reply->has_value() && !host->channel->busy(); }));
    host->loop.runPending();

    // A message that is not a method call gets the empty (not implemented) answer.
    if (!(*reply)->empty()) FUZZ_CHECK(StandardCodec::decodeReply(**reply).has_value());
    return 0;
}
