// Plays the application's side of the tunnel channel for the root-only suites: sends "connect",
// "disconnect" or "stage" through the real channel and the real Linux port, as the calling user, and
// prints the reply and how long the stage took to follow.
//
//   orvo_tunnel_probe --exe <orvo_vpn> connect <config file> | disconnect | stage
//
// --exe names the program the elevation runs ("/tunnel-install"), since this probe is not it.

#include "engine/core/loop_messenger.h"
#include "engine/core/method_channel.h"
#include "runner/tunnel_channel.h"
#include "runner/tunnel_control/linux/linux_service_port.h"
#include "tests/support/task_loop.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

using namespace orvo::engine;

namespace {

class ProbePort : public tunnel_control::LinuxServicePort
{
public:
    explicit ProbePort(std::string program) : program(std::move(program)) {}
    std::string executablePath() override { return program; }

private:
    std::string program;
};

long long msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

int usage()
{
    std::fprintf(stderr, "usage: orvo_tunnel_probe --exe <orvo_vpn> connect <config> | disconnect | stage\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || std::string(argv[1]) != "--exe")
        return usage();
    const std::string program = argv[2];
    const std::string method = argv[3];
    EncodableValue arguments;
    std::string wanted;
    if (method == "connect") {
        if (argc < 5)
            return usage();
        std::ifstream in(argv[4], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        arguments = EncodableValue(EncodableMap{{EncodableValue("config"), EncodableValue(text.str())}});
        wanted = "connected";
    } else if (method == "disconnect") {
        wanted = "disconnected";
    } else if (method != "stage") {
        return usage();
    }

    test_support::TaskLoop loop;
    LoopMessenger messenger(loop.post());
    auto port = std::make_shared<ProbePort>(program);
    auto channel = runner::RegisterTunnelChannel(messenger, port, [&loop](std::unique_ptr<runner::TunnelCompletion> &c) {
        auto holder = std::make_shared<std::unique_ptr<runner::TunnelCompletion>>(std::move(c));
        loop.post()([holder] { runner::RunTunnelCompletion(std::move(*holder)); });
        return true;
    });
    MethodChannel app(messenger, runner::kTunnelChannelName);

    auto call = [&](const std::string &name, const EncodableValue &args, std::chrono::milliseconds limit) {
        std::optional<MethodReply> reply;
        app.invokeMethod(name, args, [&reply](MethodReply r) { reply = std::move(r); });
        loop.runUntil([&] { return reply.has_value(); }, limit);
        return reply;
    };
    auto stage = [&] {
        auto reply = call("stage", {}, std::chrono::seconds(5));
        const std::string *text = reply ? reply->value.get<std::string>() : nullptr;
        return text ? *text : std::string("no-reply");
    };

    if (method == "stage") {
        std::printf("stage %s\n", stage().c_str());
        return 0;
    }

    const auto start = std::chrono::steady_clock::now();
    auto reply = call(method, arguments, std::chrono::seconds(170));
    if (!reply) {
        std::printf("reply none\n");
        return 1;
    }
    if (reply->kind != MethodReply::Kind::success) {
        std::printf("reply error %s %s\n", reply->code.c_str(), reply->message.c_str());
        std::printf("stage %s\n", stage().c_str());
        return 1;
    }
    const long long replyMs = msSince(start);
    // The application learns the stage from its once-a-second poll; measure when a poll would see it.
    std::string now = stage();
    while (now != wanted && msSince(start) < 20000) {
        loop.runUntil([] { return false; }, std::chrono::milliseconds(20));
        now = stage();
    }
    std::printf("reply ok after %lld ms\nstage %s after %lld ms\n", replyMs, now.c_str(), msSince(start));
    return now == wanted ? 0 : 1;
}
