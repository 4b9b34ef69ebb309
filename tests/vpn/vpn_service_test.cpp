// VpnService and WindowsTunnel against a scripted host on the tunnel channel, on virtual time.

#include "app/vpn/platform_exception.h"
#include "app/vpn/vpn_service.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/loop_messenger.h"
#include "engine/qt/qt_loop_post.h"
#include "ui/support/test_clock.h"
#include "vpn/task_runner.h"
#include "vpn/tunnel_host.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvo::vpn;
using namespace orvo::vpn::test;
using orvo::engine::EncodableMap;
using orvo::engine::EncodableValue;
using Reply = TunnelHost::Reply;
using namespace Qt::StringLiterals;

// Registering Reply as a meta-type lets QTest::addColumn and QFETCH carry scripted host replies
// through the data-driven rows below.
Q_DECLARE_METATYPE(TunnelHost::Reply)

namespace {

// Reads the TunnelStage from the first argument of each recorded stages emission, in order, so a
// test can compare the whole published sequence in one QCOMPARE.
QList<TunnelStage> published(const QSignalSpy &spy)
{
    QList<TunnelStage> stages;
    for (const auto &args : spy) stages << args.at(0).value<TunnelStage>();
    return stages;
}

} // namespace

// Each test gets a fresh TunnelHost and TestClock from init, while the WindowsTunnel singleton
// stays bound to the single messenger given to it in initTestCase.
class VpnServiceTest : public QObject
{
    Q_OBJECT

private:
    // One messenger for the whole run: the tunnel client keeps a reference to it.
    orvo::engine::LoopMessenger messenger{orvo::engine::qtLoopPost()};
    // Rebuilt in init and destroyed in cleanup; channelErrorsReachTheCaller also resets it
    // mid-test to leave the channel without a handler.
    std::unique_ptr<TunnelHost> host;
    // Virtual time that drives the service's poll timer: tests advance it by multiples of
    // kPollIntervalMs and check how many timers are armed.
    std::unique_ptr<orvo::ui::TestClock> clock;

    // A service that has completed its first poll (answered with `first`).
    std::unique_ptr<VpnService> initializedService(QSignalSpy *&spy, Reply first = Reply::text("disconnected"))
    {
        auto service = std::make_unique<VpnService>();
        // The spy exists before initialize so the first published stage is recorded; it is handed
        // back through the reference, and each caller takes ownership with a unique_ptr.
        spy = new QSignalSpy(service.get(), &VpnService::stages);
        // Scripted before initialize so that the first poll consumes exactly this reply.
        host->script("stage", std::move(first));
        auto init = start(service->initialize());
        // qFatal rather than QVERIFY, because QVERIFY's early return needs a void function and
        // this helper returns the service.
        if (!finish(init)) qFatal("initialize did not finish");
        return service;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TunnelStage>();
        // shutDownStopsThePollAndLetsGoOfTheMessenger rebinds the singleton to another messenger
        // and restores this one before it returns.
        WindowsTunnel::useMessenger(messenger);
    }

    void init()
    {
        // A new clock and host per test keep scripted replies, call counts and armed timers from
        // leaking from one test into the next.
        clock = std::make_unique<orvo::ui::TestClock>();
        host = std::make_unique<TunnelHost>(messenger);
    }

    void cleanup()
    {
        host.reset();
        clock.reset();
    }

    // The rows show that the mapping is exact and case-sensitive: only the four lower-case texts
    // give their stages, while any other text, an empty success or a non-text value reads as
    // disconnected.
    void stageTexts_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<TunnelStage>("stage");
        QTest::newRow("connected") << Reply::text("connected") << TunnelStage::connected;
        QTest::newRow("connecting") << Reply::text("connecting") << TunnelStage::connecting;
        QTest::newRow("disconnecting") << Reply::text("disconnecting") << TunnelStage::disconnecting;
        QTest::newRow("disconnected") << Reply::text("disconnected") << TunnelStage::disconnected;
        QTest::newRow("unknown text") << Reply::text("running") << TunnelStage::disconnected;
        QTest::newRow("other case") << Reply::text("Connected") << TunnelStage::disconnected;
        QTest::newRow("no value") << Reply::ok() << TunnelStage::disconnected;
        QTest::newRow("a number") << Reply::ok(EncodableValue(int32_t(4))) << TunnelStage::disconnected;
    }

    void stageTexts()
    {
        QFETCH(Reply, reply);
        // Calls WindowsTunnel directly rather than through VpnService, so only the text-to-stage
        // mapping is exercised, with no poll and no publishing.
        host->script("stage", reply);
        auto outcome = start(WindowsTunnel::instance().stage());
        QVERIFY(finish(outcome));
        QVERIFY(!outcome->error);
        QTEST(*outcome->value, "stage");
    }

    void channelErrorsReachTheCaller()
    {
        // An error reply reaches the caller as a PlatformException whose code and message are the
        // ones the host sent, unchanged.
        host->script("stage", Reply::error("scm_unavailable", "The service manager is not available"));
        auto stage = start(WindowsTunnel::instance().stage());
        QVERIFY(finish(stage));
        const auto error = stage->errorAs<PlatformException>();
        QVERIFY(error);
        QCOMPARE(error->code, u"scm_unavailable"_s);
        QCOMPARE(error->message, u"The service manager is not available"_s);

        // A not-implemented reply becomes a MissingPluginException, and its message names both the
        // method and the channel.
        host->script("disconnect", Reply::notImplemented());
        auto disconnect = start(WindowsTunnel::instance().disconnect());
        QVERIFY(finish(disconnect));
        const auto missing = disconnect->errorAs<MissingPluginException>();
        QVERIFY(missing);
        QVERIFY(missing->message.contains(u"disconnect"_s));
        QVERIFY(missing->message.contains(u"orvo/wintunnel"_s));

        // No handler on the channel at all reads the same as not-implemented.
        host.reset();
        // With the host destroyed nothing answers on the channel, and the caller sees the same
        // MissingPluginException as for not-implemented.
        auto orphan = start(WindowsTunnel::instance().stage());
        QVERIFY(finish(orphan));
        QVERIFY(orphan->errorAs<MissingPluginException>());
    }

    void connectSendsTheConfigAsAMap()
    {
        // The non-ASCII character checks that the text arrives as toStdString produces it, which
        // is UTF-8.
        const QString config = u"[Interface]\nPrivateKey = a\u00e9\n"_s;
        auto outcome = start(WindowsTunnel::instance().connect(config));
        QVERIFY(finish(outcome));
        QVERIFY(!outcome->error);
        // No reply is scripted for connect, yet the call succeeds: the host answers unscripted
        // calls without error.
        QCOMPARE(host->calls.size(), size_t(1));
        QCOMPARE(host->calls[0].method, std::string("connect"));
        EncodableMap expected;
        expected[EncodableValue("config")] = EncodableValue(config.toStdString());
        // The arguments are a map with the single key "config" holding the whole text.
        QVERIFY(host->calls[0].arguments == EncodableValue(expected));
    }

    void currentStageBeforeInitializeDoesNotAsk()
    {
        // If the host were asked, this default would answer connected, so reading disconnected
        // with a call count of zero proves that no call was made.
        host->setDefault("stage", Reply::text("connected"));
        VpnService service;
        auto before = start(service.currentStage());
        QVERIFY(finish(before));
        QCOMPARE(*before->value, TunnelStage::disconnected);
        QCOMPARE(host->count("stage"), 0);

        // Still before the first poll has finished: initialize is under way but not complete.
        host->script("stage", Reply::hold());
        // The held reply keeps the first poll outstanding, so initialize is still pending;
        // heldCount of 1 shows that the call reached the host.
        auto init = start(service.initialize());
        settle();
        QCOMPARE(host->heldCount(), size_t(1));
        // Even while initialize is pending, currentStage answers disconnected without a second
        // call to the host: the count stays at 1.
        auto during = start(service.currentStage());
        QVERIFY(finish(during));
        QCOMPARE(*during->value, TunnelStage::disconnected);
        QCOMPARE(host->count("stage"), 1);

        // Releasing with connected completes initialize; after that, currentStage does ask the
        // host, which raises the count to 2 and takes connected from the default.
        host->release(Reply::text("connected"));
        QVERIFY(finish(init));
        auto after = start(service.currentStage());
        QVERIFY(finish(after));
        QCOMPARE(*after->value, TunnelStage::connected);
        QCOMPARE(host->count("stage"), 2);

        // Once the service is initialized, a failing stage call reaches the caller as an error
        // instead of falling back to disconnected.
        host->script("stage", Reply::error("x", "y"));
        auto failing = start(service.currentStage());
        QVERIFY(finish(failing));
        QVERIFY(failing->errorAs<PlatformException>());
    }

    void pollPublishesOnlyChanges()
    {
        QSignalSpy *spy = nullptr;
        // The first poll answers connected, and that is the first value published.
        auto service = initializedService(spy, Reply::text("connected"));
        std::unique_ptr<QSignalSpy> owner(spy);
        QVERIFY(service->initialized());
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::connected}));

        // Repeats and unknown texts of the same meaning are not published again.
        for (const char *text : {"connected", "connected", "disconnected", "stopped", "disconnected", "connected"})
            host->script("stage", Reply::text(text));
        // Each tick fires one poll that consumes the next scripted text. Trace: connected and
        // connected repeat, disconnected is a change, stopped reads as disconnected, disconnected
        // repeats, and connected changes back, so only two new stages are published.
        for (int tick = 0; tick < 6; ++tick) {
            clock->advance(VpnService::kPollIntervalMs);
            settle();
        }
        // Seven is the initial poll plus one poll for each of the six ticks.
        QCOMPARE(host->count("stage"), 7);
        QCOMPARE(published(*spy),
                 (QList<TunnelStage>{TunnelStage::connected, TunnelStage::disconnected, TunnelStage::connected}));

        // Nothing polls between ticks.
        clock->advance(VpnService::kPollIntervalMs - 1);
        // Advancing to one millisecond short of an interval fires no poll.
        settle();
        QCOMPARE(host->count("stage"), 7);
    }

    void onlyTheFirstFailedPollIsPublished_data()
    {
        QTest::addColumn<Reply>("failure");
        QTest::newRow("error reply") << Reply::error("scm_unavailable", "no service manager");
        QTest::newRow("not implemented") << Reply::notImplemented();
    }

    // Both failure kinds, an error reply and no implementation, must behave alike in the poll.
    void onlyTheFirstFailedPollIsPublished()
    {
        QFETCH(Reply, failure);
        // With a default set, the first poll and every later unscripted poll fail the same way.
        host->setDefault("stage", failure);
        QSignalSpy *spy = nullptr;
        auto service = initializedService(spy, failure);
        std::unique_ptr<QSignalSpy> owner(spy);
        QVERIFY(service->initialized());
        // The first failed poll publishes disconnected, because no stage is known yet.
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::disconnected}));

        // Three intervals give three more polls, four in all, and the spy still holds its single
        // emission.
        clock->advance(3 * VpnService::kPollIntervalMs);
        settle();
        QCOMPARE(host->count("stage"), 4);
        QCOMPARE(spy->count(), 1);

        // A failure once a stage is known changes nothing either.
        host->script("stage", Reply::text("connected"));
        // Two ticks: the first publishes connected, and the failure after it publishes nothing and
        // leaves connected standing.
        host->script("stage", failure);
        clock->advance(2 * VpnService::kPollIntervalMs);
        settle();
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::disconnected, TunnelStage::connected}));
    }

    void shutDownStopsThePollAndLetsGoOfTheMessenger()
    {
        QSignalSpy *spy = nullptr;
        auto service = initializedService(spy);
        std::unique_ptr<QSignalSpy> owner(spy);
        // After initialize, exactly one poll timer is armed.
        QCOMPARE(clock->armedTimers(), 1);
        service->shutDown();
        QCOMPARE(clock->armedTimers(), 0);
        clock->advance(3 * VpnService::kPollIntervalMs);
        settle();
        // After shutDown, three intervals pass without a poll; the count stays at the single
        // initial poll.
        QCOMPARE(host->count("stage"), 1);
        // initialize after shutDown finishes without polling again and without arming a timer.
        auto again = start(service->initialize());
        QVERIFY(finish(again));
        QCOMPARE(host->count("stage"), 1);
        QCOMPARE(clock->armedTimers(), 0);

        // The host's messenger goes with its view: the tunnel client lets go of it first.
        {
            // This messenger lives only inside the block, and the tunnel client is released from
            // it before it is destroyed.
            orvo::engine::LoopMessenger doomed(orvo::engine::qtLoopPost());
            WindowsTunnel::useMessenger(doomed);
            WindowsTunnel::releaseMessenger();
        }
        // After release, calls fail as MissingPluginException rather than going through the
        // destroyed messenger.
        auto stage = start(WindowsTunnel::instance().stage());
        QVERIFY(finish(stage));
        QVERIFY(stage->errorAs<MissingPluginException>());
        // Restores the test-wide messenger for the tests that follow.
        WindowsTunnel::useMessenger(messenger);
    }

    void overlappingInitializeLeavesOneTimer()
    {
        VpnService service;
        // One held reply for each of the two overlapping initialize calls.
        host->script("stage", Reply::hold());
        host->script("stage", Reply::hold());
        auto first = start(service.initialize());
        auto second = start(service.initialize());
        settle();
        QCOMPARE(host->heldCount(), size_t(2));
        // While both polls are outstanding, no timer is armed yet.
        QCOMPARE(clock->armedTimers(), 0);

        host->release(Reply::text("disconnected"));
        host->release(Reply::text("disconnected"));
        QVERIFY(finish(first));
        QVERIFY(finish(second));
        // Both calls have completed, yet only one timer is armed.
        QCOMPARE(clock->armedTimers(), 1);

        // Once complete, initialize neither polls nor adds a timer.
        auto third = start(service.initialize());
        // The third initialize makes no host call: the count stays at 2, one for each overlapping
        // initialize.
        QVERIFY(finish(third));
        QCOMPARE(host->count("stage"), 2);

        clock->advance(VpnService::kPollIntervalMs);
        settle();
        // One tick causes exactly one poll, which shows that no duplicate timer is firing.
        QCOMPARE(host->count("stage"), 3);
        QCOMPARE(clock->armedTimers(), 1);
    }

    void connectPublishesAroundTheCall_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QList<TunnelStage>>("stages");
        // An empty errorCode marks success. An accepted connect publishes only connecting and
        // leaves what follows to the poll, while a refusal of any code also publishes
        // disconnected.
        QTest::newRow("accepted") << Reply::ok() << QString() << QList<TunnelStage>{TunnelStage::connecting};
        QTest::newRow("refused")
            << Reply::error("service_start_failed", "The service did not start (error 1053)")
            << u"service_start_failed"_s << QList<TunnelStage>{TunnelStage::connecting, TunnelStage::disconnected};
        QTest::newRow("busy") << Reply::error("busy", "Another tunnel operation is in progress") << u"busy"_s
                              << QList<TunnelStage>{TunnelStage::connecting, TunnelStage::disconnected};
    }

    void connectPublishesAroundTheCall()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, errorCode);
        QSignalSpy *spy = nullptr;
        auto service = initializedService(spy);
        std::unique_ptr<QSignalSpy> owner(spy);
        // Drops the emission from initialize so that only what connect publishes is compared.
        spy->clear();

        host->script("connect", reply);
        auto outcome = start(service->connect(u"[Interface]"_s));
        QVERIFY(finish(outcome));
        if (errorCode.isEmpty()) {
            QVERIFY(!outcome->error);
        } else {
            const auto error = outcome->errorAs<PlatformException>();
            QVERIFY(error);
            QCOMPARE(error->code, errorCode);
            // The message must be the host's text exactly as sent.
            QCOMPARE(error->message, QString::fromStdString(reply.message));
        }
        QTEST(published(*spy), "stages");
    }

    void disconnectPublishesEvenRepeats()
    {
        QSignalSpy *spy = nullptr;
        // The stage starts as disconnected.
        auto service = initializedService(spy, Reply::text("disconnected"));
        std::unique_ptr<QSignalSpy> owner(spy);

        auto ok = start(service->disconnect());
        QVERIFY(finish(ok));
        QVERIFY(!ok->error);
        // A successful disconnect publishes disconnecting and then disconnected, even though
        // disconnected was already the published stage; unlike the poll, it does not suppress
        // repeats.
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::disconnected, TunnelStage::disconnecting,
                                                      TunnelStage::disconnected}));

        // A refused disconnect leaves the stage to the next poll.
        spy->clear();
        host->script("disconnect", Reply::error("busy", "Another tunnel operation is in progress"));
        auto refused = start(service->disconnect());
        QVERIFY(finish(refused));
        QCOMPARE(refused->errorAs<PlatformException>()->code, u"busy"_s);
        // A refused disconnect publishes only disconnecting and leaves the correction to the poll.
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::disconnecting}));

        host->script("stage", Reply::text("connected"));
        clock->advance(VpnService::kPollIntervalMs);
        settle();
        // The next poll answers connected, which differs from disconnecting and is therefore
        // published.
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::disconnecting, TunnelStage::connected}));
    }

    void aSlowConnectFollowsThePoll()
    {
        // While the executable waits for the elevation prompt, the poll keeps reporting the service.
        QSignalSpy *spy = nullptr;
        auto service = initializedService(spy, Reply::text("disconnected"));
        std::unique_ptr<QSignalSpy> owner(spy);
        spy->clear();

        // The held connect stays outstanding, so the service publishes connecting and then waits.
        host->script("connect", Reply::hold());
        auto outcome = start(service->connect(u"[Interface]"_s));
        settle();
        host->script("stage", Reply::text("disconnected"));
        host->script("stage", Reply::text("connecting"));
        host->script("stage", Reply::text("connected"));
        // Two ticks consume disconnected and then connecting. disconnected differs from the
        // connecting the connect published, and connecting differs again, so the poll publishes
        // both while the connect is still held.
        clock->advance(2 * VpnService::kPollIntervalMs);
        settle();
        host->release(Reply::ok());
        QVERIFY(finish(outcome));
        clock->advance(VpnService::kPollIntervalMs);
        // After the connect completes, one more tick consumes connected and publishes it.
        settle();
        QCOMPARE(published(*spy), (QList<TunnelStage>{TunnelStage::connecting, TunnelStage::disconnected,
                                                      TunnelStage::connecting, TunnelStage::connected}));
    }
};

QTEST_GUILESS_MAIN(VpnServiceTest)
#include "vpn_service_test.moc"
