// The VPN service against the executable's real tunnel channel, over the port of a build without a
// service manager: the channel answers as the shipped runner does there.

#include "app/vpn/platform_exception.h"
#include "app/vpn/vpn_service.h"
#include "app/vpn/windows_tunnel.h"
#include "engine/core/loop_messenger.h"
#include "engine/qt/qt_loop_post.h"
#include "runner/linux/qt_tunnel_post.h"
#include "runner/tunnel_channel.h"
#include "runner/tunnel_control/stub_service_port.h"
#include "vpn/task_runner.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace orvo::vpn;
using namespace orvo::vpn::test;
using namespace Qt::StringLiterals;

namespace {

QList<TunnelStage> published(const QSignalSpy &spy)
{
    QList<TunnelStage> stages;
    for (const auto &args : spy) stages << args.at(0).value<TunnelStage>();
    return stages;
}

} // namespace

class VpnRunnerChannelTest : public QObject
{
    Q_OBJECT

private:
    orvo::engine::LoopMessenger messenger{orvo::engine::qtLoopPost()};
    std::unique_ptr<runner::TunnelChannel> channel;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TunnelStage>();
        // Completions travel back to the event loop the way the Linux host window sends them.
        channel = runner::RegisterTunnelChannel(messenger, std::make_shared<tunnel_control::StubServicePort>(),
                                                runner::qtTunnelPost());
        WindowsTunnel::useMessenger(messenger);
    }

    void cleanupTestCase()
    {
        // The busy flag clears before a worker posts its result: wait for the workers themselves.
        QTRY_COMPARE_WITH_TIMEOUT(channel->liveWorkers(), 0, 5000);
        settle();
        channel.reset();
    }

    void serviceFollowsTheRealChannel()
    {
        VpnService service;
        QSignalSpy spy(&service, &VpnService::stages);
        auto init = start(service.initialize());
        QVERIFY(finish(init));
        QVERIFY(service.initialized());
        QCOMPARE(published(spy), (QList<TunnelStage>{TunnelStage::disconnected}));

        auto stage = start(service.currentStage());
        QVERIFY(finish(stage));
        QCOMPARE(*stage->value, TunnelStage::disconnected);

        // No service manager to talk to: the connect is refused with the operation's own code.
        spy.clear();
        auto connect = start(service.connect(u"[Interface]\nPrivateKey = x\n"_s));
        QVERIFY(finish(connect));
        const auto refused = connect->errorAs<PlatformException>();
        QVERIFY(refused);
        QCOMPARE(refused->code, u"scm_unavailable"_s);
        QVERIFY(!refused->message.isEmpty());
        QCOMPARE(published(spy), (QList<TunnelStage>{TunnelStage::connecting, TunnelStage::disconnected}));

        QTRY_VERIFY_WITH_TIMEOUT(!channel->busy(), 5000);
        spy.clear();
        auto disconnect = start(service.disconnect());
        QVERIFY(finish(disconnect));
        QVERIFY(disconnect->errorAs<PlatformException>());
        QCOMPARE(published(spy), (QList<TunnelStage>{TunnelStage::disconnecting}));
    }

    void theChannelChecksTheConfig()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!channel->busy(), 5000);
        auto empty = start(WindowsTunnel::instance().connect(QString()));
        QVERIFY(finish(empty));
        const auto error = empty->errorAs<PlatformException>();
        QVERIFY(error);
        QCOMPARE(error->code, u"bad_args"_s);
        QCOMPARE(error->message, u"connect expects a non-empty 'config'"_s);
    }
};

QTEST_GUILESS_MAIN(VpnRunnerChannelTest)
#include "vpn_runner_channel_test.moc"
