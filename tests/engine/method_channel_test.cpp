#include "engine/core/loop_messenger.h"
#include "engine/core/method_channel.h"

#include <gtest/gtest.h>

#include <deque>

using namespace orvo::engine;

namespace {

// A hand-run loop: nothing is delivered until the test turns it.
struct ManualLoop
{
    std::deque<std::function<void()>> tasks;
    LoopMessenger::Post post() { return [this](std::function<void()> task) { tasks.push_back(std::move(task)); }; }
    void run()
    {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

} // namespace

TEST(MethodChannel, callsAndRepliesTravelThroughTheLoop)
{
    ManualLoop loop;
    LoopMessenger messenger(loop.post());
    MethodChannel host(messenger, "orvo/wintunnel");
    MethodChannel app(messenger, "orvo/wintunnel");

    std::vector<std::string> seen;
    host.setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        seen.push_back(call.method);
        if (call.method == "stage") result->success("disconnected");
        else if (call.method == "connect") result->error("bad_args", "connect expects a non-empty 'config'");
        else result->notImplemented();
    });

    std::vector<MethodReply> replies;
    for (const char *method : {"stage", "connect", "status"})
        app.invokeMethod(method, {}, [&](MethodReply reply) { replies.push_back(std::move(reply)); });
    EXPECT_TRUE(seen.empty()) << "nothing runs inside invokeMethod";
    loop.run();

    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].kind, MethodReply::Kind::success);
    EXPECT_EQ(replies[0].value, EncodableValue("disconnected"));
    EXPECT_EQ(replies[1].kind, MethodReply::Kind::error);
    EXPECT_EQ(replies[1].code, "bad_args");
    EXPECT_EQ(replies[2].kind, MethodReply::Kind::notImplemented);
}

TEST(MethodChannel, aChannelWithoutHandlerIsNotImplementedAndResultsAnswerOnce)
{
    ManualLoop loop;
    LoopMessenger messenger(loop.post());
    MethodChannel app(messenger, "nobody");
    std::optional<MethodReply> reply;
    app.invokeMethod("stage", {}, [&](MethodReply r) { reply = std::move(r); });
    loop.run();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, MethodReply::Kind::notImplemented);

    int answers = 0;
    MethodResult result([&](EncodableBytes) { ++answers; });
    result.success();
    result.error("x", "y");
    EXPECT_EQ(answers, 1);
}

TEST(MethodChannel, aDelayedReplyArrivesAndAGoneMessengerDropsQueuedWork)
{
    ManualLoop loop;
    std::unique_ptr<MethodResult> kept;
    std::optional<MethodReply> reply;
    {
        LoopMessenger messenger(loop.post());
        MethodChannel host(messenger, "c");
        host.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
        MethodChannel(messenger, "c").invokeMethod("connect", {}, [&](MethodReply r) { reply = std::move(r); });
        loop.run();
        ASSERT_TRUE(kept);
        kept->success();
        loop.run();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->kind, MethodReply::Kind::success);

        MethodChannel(messenger, "c").invokeMethod("late", {}, [&](MethodReply) { FAIL() << "delivered after teardown"; });
    }
    loop.run();
}
