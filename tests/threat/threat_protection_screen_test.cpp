// The threat protection hub against the dev backend: the flag's load and toggle (stale loads,
// a second tap, a failed save, closing before it fails), the status from the VPN's stage, the
// glow paused while hidden, and the two tool cards.

#include "app/backend/brain.h"
#include "app/threat/screens/device_scan_screen.h"
#include "app/threat/screens/scanner_screen.h"
#include "app/threat/screens/threat_protection_screen.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/vpn/vpn_service.h"
#include "shell/support/app_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QtTest>

using namespace orvo;
using namespace Qt::StringLiterals;
using namespace orvo::threat;
using vpn::TunnelStage;


namespace {

// Wraps the Brain call in a Task<> so QCoro::waitFor can block on it from a synchronous test slot.
QCoro::Task<> signIn(QString email, QString password)
{
    co_await backend::Brain::instance().signIn(email, password);
}

QCoro::Task<> setFlag(bool on)
{
    co_await backend::Brain::instance().setThreatProtection(on);
}

// The REST path that the slow and failing faults are set on; both the flag's load and its save go
// through it.
const QString kProfiles = u"/rest/v1/profiles"_s;

} // namespace

// Each test opens a fresh navigator and screen; init resets the backend flag to on and the VPN
// stage to disconnected, so no test depends on the one before.
class ThreatProtectionScreenTest : public QObject
{
    Q_OBJECT

    shell::AppFixture app;
    std::unique_ptr<ui::OrvoNavigator> navigator;
    // A QPointer, so it reads null once the navigator deletes the screen instead of dangling.
    QPointer<ThreatProtectionScreen> screen;

    // An embedded screen has no back button and a pushed one does, as loadsAndFollowsTheStage and
    // toolCardsOpenTheTools check.
    void open(bool embedded = true)
    {
        navigator = std::make_unique<ui::OrvoNavigator>();
        screen = new ThreatProtectionScreen(embedded);
        navigator->setRoot(screen);
        navigator->resize(700, 1180);
        navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(navigator.get()));
    }

    void shot(const QString &name) { QVERIFY(!shell::AppFixture::screenshot(navigator.get(), u"threat_hub_"_s + name).isEmpty()); }

    void tap() { QTest::mouseClick(screen->primaryCta(), Qt::LeftButton); }

private slots:
    // The metatype registration lets TunnelStage be a test data column and a signal argument.
    // Signing in once here gives every test a session, which the flag's load and save need.
    void initTestCase()
    {
        qRegisterMetaType<TunnelStage>();
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        QCoro::waitFor(signIn(u"demo@orvo.example"_s, u"orvo-demo-password"_s));
        QVERIFY(backend::Brain::instance().currentSession());
    }

    void init()
    {
        app.backend().clearFaults();
        QCoro::waitFor(setFlag(true));
        // Emitted directly, so the screen sees the stage as if the VPN service had changed it.
        emit vpn::VpnService::instance().stages(TunnelStage::disconnected);
    }

    void cleanup()
    {
        // The navigator resumes a push it pops only through the event loop.
        if (navigator) navigator->popToFirst();
        QCoreApplication::processEvents();
        // Dropping the navigator deletes the screen, so the screen QPointer is null before the
        // next test.
        navigator.reset();
        app.backend().clearFaults();
    }

    void status_data()
    {
        // -1 stands for a flag that has not loaded; the rows show Off wins at any stage, and an
        // unknown flag reads like on.
        QTest::addColumn<int>("enabled"); // -1 none
        QTest::addColumn<TunnelStage>("stage");
        QTest::addColumn<QString>("text");
        QTest::newRow("off, connected") << 0 << TunnelStage::connected << u"Off"_s;
        QTest::newRow("off, disconnected") << 0 << TunnelStage::disconnected << u"Off"_s;
        QTest::newRow("on, connected") << 1 << TunnelStage::connected << u"Protecting you"_s;
        QTest::newRow("unknown, connected") << -1 << TunnelStage::connected << u"Protecting you"_s;
        QTest::newRow("on, connecting") << 1 << TunnelStage::connecting << u"Connect VPN to start"_s;
        QTest::newRow("unknown, disconnected") << -1 << TunnelStage::disconnected << u"Connect VPN to start"_s;
    }

    void status()
    {
        QFETCH(int, enabled);
        QFETCH(TunnelStage, stage);
        const std::optional<bool> flag = enabled < 0 ? std::nullopt : std::optional<bool>(enabled == 1);
        // Calls the static status rule directly, without building a screen or reaching the
        // backend.
        QTEST(ThreatProtectionScreen::_status(flag, stage).text, "text");
    }

    void loadsAndFollowsTheStage()
    {
        open();
        QVERIFY(!screen->backButton());
        // Waits for the asynchronous load; until it answers, enabled() is nullopt.
        QTRY_COMPARE(screen->enabled(), std::optional<bool>(true));
        QCOMPARE(screen->statusLabel()->text(), u"Connect VPN to start"_s);
        QCOMPARE(screen->ctaLabel(), u"Turn off"_s);
        shot(u"on_disconnected"_s);
        // Connecting elsewhere shows without reopening.
        emit vpn::VpnService::instance().stages(TunnelStage::connected);
        QCOMPARE(screen->statusLabel()->text(), u"Protecting you"_s);
        shot(u"protecting"_s);
    }

    void toggleOffAndOn()
    {
        open();
        QTRY_COMPARE(screen->enabled(), std::optional<bool>(true));
        // The flip is shown before the save answers: enabled() and the label change at once while
        // isSaving() is still true.
        tap();
        QCOMPARE(screen->enabled(), std::optional<bool>(false));
        QVERIFY(screen->isSaving());
        QCOMPARE(screen->statusLabel()->text(), u"Off"_s);
        shot(u"saving"_s);
        QTRY_VERIFY(!screen->isSaving());
        QCOMPARE(screen->ctaLabel(), u"Turn on"_s);
        shot(u"off"_s);
        // Reads the flag back from the backend to prove the save reached it, not just the screen.
        QCOMPARE(QCoro::waitFor(backend::Brain::instance().getThreatProtectionEnabled()), false);
        tap();
        QTRY_VERIFY(!screen->isSaving());
        QCOMPARE(screen->enabled(), std::optional<bool>(true));
        QCOMPARE(QCoro::waitFor(backend::Brain::instance().getThreatProtectionEnabled()), true);
    }

    void tapBeforeTheLoadAndStaleLoad()
    {
        // The load is slow; a tap before it answers turns protection off (unknown counts as on),
        // and the late answer does not put it back.
        QVERIFY(app.backend().setFault(kProfiles, 0, {}, u"application/json"_s, 1200));
        open();
        QCOMPARE(screen->enabled(), std::nullopt);
        QCOMPARE(screen->ctaLabel(), u"Turn off"_s);
        tap();
        QCOMPARE(screen->enabled(), std::optional<bool>(false));
        QTRY_VERIFY(!screen->isSaving());
        QTest::qWait(1500);
        // 1500 ms is longer than the 1200 passed to setFault, so the late load has answered by now
        // and has not overwritten the tap.
        QCOMPARE(screen->enabled(), std::optional<bool>(false));
        QCOMPARE(QCoro::waitFor(backend::Brain::instance().getThreatProtectionEnabled()), false);
    }

    void secondTapWhileSaving()
    {
        open();
        QTRY_COMPARE(screen->enabled(), std::optional<bool>(true));
        QVERIFY(app.backend().setFault(kProfiles, 0, {}, u"application/json"_s, 800));
        tap();
        tap();
        // Two more clicks and a double click land while the first save is still pending; the flag
        // still ends off, so none of them toggled it back.
        QTest::mouseDClick(screen->primaryCta(), Qt::LeftButton);
        QVERIFY(screen->isSaving());
        // The longer timeout covers the 800 given to the fault plus the save.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isSaving(), 10000);
        QCOMPARE(screen->enabled(), std::optional<bool>(false));
        QCOMPARE(QCoro::waitFor(backend::Brain::instance().getThreatProtectionEnabled()), false);
    }

    void failedSave()
    {
        open();
        QTRY_COMPARE(screen->enabled(), std::optional<bool>(true));
        QVERIFY(app.backend().setFault(kProfiles, 500, R"({"message": "database is down"})"));
        tap();
        QTRY_VERIFY(!screen->isSaving());
        // A failed save puts the previous value back, and the notice reports the failure.
        QCOMPARE(screen->enabled(), std::optional<bool>(true));
        ui::OrvoNotice *notice = ui::OrvoNotice::current(screen);
        QVERIFY(notice);
        QVERIFY2(notice->text().startsWith(u"Could not save: "_s), qPrintable(notice->text()));
        QCOMPARE(notice->kind(), ui::OrvoNotice::Kind::failure);
        shot(u"save_failed"_s);
    }

    void closedBeforeTheFailure()
    {
        auto host = std::make_unique<ui::OrvoNavigator>();
        host->setRoot(new QWidget);
        host->resize(600, 900);
        host->show();
        auto *pushed = new ThreatProtectionScreen(false);
        // A pushed screen rather than the root, so its back button can remove it while its save is
        // still pending.
        host->push(pushed);
        QPointer<ThreatProtectionScreen> guard(pushed);
        QTRY_COMPARE(pushed->enabled(), std::optional<bool>(true));
        QVERIFY(app.backend().setFault(kProfiles, 500, R"({"message": "down"})", u"application/json"_s, 600));
        QTest::mouseClick(pushed->primaryCta(), Qt::LeftButton);
        QVERIFY(pushed->backButton());
        QTest::mouseClick(pushed->backButton(), Qt::LeftButton);
        // Waits until the back click has deleted the screen.
        QTRY_VERIFY(!guard);
        // Longer than the 600 given to the failing fault, so the failure has arrived after the
        // screen was gone and must not have raised a notice.
        QTest::qWait(1200);
        QVERIFY(!ui::OrvoNotice::current(host.get()));
    }

    void glowPausedWhileHidden()
    {
        open();
        QCOMPARE(screen->glowAnimation()->state(), QAbstractAnimation::Running);
        auto *page = new QWidget;
        // Covering the screen with another page hides it, which pauses the glow; popping shows it
        // again and resumes.
        navigator->push(page);
        QVERIFY(!screen->isVisible());
        QCOMPARE(screen->glowAnimation()->state(), QAbstractAnimation::Paused);
        navigator->pop();
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->glowAnimation()->state(), QAbstractAnimation::Running);
    }

    void shownAgainReloads()
    {
        open();
        QTRY_COMPARE(screen->enabled(), std::optional<bool>(true));
        navigator->push(new QWidget);
        // Changed elsewhere while hidden.
        QCoro::waitFor(setFlag(false));
        navigator->pop();
        QTRY_COMPARE(screen->enabled(), std::optional<bool>(false));
        QCOMPARE(screen->statusLabel()->text(), u"Off"_s);
    }

    void toolCardsOpenTheTools()
    {
        open(false);
        QVERIFY(screen->backButton());
        shot(u"pushed"_s);
        QTest::mouseClick(screen->scannerCard(), Qt::LeftButton);
        // Card clicks open the tool asynchronously, so the test polls the top of the stack.
        QTRY_VERIFY(qobject_cast<ScannerScreen *>(navigator->top()));
        navigator->pop();
        // A push resumes through the event loop; two pops in one go reach it twice.
        QCoreApplication::processEvents();
        QTest::mouseClick(screen->deviceScanCard(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DeviceScanScreen *>(navigator->top()));
        auto *deviceScan = qobject_cast<DeviceScanScreen *>(navigator->top());
        QVERIFY(deviceScan->backButton());
        QTest::mouseClick(deviceScan->backButton(), Qt::LeftButton);
        // The device scan's back button returns straight to the hub.
        QCOMPARE(navigator->top(), screen.data());
    }

    void cleanupTestCase()
    {
        // Widgets go before the app fixture stops the backend they talk to.
        navigator.reset();
        app.stop();
    }
};

QTEST_MAIN(ThreatProtectionScreenTest)
#include "threat_protection_screen_test.moc"
