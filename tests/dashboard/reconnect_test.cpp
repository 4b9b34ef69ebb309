// Reconnect after a wake and the service's details on the home screen: logind's PrepareForSleep on a
// private bus of the test's own (dbus-daemon), the tunnel's handshake age and kill switch from a
// scripted host on the tunnel channel, the stand-in backend for the configs, virtual time. A peer
// that stopped answering shows as a handshake older than three minutes.

#include "app/dashboard/elided_label.h"
#include "app/dashboard/home_narrow_layout.h"
#include "app/dashboard/home_screen.h"
#include "app/dashboard/home_status.h"
#include "app/dashboard/home_wide_layout.h"
#include "app/ui/orvo_navigator.h"
#include "app/vpn/network_change_watcher.h"
#include "dashboard/support/home_harness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

using namespace orvo;
using namespace orvo::vpn::test;
using dashboard::ConnectionController;
using dashboard::HomeScreen;
using dashboard::HomeStatus;
using orvo::engine::EncodableMap;
using orvo::engine::EncodableValue;
using vpn::TunnelStage;
using namespace dashboard_test;

namespace {

// A message bus of the test's own, standing in for the system bus.
class PrivateBus
{
public:
    // Starts a dbus-daemon listening on a Unix socket inside a temporary folder. With --nofork the
    // daemon stays the QProcess child, and with --print-address=1 it writes its address to stdout.
    // The first line read is that address. It returns false if the folder or process could not be
    // made or the address is empty, and initTestCase then skips the whole test case.
    bool start()
    {
        if (!folder.isValid()) return false;
        daemon.setProgram(u"dbus-daemon"_qs);
        daemon.setArguments({u"--session"_qs, u"--nofork"_qs, u"--print-address=1"_qs,
                             u"--address=unix:path="_qs + folder.filePath(u"bus"_qs)});
        daemon.start();
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    // Named connections are closed before the daemon is killed, and up to 3 s are allowed for it
    // to exit.
    ~PrivateBus()
    {
        for (const QString &name : names) QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished(3000);
    }

    // Each name is recorded so that the destructor can disconnect it. Using the same name twice
    // yields the same connection.
    QDBusConnection connect(const QString &name)
    {
        names << name;
        return QDBusConnection::connectToBus(address, name);
    }

    // QTemporaryDir replaces XXXXXX with a unique suffix, and the folder holding the bus socket is
    // removed when this object is destroyed.
    QTemporaryDir folder{QDir::tempPath() + u"/ng-bus-XXXXXX"_qs};
    QProcess daemon;
    QString address;
    QStringList names;
};

// Sends logind's PrepareForSleep signal from the given connection. true means going to sleep and
// false means just woke. QVERIFY makes the calling test fail if sending fails.
void sendPrepareForSleep(QDBusConnection &from, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/login1"_qs, u"org.freedesktop.login1.Manager"_qs,
                                                     u"PrepareForSleep"_qs);
    signal << sleeping;
    QVERIFY(from.send(signal));
}

} // namespace

// Test class for the sleep and wake reconnect logic of ConnectionController, the kill switch
// setting and the details lines. Most tests run the controller without any widgets.
// connectedCardShowsTheDetails builds a full HomeScreen.
class ReconnectTest : public HomeHarness
{
    Q_OBJECT
private:
    std::unique_ptr<PrivateBus> bus;
    // The sleep watcher is built per test on the private bus and handed to the controller as its
    // network service.
    std::unique_ptr<vpn::NetworkChangeWatcher> watcher;
    std::unique_ptr<ConnectionController> controller;
    std::unique_ptr<ui::OrvoNavigator> window;
    HomeScreen *home = nullptr;
    // Collects the text of every notice the controller emits, so tests can assert that none were
    // shown or read the first one.
    QList<QString> notices;
    int reconnects = 0;

    // Virtual time in whole seconds. Handshake times are built from it, so they move with
    // advance().
    qint64 nowSec() const { return clock->msecsSinceEpoch() / 1000; }

    // Builds a "details" reply. handshake is seconds since the epoch, with 0 meaning no handshake
    // yet. killSwitch is the state string, for example "off", "on" or "blocking", and tunnelUp
    // tells whether the tunnel is up.
    static Reply details(qint64 handshake, const char *killSwitch = "off", bool tunnelUp = true)
    {
        EncodableMap map;
        map[EncodableValue("handshake")] = EncodableValue(static_cast<int64_t>(handshake));
        map[EncodableValue("killSwitch")] = EncodableValue(killSwitch);
        map[EncodableValue("tunnelUp")] = EncodableValue(tunnelUp);
        return Reply::ok(EncodableValue(map));
    }

    dashboard::HomeServices servicesWithWatcher()
    {
        dashboard::HomeServices given = services();
        given.network = watcher.get();
        return given;
    }

    // Creates and starts a bare controller, without a screen, that records notices and reconnects.
    // It waits for the VPN service to initialize, as the screen tests do.
    void open()
    {
        host->setDefault("stage", Reply::text("disconnected"));
        controller = std::make_unique<ConnectionController>(servicesWithWatcher());
        connect(controller.get(), &ConnectionController::notice, this,
                [this](const QString &text, ConnectionController::NoticeAction) { notices.append(text); });
        connect(controller.get(), &ConnectionController::reconnected, this, [this] { ++reconnects; });
        controller->start();
        QTRY_VERIFY(vpn->initialized());
        settle();
    }


    // The wake as logind announces it, from the owner of its name.
    void wake()
    {
        QDBusConnection login1 = bus->connect(u"ng-login1"_qs);
        QVERIFY(login1.registerService(u"org.freedesktop.login1"_qs));
        QTest::qWait(200); // the watcher learns the name's new owner
        sendPrepareForSleep(login1, false);
    }

private slots:
    void initTestCase()
    {
        startApp();
        bus = std::make_unique<PrivateBus>();
        // Without a dbus-daemon binary every test here is skipped rather than failed.
        if (!bus->start()) QSKIP("dbus-daemon cannot run here");
    }
    void cleanupTestCase()
    {
        bus.reset();
        app.stop();
    }

    void init()
    {
        freshServices();
        // Clears the saved kill switch so that each test starts with it off.
        // killSwitchSettingGoesWithTheConnect checks this first.
        QSettings().remove(QString::fromLatin1(vpn::SettingsStore::kKillSwitchKey));
        notices.clear();
        reconnects = 0;
        watcher = std::make_unique<vpn::NetworkChangeWatcher>();
        // The watcher has to be subscribed on the private bus before any test sends a signal.
        QVERIFY(watcher->watchSleep(bus->connect(u"ng-watcher"_qs)));
    }

    void cleanup()
    {
        window.reset();
        home = nullptr;
        controller.reset();
        watcher.reset();
        // These named connections are closed even in tests that never opened them, so the next
        // test starts with fresh ones.
        QDBusConnection::disconnectFromBus(u"ng-login1"_qs);
        QDBusConnection::disconnectFromBus(u"ng-watcher"_qs);
        QDBusConnection::disconnectFromBus(u"ng-impostor"_qs);
        dropServices();
    }

    // A handshake is stale when it is more than 180 s old: 181 reconnects and 180 does not.
    // Without a handshake the time since connecting decides: 10 s does not reconnect and 200 s
    // does. A tunnel that is down reconnects even with a fresh handshake, and unknown details
    // never trigger a reconnect.
    void wakeReconnectsOnlyAStaleTunnel_data()
    {
        QTest::addColumn<int>("handshakeAge"); // -1: the service tells nothing; 0: no handshake yet
        QTest::addColumn<int>("connectedFor");
        QTest::addColumn<bool>("tunnelUp");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("peer stopped answering") << 200 << 300 << true << true;
        QTest::newRow("just past three minutes") << 181 << 300 << true << true;
        QTest::newRow("fresh handshake") << 30 << 300 << true << false;
        QTest::newRow("exactly three minutes") << 180 << 300 << true << false;
        QTest::newRow("details unknown") << -1 << 300 << true << false;
        QTest::newRow("no handshake yet, just connected") << 0 << 10 << true << false;
        QTest::newRow("no handshake for minutes") << 0 << 200 << true << true;
        QTest::newRow("tunnel dropped under the kill switch") << 30 << 60 << false << true;
    }

    void wakeReconnectsOnlyAStaleTunnel()
    {
        QFETCH(int, handshakeAge);
        QFETCH(int, connectedFor);
        QFETCH(bool, tunnelUp);
        QFETCH(bool, reconnects);
        open();
        connectNow(*controller);
        advance(connectedFor * 1000);
        if (handshakeAge >= 0)
            host->setDefault("details", details(handshakeAge ? nowSec() - handshakeAge : 0, "off", tunnelUp));
        // The reconnect's connect is held, so its "Reconnecting…" can be seen.
        host->script("connect", Reply::hold());
        // The wake always triggers a details query, even when no reconnect follows. Waiting for
        // the count to rise proves the wake was seen.
        const int detailCalls = host->count("details");
        wake();
        QTRY_VERIFY(host->count("details") > detailCalls);
        settle();
        // With no reconnect, an extra wait shows that nothing happens later either. The only
        // connect is the one from connectNow.
        if (!reconnects) {
            QTest::qWait(200);
            settle();
            QCOMPARE(host->count("disconnect"), 0);
            QCOMPARE(host->count("connect"), 1);
            QVERIFY(!controller->reconnecting());
            return;
        }
        // A reconnect is one disconnect followed by a second connect. The held connect keeps it in
        // the reconnecting state.
        QTRY_COMPARE(host->count("connect"), 2);
        QCOMPARE(host->count("disconnect"), 1);
        QVERIFY(controller->reconnecting());
        QCOMPARE(HomeStatus::of(*controller).cardLine, u"Reconnecting\u2026"_qs);
        QCOMPARE(HomeStatus::of(*controller).heroSubtitle, u"Reconnecting to United Kingdom\u2026"_qs);
        // A fresh handshake is set before release, so the new tunnel is not judged stale again.
        host->setDefault("details", details(nowSec()));
        host->release(Reply::ok());
        settle();
        advance(1000);
        QCOMPARE(controller->stage(), TunnelStage::connected);
        QVERIFY(!controller->reconnecting());
        // The reconnected signal fires once, and a successful reconnect shows no notice.
        QCOMPARE(this->reconnects, 1);
        QVERIFY(notices.isEmpty());
    }

    void onlyLogindsWakeCounts()
    {
        open();
        connectNow(*controller);
        // A handshake 600 s old would count as stale, so a wake that was accepted would cause a
        // disconnect.
        host->setDefault("details", details(nowSec() - 600));
        const int detailCalls = host->count("details");
        // Going to sleep is no reason, and nobody else may speak for logind.
        QDBusConnection impostor = bus->connect(u"ng-impostor"_qs);
        // The impostor's connection does not own the logind name, so this wake must be ignored.
        sendPrepareForSleep(impostor, false);
        QDBusConnection login1 = bus->connect(u"ng-login1"_qs);
        QVERIFY(login1.registerService(u"org.freedesktop.login1"_qs));
        QTest::qWait(200);
        // Even the real owner's signal is ignored when it announces going to sleep (true). The
        // unchanged details count confirms this.
        sendPrepareForSleep(login1, true);
        QTest::qWait(300);
        settle();
        QCOMPARE(host->count("details"), detailCalls);
        QCOMPARE(host->count("disconnect"), 0);
        sendPrepareForSleep(login1, false);
        QTRY_COMPARE(host->count("disconnect"), 1);
    }

    // While disconnected, a wake neither queries details nor connects, even though a stale reply
    // is scripted.
    void aWakeWhileDisconnectedDoesNothing()
    {
        open();
        host->setDefault("details", details(nowSec() - 600));
        wake();
        QTest::qWait(300);
        settle();
        QCOMPARE(host->count("connect"), 0);
        QCOMPARE(host->count("details"), 0);
    }

    void killSwitchSettingGoesWithTheConnect_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off by default") << false;
        QTest::newRow("on") << true;
    }

    void killSwitchSettingGoesWithTheConnect()
    {
        QFETCH(bool, on);
        QVERIFY(!settings->killSwitch());
        if (on) QCoro::waitFor(settings->setKillSwitch(true));
        // A new process reads what was saved.
        vpn::SettingsStore reread;
        QCoro::waitFor(reread.load());
        QCOMPARE(reread.killSwitch(), on);
        open();
        connectNow(*controller);
        const EncodableValue *flag = nullptr;
        // Takes the arguments of the last "connect" call made to the host.
        for (const HostCall &call : host->calls)
            if (call.method == "connect") flag = call.arguments.find("killSwitch");
        if (on) {
            QVERIFY(flag && flag->get<bool>() && *flag->get<bool>());
        } else {
            // When the setting is off, the connect sends no killSwitch key at all, rather than an
            // explicit false.
            QVERIFY(!flag);
        }
    }

    void turningTheKillSwitchOffReleasesABlockedMachine()
    {
        QCoro::waitFor(settings->setKillSwitch(true));
        open();
        connectNow(*controller);
        host->setDefault("details", details(nowSec() - 20, "blocking", false));
        // One poll interval times kDetailsEveryPolls is one full details cycle, so exactly one new
        // details reply is read.
        advance(vpn::VpnService::kPollIntervalMs * vpn::VpnService::kDetailsEveryPolls);
        QCOMPARE(controller->tunnelDetails().killSwitch, vpn::KillSwitchState::blocking);
        QCOMPARE(HomeStatus::of(*controller).cardLine, u"Traffic blocked"_qs);
        QVERIFY(HomeStatus::of(*controller).blocked);
        // Still the user's choice while the setting is on: nothing is taken down.
        QCOMPARE(host->count("disconnect"), 0);
        // Turning it off releases the machine at once, with no new details to wait for.
        QCoro::waitFor(settings->setKillSwitch(false));
        // Real-time QTRY with a 2 s limit: the disconnect follows the setting change itself, not a
        // poll.
        QTRY_COMPARE_WITH_TIMEOUT(host->count("disconnect"), 1, 2000);
        advance(vpn::VpnService::kPollIntervalMs * vpn::VpnService::kDetailsEveryPolls);
        // A further details cycle with the same blocking reply does not send a second disconnect.
        QCOMPARE(host->count("disconnect"), 1);
    }

    // Only tunnel_failed and start_failed pass the service's message through after "Could not
    // connect: ". A message that is only whitespace, or any other code, gives kCouldNotConnect.
    void aFailedConnectCarriesTheServicesReason_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("service reason") << QByteArray("tunnel_failed") << u"wireguard-go exited while starting"_qs
                                        << u"Could not connect: wireguard-go exited while starting"_qs;
        QTest::newRow("start refused") << QByteArray("start_failed")
                                       << u"Could not start the tunnel service (error 1058)"_qs
                                       << u"Could not connect: Could not start the tunnel service (error 1058)"_qs;
        QTest::newRow("no reason given") << QByteArray("tunnel_failed") << u"  "_qs
                                         << ConnectionController::kCouldNotConnect;
        QTest::newRow("other failures keep the general text")
            << QByteArray("scm_unavailable") << u"Could not reach the service manager (error 1722)"_qs
            << ConnectionController::kCouldNotConnect;
    }

    void aFailedConnectCarriesTheServicesReason()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, message);
        open();
        host->script("connect", Reply::error(code.toStdString(), message.toStdString()));
        // From disconnected, _toggle issues a connect. The scripted error must leave the
        // controller idle and disconnected with exactly one notice.
        controller->_toggle();
        QTRY_COMPARE(notices.size(), 1);
        QTEST(notices[0], "notice");
        QVERIFY(!controller->_isBusy());
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
    }

    // 420 px gives the narrow layout and 1100 px the wide one. The test itself uses 900 as the
    // cut-off when choosing which label to read.
    void connectedCardShowsTheDetails_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shot");
        QTest::newRow("narrow") << 420 << u"reconnect_narrow_details"_qs;
        QTest::newRow("wide") << 1100 << u"reconnect_wide_details"_qs;
    }

    void connectedCardShowsTheDetails()
    {
        QFETCH(int, width);
        QFETCH(QString, shot);
        QCoro::waitFor(settings->setKillSwitch(true));
        host->setDefault("stage", Reply::text("disconnected"));
        window = std::make_unique<ui::OrvoNavigator>();
        home = new HomeScreen(servicesWithWatcher());
        window->setRoot(home);
        window->resize(width, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(vpn->initialized());
        settle();
        // The handshake is set 12 s back. The 1000 ms advance below adds 1 s, so the line reads
        // "13 s ago".
        host->setDefault("details", details(nowSec() - 12, "on"));
        home->controller()._toggle();
        QTRY_COMPARE(host->count("connect"), 1);
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        QCOMPARE(home->controller().stage(), TunnelStage::connected);
        QTRY_COMPARE(HomeStatus::of(home->controller()).details, u"Last handshake 13 s ago \u00b7 Kill switch on"_qs);
        // The details label differs by layout: detailsLabel in narrow, heroDetails in wide.
        QLabel *label = width < 900 ? static_cast<QLabel *>(home->narrowLayout()->detailsLabel())
                                    : static_cast<QLabel *>(home->wideLayout()->heroDetails());
        QVERIFY(label->isVisible());
        // Plain text format means the service-supplied text is never read as rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->text().startsWith(u"Last handshake "_qs));
        settle();
        QTest::qWait(700);
        QVERIFY(!shell::AppFixture::screenshot(window.get(), shot).isEmpty());

        // The tunnel dropped and the kill switch holds: the card says so.
        host->setDefault("details", details(nowSec() - 40, "blocking", false));
        // One details cycle, so that the blocking reply reaches the controller.
        advance(vpn::VpnService::kPollIntervalMs * vpn::VpnService::kDetailsEveryPolls);
        QCOMPARE(HomeStatus::of(home->controller()).details, u"Kill switch: Blocking all traffic"_qs);
        QVERIFY(label->text().contains(u"Blocking all traffic"_qs));
        settle();
        QTest::qWait(700);
        QVERIFY(!shell::AppFixture::screenshot(window.get(), shot + u"_blocking"_qs).isEmpty());
    }
};

QTEST_MAIN(ReconnectTest)
#include "reconnect_test.moc"
