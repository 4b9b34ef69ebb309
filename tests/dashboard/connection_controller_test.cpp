// The home screen's connection controller against the stand-in backend and a scripted host on the
// tunnel channel, on virtual time: connect, the stage sequence and clock, disconnect, switching
// location, every failure notice, auto-connect, the threat switch.

#include "app/dashboard/connection_controller.h"
#include "app/vpn/platform_exception.h"
#include "dashboard/support/home_harness.h"

using namespace orvo;
using namespace orvo::vpn::test;
using dashboard::ConnectionController;
using vpn::TunnelStage;
using namespace dashboard_test;
using namespace std::chrono_literals;

namespace {

struct Notice
{
    QString text;
    ConnectionController::NoticeAction action;
};

} // namespace

class ConnectionControllerTest : public HomeHarness
{
    Q_OBJECT
private:
    std::unique_ptr<ConnectionController> controller;
    QList<Notice> notices;

    // A started controller whose first stage has been handled.
    void open(const char *firstStage = "disconnected")
    {
        host->setDefault("stage", Reply::text(firstStage));
        controller = std::make_unique<ConnectionController>(services());
        connect(controller.get(), &ConnectionController::notice, this,
                [this](const QString &text, ConnectionController::NoticeAction action) { notices.append({text, action}); });
        controller->start();
        QTRY_VERIFY(vpn->initialized());
        settle();
    }


private slots:
    void initTestCase() { startApp(); }
    void cleanupTestCase() { app.stop(); }

    void init()
    {
        freshServices();
        notices.clear();
    }

    void cleanup()
    {
        controller.reset();
        dropServices();
    }

    void fmtElapsed_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"00:00"_qs;
        QTest::newRow("seconds") << qint64(7) << u"00:07"_qs;
        QTest::newRow("last before the hour") << qint64(3599) << u"59:59"_qs;
        QTest::newRow("one hour") << qint64(3600) << u"1:00:00"_qs;
        QTest::newRow("hours minutes seconds") << qint64(3723) << u"1:02:03"_qs;
        QTest::newRow("more than a day") << qint64(90061) << u"25:01:01"_qs;
    }

    void fmtElapsed()
    {
        QFETCH(qint64, seconds);
        QTEST(ConnectionController::_fmtElapsed(std::chrono::seconds(seconds)), "text");
        // Part of a second never rounds up.
        QTEST(ConnectionController::_fmtElapsed(std::chrono::seconds(seconds) + 999ms), "text");
    }

    void connectCountsAndDisconnects()
    {
        open();
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        QVERIFY(!controller->_isBusy());

        // The connect call is held by the host: a stage event arrives meanwhile, the call is still
        // awaited, and the controls must stay busy so a second press starts nothing.
        host->script("connect", Reply::hold());
        controller->_toggle();
        QVERIFY(controller->connectRequested());
        QVERIFY(controller->_isBusy());
        QTRY_COMPARE(host->heldCount(), size_t(1));
        QCOMPARE(controller->stage(), TunnelStage::connecting);
        QVERIFY(!controller->connectRequested()); // cleared by the stage event
        QVERIFY(controller->_isBusy());
        controller->_toggle();
        controller->_startConnect();
        settle();
        QCOMPARE(host->count("connect"), 1);

        host->release(Reply::ok());
        settle();
        QCOMPARE(controller->recents().value(0).code, u"GB"_qs);
        QCOMPARE(controller->stage(), TunnelStage::connecting);
        QVERIFY(!controller->connectedAtMs());

        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        QCOMPARE(controller->stage(), TunnelStage::connected);
        QVERIFY(!controller->_isBusy());
        QCOMPARE(controller->connectedAtMs(), clock->elapsedMs());
        QCOMPARE(ConnectionController::_fmtElapsed(controller->elapsed()), u"00:00"_qs);
        advance(59 * 60'000 + 59'000);
        QCOMPARE(ConnectionController::_fmtElapsed(controller->elapsed()), u"59:59"_qs);
        advance(1000);
        QCOMPARE(ConnectionController::_fmtElapsed(controller->elapsed()), u"1:00:00"_qs);
        // Repeated connected polls keep the first moment.
        advance(2 * 60'000 + 3000);
        QCOMPARE(ConnectionController::_fmtElapsed(controller->elapsed()), u"1:02:03"_qs);

        host->setDefault("stage", Reply::text("disconnected"));
        controller->_toggle();
        settle();
        QCOMPARE(host->count("disconnect"), 1);
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        QVERIFY(!controller->connectedAtMs());
        QCOMPARE(controller->elapsed(), 0ms);
        advance(5000);
        QCOMPARE(controller->elapsed(), 0ms);
        QVERIFY(notices.isEmpty());
    }

    void aDroppedTunnelStopsTheClock()
    {
        open();
        connectNow(*controller);
        advance(10'000);
        QCOMPARE(controller->elapsed(), 10'000ms);
        host->setDefault("stage", Reply::text("disconnected"));
        advance(1000);
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        QVERIFY(!controller->connectedAtMs());
        QCOMPARE(controller->elapsed(), 0ms);
    }

    // Only a tunnel that goes down without being asked to is reported; every way the app takes it
    // down itself stays quiet.
    void aDropNotAskedForIsReported_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reported");
        QTest::newRow("service gone") << u"dropped"_qs << true;
        QTest::newRow("service gone through its clean-up") << u"dropped via disconnecting"_qs << true;
        QTest::newRow("Disconnect pressed") << u"toggle"_qs << false;
        QTest::newRow("signing out") << u"settle and disconnect"_qs << false;
        QTest::newRow("switching location") << u"switch"_qs << false;
    }

    void aDropNotAskedForIsReported()
    {
        QFETCH(QString, how);
        QFETCH(bool, reported);
        open();
        connectNow(*controller);
        if (how == u"dropped"_qs) {
            host->setDefault("stage", Reply::text("disconnected"));
            advance(1000);
        } else if (how == u"dropped via disconnecting"_qs) {
            host->setDefault("stage", Reply::text("disconnecting"));
            advance(1000);
            host->setDefault("stage", Reply::text("disconnected"));
            advance(1000);
        } else if (how == u"toggle"_qs) {
            host->setDefault("stage", Reply::text("disconnected"));
            controller->_toggle();
            settle();
            QCOMPARE(host->count("disconnect"), 1);
            advance(1000);
        } else if (how == u"settle and disconnect"_qs) {
            host->setDefault("stage", Reply::text("disconnected"));
            QVERIFY(QCoro::waitFor(vpn->settleAndDisconnect()));
            advance(1000);
        } else {
            controller->_switchLocation(vpn::countryByCode(u"DE"_qs));
            settle();
            advance(ConnectionController::kReconnectPause.count());
            QTRY_COMPARE(host->count("connect"), 2);
            advance(1000);
            QCOMPARE(controller->stage(), TunnelStage::connected);
        }
        if (how != u"switch"_qs) QCOMPARE(controller->stage(), TunnelStage::disconnected);
        QCOMPARE(notices.size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(notices[0].text, ConnectionController::kTunnelDropped);
            QCOMPARE(notices[0].action, ConnectionController::NoticeAction::reconnect);
            QVERIFY(!controller->_isBusy()); // Connect is offered again
        }
    }

    // A stage read that was already on its way when the user disconnected answers the tunnel as it
    // was: it must neither bring "connected" back nor count as a drop afterwards.
    void aStaleReadAfterDisconnectChangesNothing()
    {
        open();
        connectNow(*controller);
        host->script("stage", Reply::hold());
        advance(1000);
        QTRY_COMPARE(host->heldCount(), size_t(1));
        host->setDefault("stage", Reply::text("disconnected"));
        controller->_toggle();
        QTRY_COMPARE(host->count("disconnect"), 1);
        QTRY_COMPARE(controller->stage(), TunnelStage::disconnected);
        host->release(Reply::text("connected"));
        settle();
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        advance(1000);
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        QVERIFY(notices.isEmpty());
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<bool>("tunnelRefuses");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("signInAction");
        QTest::addColumn<QString>("logged");

        QTest::newRow("session expired") << u"GB"_qs << 401 << QByteArray(R"({"error":"invalid_jwt"})") << false
                                         << ConnectionController::kSessionExpired << true << QString();
        QTest::newRow("unknown country") << u"SG"_qs << 0 << QByteArray() << false
                                         << ConnectionController::kUnknownCountry << false << u"brain_404|unknown_country"_qs;
        QTest::newRow("backend refuses") << u"GB"_qs << 500 << QByteArray(R"({"error":"no_capacity"})") << false
                                         << ConnectionController::kCouldNotConnect << false << u"brain_500|no_capacity"_qs;
        QTest::newRow("tunnel refuses") << u"GB"_qs << 0 << QByteArray() << true << ConnectionController::kCouldNotConnect
                                        << false << u"unexpected|PlatformException(install_failed, Setup declined)"_qs;
    }

    void connectFailures()
    {
        QFETCH(QString, country);
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(bool, tunnelRefuses);
        open();
        controller->selectCountry(vpn::countryByCode(country));
        if (faultStatus) QVERIFY(app.backend().setFault(u"get-vpn-config"_qs, faultStatus, faultBody));
        if (tunnelRefuses) host->script("connect", Reply::error("install_failed", "Setup declined"));
        const int rowsBefore = int(connectErrors().size());

        controller->_toggle();
        QTRY_COMPARE(notices.size(), 1);
        QTEST(notices[0].text, "notice");
        QTEST(notices[0].action == ConnectionController::NoticeAction::signIn, "signInAction");
        QVERIFY(!controller->_isBusy());
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        QVERIFY(controller->recents().isEmpty());

        QFETCH(QString, logged);
        if (logged.isEmpty()) {
            QTest::qWait(300);
            QCOMPARE(connectErrors().size(), rowsBefore);
        } else {
            QTRY_COMPARE(connectErrors().size(), rowsBefore + 1);
            QCOMPARE(connectErrors().last(), logged);
        }
        // Nothing stays stuck: the next press tries again.
        const int connectsBefore = host->count("connect");
        controller->_toggle();
        QVERIFY(controller->_isBusy());
        // Its request ends here: left in flight, it could take the next row's one-shot fault.
        QTRY_VERIFY(host->count("connect") > connectsBefore || notices.size() > 1);
    }

    void aFailedDisconnectSaysWhy()
    {
        open();
        connectNow(*controller);
        const int logged = int(connectErrors().size());
        host->script("disconnect", Reply::error("stop_failed", "The service did not stop"));
        controller->_toggle();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0].text, u"Could not disconnect: PlatformException(stop_failed, The service did not stop)"_qs);
        QTRY_COMPARE(connectErrors().size(), logged + 1);
        QCOMPARE(connectErrors().last(), u"disconnect_failed|PlatformException(stop_failed, The service did not stop)"_qs);
        // The tunnel's real stage comes back with the next poll.
        advance(1000);
        QCOMPARE(controller->stage(), TunnelStage::connected);
        QVERIFY(!controller->_isBusy());
    }

    void switchingWhileConnectedReconnects()
    {
        open();
        connectNow(*controller);
        QCOMPARE(controller->shownCountry().code, u"GB"_qs);

        // A failing disconnect does not stop the reconnect.
        host->script("disconnect", Reply::error("stop_failed", "nope"));
        controller->_switchLocation(vpn::countryByCode(u"DE"_qs));
        settle();
        QCOMPARE(host->count("disconnect"), 1);
        QVERIFY(controller->_isBusy());
        QCOMPARE(controller->selectedCountry().code, u"DE"_qs);
        QTRY_COMPARE(controller->recents().value(0).code, u"DE"_qs);

        // Inside the pause nothing else may start: no second switch, no connect from the button.
        advance(300);
        controller->_switchLocation(vpn::countryByCode(u"FR"_qs));
        controller->_toggle();
        settle();
        QCOMPARE(controller->selectedCountry().code, u"DE"_qs);
        QCOMPARE(host->count("disconnect"), 1);
        QCOMPARE(host->count("connect"), 1);
        host->script("connect", Reply::hold());
        advance(300);
        QTRY_COMPARE(host->heldCount(), size_t(1));

        // Selecting in the server list while the connect runs changes neither where it goes nor
        // what it records nor the name the status shows.
        controller->selectCountry(vpn::countryByCode(u"JP"_qs));
        QCOMPARE(controller->shownCountry().code, u"DE"_qs);
        host->release(Reply::ok());
        settle();
        QTRY_COMPARE(controller->recents().value(0).code, u"DE"_qs);
        advance(1000);
        QCOMPARE(controller->stage(), TunnelStage::connected);
        QCOMPARE(controller->shownCountry().code, u"DE"_qs);
        QCOMPARE(controller->selectedCountry().code, u"JP"_qs);
        QVERIFY(notices.isEmpty());
        QVERIFY(!app.platform().haptics.isEmpty());
    }

    void switchingWhileDisconnectedOnlyRecords()
    {
        open();
        controller->_switchLocation(vpn::countryByCode(u"GB"_qs));
        QTRY_COMPARE(controller->recents().size(), 1);
        controller->_switchLocation(vpn::countryByCode(u"NL"_qs));
        QTRY_COMPARE(controller->recents().value(0).code, u"NL"_qs);
        advance(2000);
        QCOMPARE(controller->selectedCountry().code, u"NL"_qs);
        QCOMPARE(host->count("connect"), 0);
        QCOMPARE(host->count("disconnect"), 0);
        QVERIFY(!controller->_isBusy());
    }

    void autoConnect_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("firstStage");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<int>("connects");
        QTest::newRow("on") << true << u"disconnected"_qs << false << 1;
        QTest::newRow("off") << false << u"disconnected"_qs << false << 0;
        QTest::newRow("tunnel already up") << true << u"connected"_qs << false << 0;
        QTest::newRow("tunnel coming up") << true << u"connecting"_qs << false << 0;
        QTest::newRow("update required") << true << u"disconnected"_qs << true << 0;
    }

    void autoConnect()
    {
        QFETCH(bool, setting);
        QFETCH(QString, firstStage);
        QFETCH(bool, mandatory);
        QFETCH(int, connects);
        QCoro::waitFor(settings->setAutoConnect(setting));
        if (mandatory) writeManifest(30, 30);
        open(firstStage.toLatin1().constData());
        QTRY_VERIFY(controller->autoConnectTried());
        settle();
        QTRY_COMPARE(host->count("connect"), connects);
        if (mandatory) QCOMPARE(controller->updateStatus().kind, update::UpdateKind::mandatory);

        // Once per process: a new home screen (signed out and in again) does not try again.
        host->setDefault("stage", Reply::text("disconnected"));
        advance(1000);
        controller.reset();
        settle();
        open();
        QTest::qWait(200);
        settle();
        QCOMPARE(host->count("connect"), connects);
    }

    void aStageEventNewerThanTheFirstReadWins()
    {
        // The service is already polling (another home screen opened it) and the tunnel is up.
        host->setDefault("stage", Reply::text("connected"));
        QCoro::waitFor(vpn->initialize());
        QCoro::waitFor(settings->setAutoConnect(true));
        host->script("stage", Reply::hold());
        controller = std::make_unique<ConnectionController>(services());
        controller->start();
        QTRY_COMPARE(host->heldCount(), size_t(1));
        // The tunnel drops while the first read is still out; that read answers the old stage.
        vpn->disconnect();
        settle();
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
        host->release(Reply::text("connected"));
        settle();
        QCOMPARE(controller->stage(), TunnelStage::disconnected);
    }

    void threatSwitch()
    {
        open();
        QTRY_VERIFY(controller->threatEnabled().has_value());
        const bool initial = *controller->threatEnabled();

        // Flips at once, flips back when saving is refused.
        QVERIFY(app.backend().setFault(u"/rest/v1/profiles"_qs, 500, R"({"message":"down"})", u"application/json"_qs, 200,
                                       1));
        controller->_setThreatEnabled(!initial);
        QCOMPARE(controller->threatEnabled(), std::optional(!initial));
        QVERIFY(controller->savingThreat());
        // A second flip while the first is saved is refused.
        controller->_setThreatEnabled(initial);
        QCOMPARE(controller->threatEnabled(), std::optional(!initial));
        QTRY_VERIFY(!controller->savingThreat());
        QCOMPARE(controller->threatEnabled(), std::optional(initial));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].text.startsWith(ConnectionController::kCouldNotSave));

        // An answer of a load that started before a flip never overwrites the flip.
        app.backend().clearFaults();
        QVERIFY(app.backend().setFault(u"/rest/v1/profiles"_qs, 0, {}, u"application/json"_qs, 400, 1));
        controller->_loadThreatEnabled();
        settle();
        controller->_setThreatEnabled(!initial);
        QTRY_VERIFY(!controller->savingThreat());
        QTest::qWait(600);
        QCOMPARE(controller->threatEnabled(), std::optional(!initial));
        controller->_loadThreatEnabled();
        QTest::qWait(300);
        QCOMPARE(controller->threatEnabled(), std::optional(!initial)); // saved for real
        QCoro::waitFor(backend::Brain::instance().setThreatProtection(initial));
    }

    void breachCounts()
    {
        open();
        // The embedded security screen loads the listing once when it is created: let that answer
        // come first, so the planted one reaches the controller's own load.
        QTest::qWait(1500);
        const QJsonObject summary{{u"enabled"_qs, false}, {u"total_hits"_qs, 3}, {u"assets"_qs, QJsonArray{}},
                                  {u"hits"_qs, QJsonArray{}}};
        QVERIFY(app.backend().setFault(u"dwm-list"_qs, 200, QJsonDocument(summary).toJson(QJsonDocument::Compact)));
        controller->_loadDwm();
        QTRY_COMPARE(controller->dwmHits(), qint64(3));
        QVERIFY(!controller->dwmOn());
        // A failed reload keeps what was shown.
        QVERIFY(app.backend().setFault(u"dwm-list"_qs, 500, R"({"error":"down"})"));
        controller->_loadDwm();
        QTest::qWait(300);
        QCOMPARE(controller->dwmHits(), qint64(3));
    }
};

QTEST_MAIN(ConnectionControllerTest)
#include "connection_controller_test.moc"
