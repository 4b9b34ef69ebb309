/*
 * Tests MethodChannel over a LoopMessenger whose posts go into a hand-run queue, so each test
 * decides when calls and replies are delivered. The tests check that calls reach the handler only
 * when the loop runs, and that a channel without a handler answers not implemented. They also
 * check that a MethodResult answers once, and answers with an error when it is dropped unanswered.
 * Finally, they check that work still queued when a messenger goes is dropped, and that calls
 * survive the trip through the exported C struct.
 */
#include "engine/core/exported_messenger.h"
#include "engine/core/imported_messenger.h"
#include "engine/core/loop_messenger.h"
#include "engine/core/method_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace orvo::engine;

namespace {

// A hand-run loop: nothing is delivered until the test turns it.
struct ManualLoop
{
    std::deque<std::function<void()>> tasks;
    // The closure captures this, so the loop must outlive every messenger that posts to it.
    LoopMessenger::Post post() { return [this](std::function<void()> task) { tasks.push_back(std::move(task)); }; }
    void run()
    {
        // Tasks posted while running, such as the reply a handler posts, join the back of the
        // queue and run in the same pass, so one run() carries a call and its reply.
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
    // Both channels use one messenger and one name: host handles the calls that app makes.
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

    // The queue is first in, first out, so replies come back in the order of the calls.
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
    // Built directly on a callback that receives the encoded reply; the later error is ignored,
    // leaving the count at 1.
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
        // The result outlives the handler, so the reply is sent only when the test answers it.
        host.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
        // The calling channel is a temporary destroyed at the end of this statement, yet its reply
        // still arrives below.
        MethodChannel(messenger, "c").invokeMethod("connect", {}, [&](MethodReply r) { reply = std::move(r); });
        loop.run();
        ASSERT_TRUE(kept);
        kept->success();
        // success only posts the reply, so the loop must turn again to deliver it.
        loop.run();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->kind, MethodReply::Kind::success);

        // Still queued when the messenger is destroyed at the closing brace; the run after it must
        // not call this.
        MethodChannel(messenger, "c").invokeMethod("late", {}, [&](MethodReply) { FAIL() << "delivered after teardown"; });
    }
    loop.run();
}

TEST(MethodChannel, aResultDroppedUnansweredAnswersWithAnError)
{
    ManualLoop loop;
    LoopMessenger messenger(loop.post());
    MethodChannel host(messenger, "c");
    std::unique_ptr<MethodResult> kept;
    host.setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        // "drop" keeps nothing, so its result is destroyed when the handler returns; "keep" holds
        // it past the loop run.
        if (call.method == "keep") kept = std::move(result);
        if (call.method == "answer") result->success("done");
        // "drop": the handler returns without answering
    });

    std::map<std::string, MethodReply> replies;
    for (const char *method : {"drop", "keep", "answer"})
        MethodChannel(messenger, "c").invokeMethod(method, {}, [&replies, method](MethodReply reply) {
            EXPECT_EQ(replies.count(method), 0u) << method << " answered twice";
            replies[method] = std::move(reply);
        });
    loop.run();
    ASSERT_EQ(replies.count("drop"), 1u);
    EXPECT_EQ(replies["drop"].kind, MethodReply::Kind::error);
    EXPECT_EQ(replies["drop"].code, MethodResult::kDroppedCode);
    EXPECT_EQ(replies["answer"].kind, MethodReply::Kind::success) << "an answered result adds nothing when it goes";
    // The kept result is still alive, so no reply has been posted for it.
    EXPECT_EQ(replies.count("keep"), 0u);

    // Destroying the unanswered result posts the dropped error, which the next run delivers.
    kept.reset();
    loop.run();
    ASSERT_EQ(replies.count("keep"), 1u);
    EXPECT_EQ(replies["keep"].code, MethodResult::kDroppedCode);
}

TEST(MethodChannel, callsCrossTheCBoundaryAndADroppedReplyIsFreedUnanswered)
{
    ManualLoop loop;
    std::vector<MethodReply> replies;
    {
        LoopMessenger host(loop.post());
        MethodChannel served(host, "orvo/wintunnel");
        served.setMethodCallHandler([](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            if (call.method == "stage") result->success("connected");
        });

        // The library sees only the C struct.
        const OrvoHostMessenger offered = exportMessenger(host);
        // Wraps the C struct back into a messenger, so app reaches served only through the
        // exported functions.
        ImportedMessenger imported(offered);
        MethodChannel app(imported, "orvo/wintunnel");
        app.invokeMethod("stage", {}, [&](MethodReply reply) { replies.push_back(std::move(reply)); });
        // No handler is registered under "nobody", so the answer crosses the boundary as not
        // implemented.
        MethodChannel(imported, "nobody").invokeMethod("stage", {}, [&](MethodReply reply) {
            replies.push_back(std::move(reply));
        });
        EXPECT_TRUE(replies.empty()) << "nothing runs inside send";
        loop.run();
        ASSERT_EQ(replies.size(), 2u);
        EXPECT_EQ(replies[0].value, EncodableValue("connected"));
        EXPECT_EQ(replies[1].kind, MethodReply::Kind::notImplemented);

        // Queued when the host goes: the library's reply is freed (the leak check sees it) and never run.
        app.invokeMethod("stage", {}, [&](MethodReply) { ADD_FAILURE() << "answered by a host that went"; });
    }
    // Clearing, rather than running, destroys the queued work without calling it.
    loop.tasks.clear();
    EXPECT_EQ(replies.size(), 2u);
}
