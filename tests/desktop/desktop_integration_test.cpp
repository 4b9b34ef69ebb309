// The tray and the window on the desktop, with a real home screen controller against the stand-in
// backend and a scripted host on the tunnel channel: the tray menu through its actions, closing to
// the tray, quitting while connected, start in the tray, a later launch's link, and which tunnel
// events turn into notifications.

#include "app/desktop/orvo_tray.h"
#include "app/shell/desktop_integration.h"
#include "app/threat/device_scan_service.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_dialog.h"
#include "dashboard/support/home_harness.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QSignalSpy>

using namespace orvo;
using namespace orvo::vpn::test;
using namespace dashboard_test;
using desktop::DesktopNotifier;
using desktop::OrvoTray;
using shell::DesktopIntegration;
using vpn::TunnelStage;

// Drives a DesktopIntegration built over a plain window and a real ConnectionController, with the
// tunnel host scripted through the harness's host, and checks tray actions, close and quit
// handling, start in the tray, a later launch's message and which events raise notifications. Each
// test calls open(), which builds the controller first, then the window and the integration, and
// records every delivered notification's title in notified and every quit request in quits.
// cleanup() destroys the integration before the window and controller it was given, then drops the
// harness services. init() also clears the persisted still-running flag, so every close test
// starts as if nothing had been shown yet.
class DesktopIntegrationTest : public HomeHarness
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<dashboard::ConnectionController> controller;
    std::unique_ptr<DesktopIntegration> desktop;
    // Titles of the notifications the integration's notifier delivered, in order; tests compare
    // the whole list to prove which events notified and which did not.
    QStringList notified;
    // Counts calls to the quitApplication hook instead of ending the process, so a test can see
    // whether a quit was chosen and how often.
    int quits = 0;

    // The controller hook is a lambda reading the member, so it returns whatever controller
    // currently holds rather than a pointer fixed at construction. With startInTray the wait for
    // exposure is skipped, because the window may be hidden again before it is ever exposed.
    void open(bool startInTray = false, bool trayAvailable = true)
    {
        // Set before start() so the controller's first poll of the host already sees a
        // disconnected tunnel.
        host->setDefault("stage", Reply::text("disconnected"));
        controller = std::make_unique<dashboard::ConnectionController>(services());
        controller->start();
        settle();
        window = std::make_unique<QWidget>();
        window->resize(480, 640);
        shell::DesktopServices desktopServices;
        desktopServices.vpn = vpn.get();
        desktopServices.controller = [this] { return controller.get(); };
        desktopServices.quitApplication = [this] { ++quits; };
        desktopServices.trayAvailable = trayAvailable;
        desktopServices.startInTray = startInTray;
        desktopServices.deviceScans = &threat::DeviceScanService::instance();
        desktop = std::make_unique<DesktopIntegration>(window.get(), desktopServices);
        // Connected right after construction and before show(), so a notification raised while the
        // window first appears is still recorded.
        connect(&desktop->notifier(), &DesktopNotifier::delivered, this,
                [this](const QString &title, const QString &, DesktopNotifier::Route) { notified.append(title); });
        window->show();
        window->activateWindow();
        if (!startInTray) QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }

    OrvoTray &tray() { return desktop->tray(); }

    // Connects through the tray: waits for exactly one connect request, then switches the host's
    // stage reply to connected and advances 1000 ms so the next poll reports it, and returns only
    // once the tray's own state says connected.
    void connectFromTray()
    {
        QVERIFY(tray().toggleAction()->isEnabled());
        tray().toggleAction()->trigger();
        QTRY_COMPARE(host->count("connect"), 1);
        settle();
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        QTRY_COMPARE(tray().state().stage, TunnelStage::connected);
    }

    // Found by object name; null when no quit dialog is open, which tests use both to wait for one
    // and to prove none appeared.
    ui::OrvoDialog *quitDialog() { return window->findChild<ui::OrvoDialog *>(QStringLiteral("quitDialog")); }

private slots:
    void initTestCase() { startApp(); }
    void cleanupTestCase() { app.stop(); }

    void init()
    {
        freshServices();
        notified.clear();
        quits = 0;
        // Removing the key lets the once-only still-running notification fire again in this test,
        // whatever an earlier test did.
        QSettings().remove(QString::fromLatin1(DesktopIntegration::kStillRunningShownKey));
    }

    void cleanup()
    {
        // The integration goes first because it was handed the window and reads the controller
        // through the hook.
        desktop.reset();
        window.reset();
        controller.reset();
        dropServices();
    }

    // The idle menu names the default location and hides the time entry; after connecting, the
    // status, toggle text and icon change, and the time entry shows only once time has passed.
    void menuConnectsShowsTimeAndDisconnects()
    {
        open();
        QCOMPARE(tray().statusAction()->text(), QStringLiteral("Not connected"));
        QCOMPARE(tray().toggleAction()->text(), QStringLiteral("Connect to United Kingdom"));
        QVERIFY(!tray().timeAction()->isVisible());
        // The icon's cache key stands in for its pixels, so the connected icon can be shown to
        // differ without comparing images.
        const qint64 idleIcon = tray().icon()->icon().cacheKey();

        connectFromTray();
        QCOMPARE(tray().statusAction()->text(), QStringLiteral("Connected to United Kingdom"));
        QCOMPARE(tray().toggleAction()->text(), OrvoTray::kDisconnect);
        QVERIFY(tray().icon()->icon().cacheKey() != idleIcon);
        // 65 000 ms is 1 minute 5 seconds, expected below as "01:05", minutes and seconds.
        advance(65'000);
        QTRY_VERIFY(tray().timeAction()->isVisible());
        QCOMPARE(tray().timeAction()->text(), QStringLiteral("Connected for 01:05"));
        // What a user meets when they open the menu.
        tray().menu()->popup(QPoint(40, 40));
        QVERIFY(QTest::qWaitForWindowExposed(tray().menu()));
        QVERIFY(!shell::AppFixture::screenshot(tray().menu(), QStringLiteral("tray_menu_connected")).isEmpty());
        tray().menu()->hide();
        // The user did it in the tray, not in the window: nothing to tell.
        QVERIFY(notified.isEmpty());

        tray().toggleAction()->trigger();
        QTRY_COMPARE(host->count("disconnect"), 1);
        settle();
        QTRY_COMPARE(tray().state().stage, TunnelStage::disconnected);
        QCOMPARE(tray().toggleAction()->text(), QStringLiteral("Connect to United Kingdom"));
        QVERIFY(notified.isEmpty());
    }

    // A held connect reply keeps the request open: the toggle is disabled while it waits and a
    // second trigger sends no second connect. Releasing the held call at the end lets it finish
    // before cleanup.
    void busyConnectCannotBeAskedTwice()
    {
        open();
        host->script("connect", Reply::hold());
        tray().toggleAction()->trigger();
        QTRY_COMPARE(host->heldCount(), size_t(1));
        QTRY_VERIFY(!tray().toggleAction()->isEnabled());
        tray().toggleAction()->trigger();
        settle();
        QCOMPARE(host->count("connect"), 1);
        host->release(Reply::ok());
        settle();
    }

    // Rebuilds the integration with a controller hook that returns null: the toggle then reads
    // kSignInToConnect and is disabled, while Open still brings up the hidden window.
    void signedOutOffersSignInAndOpensTheWindow()
    {
        open();
        // Destroyed first so two integrations never exist over the same window at once.
        desktop.reset();
        window->hide();
        shell::DesktopServices signedOut;
        signedOut.vpn = vpn.get();
        signedOut.controller = [] { return nullptr; };
        signedOut.quitApplication = [this] { ++quits; };
        signedOut.trayAvailable = true;
        desktop = std::make_unique<DesktopIntegration>(window.get(), signedOut);
        QCOMPARE(tray().toggleAction()->text(), OrvoTray::kSignInToConnect);
        QVERIFY(!tray().toggleAction()->isEnabled());
        tray().openAction()->trigger();
        QTRY_VERIFY(window->isVisible());
    }

    // With a tray, closing while connected is refused and only hides the window, without quitting
    // or disconnecting; the still-running notification comes only on the first such close.
    void closeWhileConnectedKeepsRunningInTheTray()
    {
        open();
        connectFromTray();
        // close() returns false when the close event was ignored.
        QVERIFY(!window->close());
        QVERIFY(!window->isVisible());
        QCOMPARE(quits, 0);
        QCOMPARE(notified, QStringList{DesktopIntegration::kStillRunningTitle});
        // Said once, not at every close.
        tray().openAction()->trigger();
        QTRY_VERIFY(window->isVisible());
        QVERIFY(!window->close());
        QCOMPARE(notified.size(), 1);
        QCOMPARE(host->count("disconnect"), 0);
    }

    // Disconnected with a tray: close() is accepted and no disconnect request is sent.
    void closeWhileDisconnectedCloses()
    {
        open();
        QVERIFY(window->close());
        QCOMPARE(host->count("disconnect"), 0);
    }

    // Without a tray there is nowhere to hide, so closing while connected keeps the window visible
    // and asks; done() dismisses the dialog without a choice, and nothing quits.
    void closeWithoutATrayWhileConnectedAsks()
    {
        open(false, false);
        connectFromTray();
        QVERIFY(!window->close());
        QTRY_VERIFY(quitDialog());
        QVERIFY(window->isVisible());
        quitDialog()->done();
        settle();
        QCOMPARE(quits, 0);
    }

    // Each quit dialog button with the quits and disconnect requests it must lead to: cancel gives
    // neither, stay connected quits only, disconnect quits and disconnects.
    void quitWhileConnectedAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expectedQuits");
        QTest::addColumn<int>("expectedDisconnects");
        QTest::newRow("cancel") << QStringLiteral("cancelButton") << 0 << 0;
        QTest::newRow("stay connected") << QStringLiteral("stayConnectedButton") << 1 << 0;
        QTest::newRow("disconnect") << QStringLiteral("disconnectButton") << 1 << 1;
    }

    // Quit from the tray while connected and hidden: the dialog comes up in the shown window, a
    // second Quit adds no dialog, then the row's button is clicked and its effects counted.
    void quitWhileConnectedAsks()
    {
        QFETCH(QString, button);
        QFETCH(int, expectedQuits);
        QFETCH(int, expectedDisconnects);
        open();
        connectFromTray();
        window->hide();
        tray().quitAction()->trigger();
        QTRY_VERIFY(quitDialog());
        // The question is asked in the window, which comes up for it.
        QVERIFY(window->isVisible());
        QCOMPARE(quitDialog()->title(), DesktopIntegration::kQuitTitle);
        // A second Quit while it is open asks nothing more.
        tray().quitAction()->trigger();
        settle();
        // Counting every OrvoDialog child of the window proves the second Quit opened nothing.
        QCOMPARE(window->findChildren<ui::OrvoDialog *>().size(), 1);
        if (button == QStringLiteral("disconnectButton"))
            QVERIFY(!shell::AppFixture::screenshot(window.get(), QStringLiteral("quit_while_connected")).isEmpty());
        auto *choice = quitDialog()->findChild<ui::OrvoButton *>(button);
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        QTRY_COMPARE(quits, expectedQuits);
        settle();
        // Waited rather than compared at once, so a disconnect request sent after the quit is
        // still counted.
        QTRY_COMPARE(host->count("disconnect"), expectedDisconnects);
    }

    // Disconnected, Quit calls the quit hook at once: quits is 1 directly after trigger(), with no
    // event processing and no dialog.
    void quitWhileDisconnectedQuitsAtOnce()
    {
        open();
        tray().quitAction()->trigger();
        QCOMPARE(quits, 1);
        QVERIFY(!quitDialog());
    }

    // Start in the tray hides the window after open() has shown it; Open brings it back, and the
    // extra settle shows nothing hides it a second time.
    void startInTrayHidesTheWindowOnceShown()
    {
        open(true);
        QTRY_VERIFY(!window->isVisible());
        tray().openAction()->trigger();
        QTRY_VERIFY(window->isVisible());
        settle();
        QVERIFY(window->isVisible());
    }

    // Without a tray, startInTray has no effect and the window stays visible.
    void startInTrayWithoutATrayShowsTheWindow()
    {
        open(true, false);
        settle();
        QVERIFY(window->isVisible());
    }

    // Messages a later launch can hand over, with the link expected on linkReceived; an empty
    // expected link means no signal at all. An empty message, another scheme, and control
    // characters with a flag must yield none.
    void laterLaunchBringsTheWindowAndItsLink_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("link");
        QTest::newRow("scan link") << QStringLiteral("raradad://scan?url=https%3A%2F%2Fexample.com")
                                   << QStringLiteral("raradad://scan?url=https%3A%2F%2Fexample.com");
        QTest::newRow("no link") << QString() << QString();
        QTest::newRow("other scheme") << QStringLiteral("https://example.com") << QString();
        QTest::newRow("junk") << QStringLiteral("\x01\x02 --tray") << QString();
    }

    // Calls _handOver directly with the window hidden: the window must come up in every row, and
    // linkReceived must fire once only where a link is expected.
    void laterLaunchBringsTheWindowAndItsLink()
    {
        QFETCH(QString, message);
        QFETCH(QString, link);
        open();
        window->hide();
        // Spy attached before the hand-over so a signal emitted inside it is caught.
        QSignalSpy links(&platform::Platform::instance(), &platform::Platform::linkReceived);
        desktop->_handOver(message);
        QVERIFY(window->isVisible());
        if (link.isEmpty()) {
            QCOMPARE(links.size(), 0);
        } else {
            QCOMPARE(links.size(), 1);
            // Compared fully encoded so the escaped query of the link must arrive unchanged.
            QCOMPARE(links.at(0).at(0).toUrl().toString(QUrl::FullyEncoded), link);
        }
    }

    // With the window hidden, a drop nobody asked for and the later recovery each notify, while a
    // disconnect asked from the tray adds nothing, leaving exactly two titles.
    void tunnelEventsNotifyOnlyWhenUnseen()
    {
        open();
        connectFromTray();
        window->hide();
        // The service goes down by itself: no disconnect was asked for.
        host->setDefault("stage", Reply::text("disconnected"));
        advance(1000);
        QTRY_COMPARE(notified, QStringList{DesktopIntegration::kDroppedTitle});
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        QTRY_COMPARE(notified, (QStringList{DesktopIntegration::kDroppedTitle, DesktopIntegration::kReconnectedTitle}));
        // A disconnect the user asked for is no news.
        tray().toggleAction()->trigger();
        QTRY_COMPARE(host->count("disconnect"), 1);
        settle();
        QTRY_COMPARE(tray().state().stage, TunnelStage::disconnected);
        QCOMPARE(notified.size(), 2);
    }

    // A failed connect with the window in front notifies nothing; the same failure with the window
    // hidden raises kConnectFailedTitle.
    void connectFailureNotifiesOnlyWhenUnseen()
    {
        open();
        host->script("connect", Reply::error("start_failed", "the service did not start"));
        tray().toggleAction()->trigger();
        QTRY_COMPARE(host->count("connect"), 1);
        settle();
        // The window is in front: its own notice says it.
        QVERIFY(notified.isEmpty());

        window->hide();
        // Scripted again before the second attempt so it fails the same way.
        host->script("connect", Reply::error("start_failed", "the service did not start"));
        tray().toggleAction()->trigger();
        QTRY_COMPARE(host->count("connect"), 2);
        QTRY_COMPARE(notified, QStringList{DesktopIntegration::kConnectFailedTitle});
    }

    // malwareFound is emitted directly on the shared scan service: nothing is notified while the
    // window is visible, and kMalwareTitle once it is hidden.
    void malwareFoundByAScanNotifiesOnlyWhenUnseen()
    {
        open();
        threat::DeviceScanService &scans = threat::DeviceScanService::instance();
        // The screen in front shows the result itself.
        emit scans.malwareFound(2);
        QVERIFY(notified.isEmpty());
        window->hide();
        emit scans.malwareFound(1);
        QTRY_COMPARE(notified, QStringList{DesktopIntegration::kMalwareTitle});
    }
};

QTEST_MAIN(DesktopIntegrationTest)
#include "desktop_integration_test.moc"
