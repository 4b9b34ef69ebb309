/*
 * Tests the tunnel method channel from the application's side. A MethodChannel sends calls through
 * an AnswerRecordingMessenger, which wraps a LoopMessenger driven by a TaskLoop. The channel under
 * test runs connect and disconnect on worker threads against a FakeServicePort over a FakeMachine.
 * Each worker hands its completion to the fixture's post function, which queues
 * RunTunnelCompletion on the loop. Replies therefore appear only while a test runs the loop with
 * runPending or runUntil. TearDown waits for the workers to finish and then checks that every
 * answer was given on the platform thread.
 */
#include "fake_service_port.h"

#include "engine/core/loop_messenger.h"
#include "engine/core/method_channel.h"
#include "runner/tunnel_channel.h"
#include "tests/support/task_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

using namespace orvo::engine;
using fake::FakeMachine;
using fake::FakeServicePort;
using fake::Op;
using runner::TunnelChannel;
using runner::TunnelCompletion;

namespace {

// The identity the fake port reports as the current user. tunnel_control_test uses the same value.
const std::string kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";

// Keeps each reply together with the thread that ran its callback, so a test can check where the
// answer arrived.
struct Reply
{
    MethodReply reply;
    std::thread::id thread;
};

// The loop messenger carries every answer back through the loop, so the application's side always hears
// it on the platform thread. This one also notes the thread on which the channel gave each answer.
class AnswerRecordingMessenger : public BinaryMessenger
{
public:
    // Every message and handler goes to the wrapped LoopMessenger. Only the channel's replies are
    // instrumented.
    explicit AnswerRecordingMessenger(LoopMessenger::Post post) : inner(std::move(post)) {}

    // Outgoing calls pass through untouched. Only the answering side is recorded.
    void send(const std::string &channel, EncodableBytes message, BinaryReply reply) override
    {
        inner.send(channel, std::move(message), std::move(reply));
    }
    void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) override
    {
        // Clearing goes straight through, so no wrapper is left around an empty handler.
        if (!handler) return inner.setMessageHandler(channel, {});
        // Captures this, so the messenger must outlive any handler it registers. The fixture
        // declares it before the channel, which means it is destroyed after the channel.
        inner.setMessageHandler(channel, [this, handler = std::move(handler)](EncodableBytes message, BinaryReply reply) {
            // Each reply the channel gives is intercepted here. The thread is noted first, then
            // the bytes are forwarded.
            handler(std::move(message), [this, reply = std::move(reply)](EncodableBytes bytes) {
                {
                    std::lock_guard lock(mutex);
                    answeredOn.push_back(std::this_thread::get_id());
                }
                reply(std::move(bytes));
            });
        });
    }
    // Returns a copy taken under the mutex, so a caller never reads the list while an answer is
    // being recorded.
    std::vector<std::thread::id> answerThreads()
    {
        std::lock_guard lock(mutex);
        return answeredOn;
    }

private:
    LoopMessenger inner;
    std::mutex mutex;
    std::vector<std::thread::id> answeredOn;
};

// Member order matters. The channel is declared last, so it is built after everything its post
// function touches and destroyed before the loop and messenger.
class TunnelChannelTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<FakeServicePort> port = std::make_shared<FakeServicePort>(machine, kUser);
    test_support::TaskLoop loop;
    AnswerRecordingMessenger messenger{loop.post()};
    MethodChannel app{messenger, runner::kTunnelChannelName};
    // The fixture is built on the thread that later runs the loop, so this is the platform thread.
    std::thread::id platformThread = std::this_thread::get_id();
    // Gets one entry per completion the channel tries to post. Tests use its size to tell whether
    // a worker has reached its post.
    std::vector<std::thread::id> postingThreads;
    std::mutex postingMutex;
    // When set, post refuses the completion. The channel then has to answer it some other way.
    std::atomic<bool> postFails{false};

    // The Linux wiring in miniature: the completion goes onto the platform loop.
    runner::TunnelPost post()
    {
        // The channel hands over its completion by reference. A true return means ownership was
        // taken.
        return [this](std::unique_ptr<TunnelCompletion> &completion) {
            {
                std::lock_guard lock(postingMutex);
                postingThreads.push_back(std::this_thread::get_id());
                // Returning before the move leaves the completion with the caller, as a refused
                // post requires.
                if (postFails) return false;
            }
            // A shared holder lets the queued lambda carry the move-only completion.
            auto holder = std::make_shared<std::unique_ptr<TunnelCompletion>>(std::move(completion));
            // The completion runs, and answers, when the loop next runs on the platform thread.
            loop.post()([holder] { runner::RunTunnelCompletion(std::move(*holder)); });
            return true;
        };
    }

    // Registered in its initialiser, so every test starts with the channel already listening.
    std::unique_ptr<TunnelChannel> channel = runner::RegisterTunnelChannel(messenger, port, post());

    // Only queues the call and does not run the loop. The returned slot stays empty until a later
    // loop run delivers the reply.
    std::shared_ptr<std::optional<Reply>> call(const std::string &method, const EncodableValue &arguments = {})
    {
        auto slot = std::make_shared<std::optional<Reply>>();
        app.invokeMethod(method, arguments, [slot](MethodReply reply) {
            *slot = Reply{std::move(reply), std::this_thread::get_id()};
        });
        return slot;
    }

    Reply await(const std::shared_ptr<std::optional<Reply>> &slot)
    {
        // If no reply arrives, the failure is recorded and a default Reply is returned, so the
        // test goes on instead of crashing.
        EXPECT_TRUE(loop.runUntil([&] { return slot->has_value(); })) << "no reply";
        return slot->value_or(Reply{});
    }

    Reply roundTrip(const std::string &method, const EncodableValue &arguments = {})
    {
        return await(call(method, arguments));
    }

    void TearDown() override
    {
        // The busy flag clears before a worker posts its result; the worker count says it is done.
        loop.runUntil([&] { return channel->liveWorkers() == 0; });
        // Delivers completions that the last workers posted just before exiting.
        loop.runPending();
        for (const std::thread::id thread : messenger.answerThreads())
            EXPECT_EQ(thread, platformThread) << "an answer was given off the platform thread";
    }
};

// Builds the {"config": text} map that connect accepts.
EncodableValue configArgs(const std::string &config) { return EncodableMap{{EncodableValue("config"), EncodableValue(config)}}; }

} // namespace

// Every malformed shape gets the same bad_args reply. It leaves busy clear, triggers no elevation
// and writes no config file.
TEST_F(TunnelChannelTest, connectRejectsMalformedArgumentsWithoutTouchingTheBusyFlag)
{
    // Covers a missing map, non-string and empty config values, a misspelt key, and a key that is
    // bytes rather than text.
    const std::vector<std::pair<const char *, EncodableValue>> cases = {
        {"no arguments", EncodableValue()},
        {"a list", EncodableList{EncodableValue("config"), EncodableValue("[Interface]")}},
        {"a text", EncodableValue("[Interface]")},
        {"empty config", configArgs("")},
        {"number config", EncodableMap{{EncodableValue("config"), EncodableValue(int32_t(42))}}},
        {"null config", EncodableMap{{EncodableValue("config"), EncodableValue()}}},
        {"list config", EncodableMap{{EncodableValue("config"), EncodableList{EncodableValue("x")}}}},
        {"no config key", EncodableMap{{EncodableValue("conf"), EncodableValue("[Interface]")}}},
        {"bytes key", EncodableMap{{EncodableValue(EncodableBytes{'c'}), EncodableValue("[Interface]")}}},
    };
    for (const auto &[name, arguments] : cases) {
        SCOPED_TRACE(name);
        const Reply r = roundTrip("connect", arguments);
        EXPECT_EQ(r.reply.kind, MethodReply::Kind::error);
        EXPECT_EQ(r.reply.code, "bad_args");
        EXPECT_EQ(r.reply.message, "connect expects a non-empty 'config'");
        EXPECT_TRUE(r.reply.details.isNull());
        EXPECT_FALSE(channel->busy());
    }
    EXPECT_EQ(machine->elevations(), 0);
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
}

// One successful connect, then the stage it reports, then a disconnect that removes the stored
// config.
TEST_F(TunnelChannelTest, connectRunsOnAWorkerAndIsAnsweredOnThePlatformThread)
{
    const Reply r = roundTrip("connect", configArgs("[Interface]\nAddress = 10.8.0.2/32\n"));
    EXPECT_EQ(r.reply.kind, MethodReply::Kind::success) << r.reply.code << ": " << r.reply.message;
    EXPECT_TRUE(r.reply.value.isNull());
    EXPECT_EQ(r.thread, platformThread);
    // Exactly one completion was posted, and from a thread other than the platform thread, which
    // shows the operation ran on a worker.
    ASSERT_EQ(postingThreads.size(), 1u);
    EXPECT_NE(postingThreads[0], platformThread) << "the operation ran on a worker";
    EXPECT_FALSE(channel->busy());
    // The reply can arrive before the worker thread has ended, so the test waits for the count.
    EXPECT_TRUE(loop.runUntil([&] { return channel->liveWorkers() == 0; }));

    const Reply stage = roundTrip("stage");
    EXPECT_EQ(stage.reply.kind, MethodReply::Kind::success);
    EXPECT_EQ(stage.reply.value, EncodableValue("connected"));

    const Reply off = roundTrip("disconnect");
    EXPECT_EQ(off.reply.kind, MethodReply::Kind::success);
    EXPECT_EQ(off.thread, platformThread);
    EXPECT_EQ(roundTrip("stage").reply.value, EncodableValue("disconnected"));
    EXPECT_FALSE(machine->fileExists(FakeMachine::kConfigPath));
}

TEST_F(TunnelChannelTest, operationFailuresCarryTheirCodeAndMessageWithoutDetails)
{
    // A service-manager failure maps to scm_unavailable for both methods. The error number appears
    // in the message and details stay null.
    machine->failAlways(Op::openManager, 1115);
    for (const char *method : {"connect", "disconnect"}) {
        SCOPED_TRACE(method);
        const Reply r = roundTrip(method, configArgs("[Interface]"));
        EXPECT_EQ(r.reply.kind, MethodReply::Kind::error);
        EXPECT_EQ(r.reply.code, "scm_unavailable");
        EXPECT_EQ(r.reply.message, "Could not reach the service manager (error 1115)");
        EXPECT_TRUE(r.reply.details.isNull());
        EXPECT_EQ(r.thread, platformThread);
    }
    machine->clearFailure(Op::openManager);

    // A refused elevation prompt with this code is reported as elevation_declined rather than
    // install_failed.
    machine->setElevation({fake::Elevation::Kind::refuse, 1223, 0});
    const Reply declined = roundTrip("connect", configArgs("[Interface]"));
    EXPECT_EQ(declined.reply.code, "elevation_declined");
    EXPECT_EQ(declined.reply.message, "Could not launch the elevated tunnel installer (error 1223)");
}

TEST_F(TunnelChannelTest, aSecondOperationWhileOneRunsIsBusyAndStageStillAnswers)
{
    // The first connect stops inside its worker at the elevation prompt, keeping the channel busy.
    machine->holdElevation(); // the first connect sits at the elevation prompt
    auto first = call("connect", configArgs("[Interface]"));
    // Delivers the call to the channel so that it starts the worker.
    loop.runPending();
    ASSERT_TRUE(machine->waitUntilElevationHeld(10000));
    EXPECT_TRUE(channel->busy());

    for (const char *method : {"connect", "disconnect"}) {
        SCOPED_TRACE(method);
        // While one operation runs, both mutating methods are refused, and the refusal leaves the
        // flag set.
        const Reply r = roundTrip(method, configArgs("[Interface]\nother"));
        EXPECT_EQ(r.reply.kind, MethodReply::Kind::error);
        EXPECT_EQ(r.reply.code, "busy");
        EXPECT_EQ(r.reply.message, "Another tunnel operation is in progress");
        EXPECT_TRUE(channel->busy()) << "the flag stays with the running operation";
    }
    // stage is not blocked by the busy flag. It reads the service state, and no service exists
    // yet.
    const Reply stage = roundTrip("stage");
    EXPECT_EQ(stage.reply.value, EncodableValue("disconnected")) << "no service yet";
    EXPECT_FALSE(first->has_value());

    // Once released, the first connect finishes with one prompt and the config written.
    machine->releaseElevation();
    const Reply done = await(first);
    EXPECT_EQ(done.reply.kind, MethodReply::Kind::success) << done.reply.code << ": " << done.reply.message;
    EXPECT_EQ(machine->elevations(), 1);
    EXPECT_EQ(machine->fileContent(FakeMachine::kConfigPath), "[Interface]");
}

TEST_F(TunnelChannelTest, aSlowServiceManagerNeverHoldsUpThePlatformThread)
{
    machine->installServiceFor(kUser);
    // Status queries block inside the fake, so a stage query that ran on the platform thread would
    // hang the loop.
    machine->holdStatusQueries();
    // Two stage calls are in flight at once. Both must wait for the release, and both must still
    // be answered.
    auto stage = call("stage");
    auto again = call("stage");
    loop.runPending();
    ASSERT_TRUE(machine->waitUntilStatusQueryHeld(5000));
    // While the service manager takes its time, the platform thread answers other calls.
    EXPECT_EQ(roundTrip("connect", EncodableValue()).reply.code, "bad_args");
    // The loop still dispatches other calls while the stage queries are held.
    EXPECT_EQ(roundTrip("status").reply.kind, MethodReply::Kind::notImplemented);
    EXPECT_FALSE(stage->has_value()) << "the stage was asked on the platform thread";
    EXPECT_FALSE(again->has_value());

    machine->releaseStatusQueries();
    EXPECT_EQ(await(stage).reply.value, EncodableValue("disconnected"));
    EXPECT_EQ(await(again).reply.value, EncodableValue("disconnected"));
    EXPECT_EQ(await(stage).thread, platformThread);
}

TEST_F(TunnelChannelTest, otherMethodsAreNotImplemented)
{
    // Method names match exactly: a different case, an empty name and a trailing space are all
    // unknown.
    for (const char *method : {"status", "Stage", "", "connect "}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(roundTrip(method).reply.kind, MethodReply::Kind::notImplemented);
    }
}

TEST_F(TunnelChannelTest, aWorkerThatCannotStartRepliesAndFreesTheFlag)
{
    // The running channel is dropped before a replacement with a thread starter that always throws
    // is built on the same messenger.
    channel.reset();
    channel = std::make_unique<TunnelChannel>(messenger, port, post(), [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    const Reply r = roundTrip("disconnect");
    EXPECT_EQ(r.reply.kind, MethodReply::Kind::error);
    EXPECT_EQ(r.reply.code, "worker_failed");
    EXPECT_EQ(r.reply.message, "Could not start the tunnel operation");
    // When a worker cannot start, the channel replies worker_failed at once and gives back the
    // busy flag.
    EXPECT_FALSE(channel->busy());
}

// A machine that runs out of memory as soon as the operation asks the service manager for anything.
class ExhaustedPort : public FakeServicePort
{
public:
    using FakeServicePort::FakeServicePort;
    tunnel_control::Opened<tunnel_control::ManagerHandle> openManager(tunnel_control::ManagerAccess) override
    {
        // Throws on the first service-manager request, so the operation itself escapes with an
        // exception.
        throw std::bad_alloc();
    }
};

TEST_F(TunnelChannelTest, anOperationThatThrowsIsAnsweredAsAnInternalError)
{
    channel.reset();
    // Swaps in a channel whose port throws, on the same messenger and post function.
    channel = runner::RegisterTunnelChannel(messenger, std::make_shared<ExhaustedPort>(machine, kUser), post());
    for (const char *method : {"connect", "disconnect"}) {
        SCOPED_TRACE(method);
        const Reply r = roundTrip(method, configArgs("[Interface]"));
        EXPECT_EQ(r.reply.kind, MethodReply::Kind::error);
        EXPECT_EQ(r.reply.code, "internal_error");
        EXPECT_EQ(r.reply.message, "The tunnel operation failed unexpectedly");
        // Waits for the flag to clear, so the next method is not refused as busy.
        EXPECT_TRUE(loop.runUntil([&] { return !channel->busy(); }));
    }
}

TEST_F(TunnelChannelTest, aCompletionThatCannotBePostedIsStillAnsweredOnThePlatformThread)
{
    // The worker's completion will be refused, so the reply cannot travel the normal way.
    postFails = true;
    auto pending = call("connect", configArgs("[Interface]"));
    loop.runPending();
    // Runs the loop until the worker has tried, and failed, to post.
    ASSERT_TRUE(loop.runUntil([&] { std::lock_guard lock(postingMutex); return postingThreads.size() == 1; }));
    loop.runPending();
    EXPECT_FALSE(pending->has_value());

    // The app's next call on the channel (it polls "stage" every second) answers the lost reply first.
    postFails = false;
    std::optional<Reply> stage;
    // Each pass sends a stage call. The channel answers the held reply before handling the new
    // call.
    ASSERT_TRUE(loop.runUntil([&] {
        stage = roundTrip("stage");
        return pending->has_value();
    }));
    EXPECT_EQ((*pending)->reply.kind, MethodReply::Kind::success) << "the operation's own outcome";
    EXPECT_EQ((*pending)->thread, platformThread);
    // The held connect had already completed, so the state the stage reports is connected.
    EXPECT_EQ(stage->reply.value, EncodableValue("connected"));

    // Or the loop's periodic drain.
    postFails = true;
    auto off = call("disconnect");
    loop.runPending();
    // Calls drainFallback by hand on each pass. This stands in for the loop's periodic drain.
    ASSERT_TRUE(loop.runUntil([&] {
        channel->drainFallback();
        loop.runPending();
        return off->has_value();
    }));
    EXPECT_EQ((*off)->reply.kind, MethodReply::Kind::success);
    EXPECT_EQ((*off)->thread, platformThread);
}

TEST_F(TunnelChannelTest, theChannelWaitsForItsWorkersBeforeItGoes)
{
    // Keeps the worker alive at the elevation prompt so the channel can be destroyed while it
    // runs.
    machine->holdElevation(); // the connect sits at the elevation prompt
    auto pending = call("connect", configArgs("[Interface]"));
    loop.runPending();
    ASSERT_TRUE(machine->waitUntilElevationHeld(10000));
    EXPECT_EQ(channel->liveWorkers(), 1);

    // The user answers the prompt while the window is closing.
    std::thread answer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        machine->releaseElevation();
    });
    // Blocks until the worker ends, so by the time this returns the worker has already posted.
    channel.reset();
    {
        std::lock_guard lock(postingMutex);
        EXPECT_EQ(postingThreads.size(), 1u) << "the channel went while its worker still ran";
    }
    answer.join();
    // The posted completion still answers after its channel has gone.
    loop.runPending();
    ASSERT_TRUE(pending->has_value());
    EXPECT_EQ((*pending)->reply.kind, MethodReply::Kind::success);
    // A fresh channel gives TearDown a live object to query.
    channel = runner::RegisterTunnelChannel(messenger, port, post());
}

TEST_F(TunnelChannelTest, aResultThatCannotBePostedIsAnsweredWhenTheChannelGoes)
{
    // The result is kept by the channel, not posted. Only the destructor can answer it.
    postFails = true;
    auto pending = call("disconnect");
    loop.runPending();
    ASSERT_TRUE(loop.runUntil([&] { return channel->liveWorkers() == 0; }));
    EXPECT_FALSE(pending->has_value());
    channel.reset();
    loop.runPending();
    ASSERT_TRUE(pending->has_value());
    // The reply is the operation's result, not the code used for replies that were dropped.
    EXPECT_NE((*pending)->reply.code, MethodResult::kDroppedCode) << "the operation's own outcome";
    EXPECT_EQ((*pending)->thread, platformThread);
    postFails = false;
    // A fresh channel gives TearDown a live object to query.
    channel = runner::RegisterTunnelChannel(messenger, port, post());
}
