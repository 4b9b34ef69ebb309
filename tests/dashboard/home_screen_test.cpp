// The home screen driven as a person would, in both layouts, against the stand-in backend and a
// scripted host on the tunnel channel; screenshots of every stage go to build/test/artifacts.

#include "app/account/settings_screen.h"
#include "app/dashboard/bottom_button.h"
#include "app/dashboard/connect_button.h"
#include "app/dashboard/nudge_row.h"
#include "app/dashboard/product_row.h"
#include "app/dashboard/search_bar.h"
#include "app/dashboard/elided_label.h"
#include "app/dashboard/home_narrow_layout.h"
#include "app/dashboard/home_screen.h"
#include "app/dashboard/home_wide_layout.h"
#include "app/dashboard/icon_with_dot.h"
#include "app/dashboard/location_card.h"
#include "app/dashboard/nav_tab.h"
#include "app/dashboard/orvo_badge.h"
#include "app/dashboard/orvo_bottom_nav.h"
#include "app/dashboard/orvo_side_rail.h"
#include "app/dashboard/orvo_world_map.h"
#include "app/dashboard/products_screen.h"
#include "app/dashboard/rail_button.h"
#include "app/dashboard/score_card.h"
#include "app/dashboard/server_row.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_switch.h"
#include "app/ui/orvo_tab_pages.h"
#include "app/update/orvo_update_banner.h"
#include "app/update/orvo_update_gate.h"
#include "app/vpn/locations_screen.h"
#include "dashboard/support/home_harness.h"

#include <QAccessible>
#include <QLabel>

using namespace orvo;
using namespace orvo::vpn::test;
using dashboard::ConnectButton;
using dashboard::HomeScreen;
using vpn::TunnelStage;
using namespace dashboard_test;

// Test class that drives a real HomeScreen inside an OrvoNavigator with clicks and resizes. It
// checks labels, layouts and how many calls the scripted host received. Tunnel stages reach the
// screen only through the host's "stage" reply and virtual time moved by advance(), so each test
// sets that reply first and then advances the clock to make the screen see it.
class HomeScreenTest : public HomeHarness
{
    Q_OBJECT
private:
    // The navigator owns the window for one test; cleanup resets it. home is a raw pointer into
    // that window and is only usable while window is alive.
    std::unique_ptr<ui::OrvoNavigator> window;
    HomeScreen *home = nullptr;

    // Builds a fresh navigator with a HomeScreen at the given width and a fixed height of 760. It
    // returns only after the window is exposed, the VPN service reports initialized and pending
    // events are settled. The width picks the layout: 919 gives narrow and 920 gives wide.
    void open(int width, const char *firstStage = "disconnected")
    {
        // Set before the HomeScreen exists, so the screen's first stage query already gets
        // firstStage, for example "connected" in mandatoryGateKeepsDisconnect.
        host->setDefault("stage", Reply::text(firstStage));
        window = std::make_unique<ui::OrvoNavigator>();
        home = new HomeScreen(services());
        window->setRoot(home);
        window->resize(width, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(vpn->initialized());
        settle();
    }

    // Screenshot helper. A failed capture fails the test, because an empty result from
    // AppFixture::screenshot trips the QVERIFY.
    void shot(const QString &name)
    {
        settle();
        QTest::qWait(700); // the ring and the switch finish easing
        QVERIFY(!shell::AppFixture::screenshot(window.get(), name).isEmpty());
    }

    // The two layouts expose their connect buttons under different accessors. wideButton() is only
    // valid once the wide layout has been built.
    ConnectButton *narrowButton() { return home->narrowLayout()->connectButton(); }
    ConnectButton *wideButton() { return home->wideLayout()->primaryConnectButton(); }

    // Clicks connect and waits for exactly one more "connect" call than before, so it also works
    // after earlier connects. It then switches the host's stage reply to "connected" and advances
    // 1000 ms so that a poll picks it up before the stage is checked.
    void bringUp(ConnectButton *button)
    {
        const int before = host->count("connect");
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(host->count("connect"), before + 1);
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        QCOMPARE(home->controller().stage(), TunnelStage::connected);
    }

private slots:
    // The app starts once for the whole test case. Services are rebuilt before every test
    // function, so host counts and recents start from zero.
    void initTestCase() { startApp(); }
    void cleanupTestCase() { app.stop(); }
    void init() { freshServices(); }

    // Order matters here. The window, and with it the HomeScreen built from services(), goes
    // first. settle() lets queued events run. Only then are the services dropped.
    void cleanup()
    {
        window.reset();
        settle();
        dropServices();
    }

    // _isWide splits at 920: 919.9 is narrow and 920 is wide. The second half holds a connect at
    // the host while the window crosses that line both ways, and checks that the busy state
    // carries over.
    void widthChoosesTheLayout()
    {
        QVERIFY(!HomeScreen::_isWide(919.9));
        QVERIFY(HomeScreen::_isWide(920));
        open(919);
        QCOMPARE(home->shownLayout(), HomeScreen::Layout::narrow);
        // The wide layout is created lazily, so at 919 px it does not exist yet.
        QVERIFY(!home->wideLayout()); // built only when needed
        // A connect under way keeps going across the switch, and the narrow layout is kept.
        host->script("connect", Reply::hold());
        // With "connect" scripted to hold, this request stays parked at the host until release(),
        // which keeps the screen in its connecting state.
        QTest::mouseClick(narrowButton(), Qt::LeftButton);
        QTRY_COMPARE(host->heldCount(), size_t(1));
        // Kept so that identity can be compared after going wide and back.
        dashboard::HomeNarrowLayout *narrow = home->narrowLayout();
        window->resize(920, 760);
        QTRY_COMPARE(home->shownLayout(), HomeScreen::Layout::wide);
        // The wide layout is built while a connect is in progress, so it must start in the busy
        // look with the connecting texts rather than the idle ones.
        QCOMPARE(wideButton()->look(), ConnectButton::Look::busy);
        QCOMPARE(wideButton()->label(), u"Working\u2026"_qs);
        QCOMPARE(home->wideLayout()->pillLabel()->text(), u"Connecting\u2026"_qs);
        QCOMPARE(home->wideLayout()->heroSubtitle()->fullText(), u"Connecting to United Kingdom\u2026"_qs);
        window->resize(700, 760);
        QTRY_COMPARE(home->shownLayout(), HomeScreen::Layout::narrow);
        // Going back to narrow reuses the same layout object instead of rebuilding it.
        QCOMPARE(home->narrowLayout(), narrow);
        host->release(Reply::ok());
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        // The connected timer starts at zero when the connected stage is seen, so right after the
        // poll it reads 00:00.
        QCOMPARE(narrow->statusLabel()->text(), u"Protected \u00b7 00:00"_qs);
        // Still one connect: neither resize sent the request again.
        QCOMPARE(host->count("connect"), 1);
    }

    void narrowStages()
    {
        open(760);
        dashboard::HomeNarrowLayout *narrow = home->narrowLayout();
        QCOMPARE(narrow->countryLabel()->fullText(), u"United Kingdom"_qs);
        QCOMPARE(narrow->countryLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(narrow->statusLabel()->text(), u"Not secured"_qs);
        QCOMPARE(narrowButton()->label(), u"Secure my connection"_qs);
        QCOMPARE(narrow->searchBar()->hint(), u"Search all locations"_qs);
        // The map is dimmer in narrow mode (0.14) than in wide mode (0.10 disconnected, 0.16
        // connected).
        QCOMPARE(narrow->worldMap()->intensity(), 0.14);
        QCOMPARE(narrow->worldMap()->highlightCode(), u"GB"_qs);
        // No recents: the first three locations, under "Quick connect".
        QCOMPARE(narrow->recentsHeading()->text(), u"Quick connect"_qs);
        // The three default cards are the first locations in order. The third has the code "USE",
        // and the first one is selected.
        QCOMPARE(narrow->locationCards().size(), 3);
        QCOMPARE(narrow->locationCards()[2]->country().code, u"USE"_qs);
        QVERIFY(narrow->locationCards()[0]->selected());
        // Right after opening, before the threat flag is known, the score counts it as on.
        shot(u"home_narrow_disconnected"_qs);

        host->script("connect", Reply::hold());
        QTest::mouseClick(narrowButton(), Qt::LeftButton);
        QTRY_COMPARE(host->heldCount(), size_t(1));
        QCOMPARE(narrow->statusLabel()->text(), u"Connecting\u2026"_qs);
        QCOMPARE(narrowButton()->look(), ConnectButton::Look::busy);
        // The button cannot be clicked again while the request is held.
        QVERIFY(!narrowButton()->isEnabled());
        shot(u"home_narrow_connecting"_qs);
        host->release(Reply::ok());
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        // The timer starts on the connected poll, so 65 000 ms later it shows 65 s as mm:ss, which
        // is 01:05.
        advance(65'000);
        QCOMPARE(narrow->statusLabel()->text(), u"Protected \u00b7 01:05"_qs);
        QCOMPARE(narrowButton()->label(), u"Disconnect"_qs);
        // Once connected, the connected country has been recorded, so the heading changes to
        // "Recents" with a single card.
        QCOMPARE(narrow->recentsHeading()->text(), u"Recents"_qs);
        QCOMPARE(narrow->locationCards().size(), 1);
        shot(u"home_narrow_connected"_qs);

        // Disconnecting says so.
        host->script("disconnect", Reply::hold());
        QTest::mouseClick(narrowButton(), Qt::LeftButton);
        QTRY_COMPARE(host->heldCount(), size_t(1));
        QCOMPARE(narrow->statusLabel()->text(), u"Disconnecting\u2026"_qs);
        host->release(Reply::ok());
        // The stage reply is still "connected" here, yet after settle() alone, with no virtual
        // time advanced, the label already reads "Not secured".
        settle();
        QCOMPARE(narrow->statusLabel()->text(), u"Not secured"_qs);

        // A failure shows its notice at the bottom, in the error style.
        home->controller().selectCountry(vpn::countryByCode(u"SG"_qs));
        QTest::mouseClick(narrowButton(), Qt::LeftButton);
        QTRY_VERIFY(ui::OrvoNotice::current(home));
        QCOMPARE(ui::OrvoNotice::current(home)->text(), u"That country isn't available right now."_qs);
        QCOMPARE(ui::OrvoNotice::current(home)->kind(), ui::OrvoNotice::Kind::failure);
        shot(u"home_narrow_failure"_qs);
    }

    // Covers the recents cards, the bottom tabs and the location picker in the narrow layout. None
    // of these choices may start a connection.
    void recentsCardsSwitchAndTabs()
    {
        // Pushed in the order DE then NL. The check below shows the most recent push (NL) first,
        // with its subtitle "Amsterdam".
        QCoro::waitFor(recents->push(u"DE"_qs));
        QCoro::waitFor(recents->push(u"NL"_qs));
        open(760);
        dashboard::HomeNarrowLayout *narrow = home->narrowLayout();
        QTRY_COMPARE(narrow->locationCards().size(), 2);
        QCOMPARE(narrow->locationCards()[0]->country().code, u"NL"_qs);
        QCOMPARE(narrow->locationCards()[0]->subtitleText(), u"Amsterdam"_qs);
        // Clicking the second card (DE) selects it and moves it to the front. It does not connect,
        // as the zero connect count confirms.
        QTest::mouseClick(narrow->locationCards()[1], Qt::LeftButton);
        QTRY_COMPARE(home->controller().selectedCountry().code, u"DE"_qs);
        QTRY_COMPARE(narrow->locationCards()[0]->country().code, u"DE"_qs);
        QVERIFY(narrow->locationCards()[0]->selected());
        QCOMPARE(narrow->countryLabel()->fullText(), u"Germany"_qs);
        QCOMPARE(host->count("connect"), 0);

        // The tabs: Threat's dot is green while the flag is on or unknown.
        dashboard::OrvoBottomNav *nav = narrow->bottomNav();
        QCOMPARE(nav->count(), 4);
        QCOMPARE(nav->tab(1)->item().label, u"Threat"_qs);
        // QTRY because threatOn() may only settle once the backend flag arrives. The dot is
        // present exactly when threatOn() is true.
        QTRY_COMPARE(nav->tab(1)->icon()->dot().has_value(), home->controller().threatOn());
        // Clicking a tab updates both the screen's tabIndex and the page stack.
        QTest::mouseClick(nav->tab(2), Qt::LeftButton);
        QCOMPARE(home->tabIndex(), 2);
        QCOMPARE(narrow->tabPages()->currentIndex(), 2);
        QTest::mouseClick(nav->tab(0), Qt::LeftButton);
        QCOMPARE(narrow->tabPages()->currentIndex(), 0);

        // "All locations" opens the picker; its choice switches.
        QTest::mouseClick(narrow->findChild<QAbstractButton *>(u"allLocations"_qs), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<vpn::LocationsScreen *>(window->top()));
        // Popping with a country in a QVariant stands for the picker's result, and the screen
        // adopts it as the selection.
        window->pop(QVariant::fromValue(vpn::countryByCode(u"FR"_qs)));
        QTRY_COMPARE(home->controller().selectedCountry().code, u"FR"_qs);
        QTRY_COMPARE(narrow->locationCards()[0]->country().code, u"FR"_qs);
    }

    // Waits until the threat flag is known so that the nudge rows match the final score. Rows
    // follow the order dwm, threat, vpn, so when the VPN is off the last row is "Connect VPN", and
    // clicking it issues a connect.
    void scoreNudgeConnects()
    {
        open(760);
        dashboard::ScoreCard *score = home->narrowLayout()->scoreCard();
        QTRY_VERIFY(home->controller().threatEnabled().has_value());
        const auto rows = score->nudgeRows();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.last()->accessibleName(), u"Connect VPN"_qs);
        QTest::mouseClick(rows.last(), Qt::LeftButton);
        QTRY_COMPARE(host->count("connect"), 1);
    }

    void wideStages()
    {
        open(1280);
        dashboard::HomeWideLayout *wide = home->wideLayout();
        QCOMPARE(home->shownLayout(), HomeScreen::Layout::wide);
        QCOMPARE(wide->pillLabel()->text(), u"Unprotected"_qs);
        QCOMPARE(wide->heroTitle()->text(), u"Connect to VPN"_qs);
        QCOMPARE(wide->heroSubtitle()->fullText(), u"We'll find the best server for you"_qs);
        QCOMPARE(wideButton()->label(), u"Secure my connection"_qs);
        QCOMPARE(wide->worldMap()->intensity(), 0.10);
        QCOMPARE(wide->worldMap()->highlightCode(), u"GB"_qs);
        // There is one row per available country plus one per coming-soon country. Coming-soon
        // rows come last, read "Soon" and are disabled.
        QCOMPARE(wide->serverRows().size(), vpn::availableCountries().size() + vpn::comingSoonCountries().size());
        QCOMPARE(wide->serverRows().last()->subtitleText(), u"Soon"_qs);
        QVERIFY(!wide->serverRows().last()->isEnabled());
        // No update manifest was written in this test, so no banner is shown.
        QVERIFY(!wide->banner());
        shot(u"home_wide_disconnected"_qs);

        host->script("connect", Reply::hold());
        QTest::mouseClick(wideButton(), Qt::LeftButton);
        QTRY_COMPARE(host->heldCount(), size_t(1));
        QCOMPARE(wide->heroTitle()->text(), u"Connecting\u2026"_qs);
        shot(u"home_wide_connecting"_qs);
        host->release(Reply::ok());
        host->setDefault("stage", Reply::text("connected"));
        advance(1000);
        // 3 723 000 ms is 3723 s, which is 1 h 2 min 3 s. The wide layout formats it as h:mm:ss,
        // giving "1:02:03", while narrow uses mm:ss.
        advance(3723'000);
        QCOMPARE(wide->heroTitle()->text(), u"You're protected"_qs);
        QCOMPARE(wide->heroSubtitle()->fullText(), u"Protected \u00b7 United Kingdom \u00b7 1:02:03"_qs);
        QCOMPARE(wide->pillLabel()->text(), u"Protected \u00b7 United Kingdom"_qs);
        QCOMPARE(wide->worldMap()->intensity(), 0.16);
        QCOMPARE(wideButton()->label(), u"Disconnect"_qs);

        // A server row only selects: no reconnect, and the pill keeps the connected location.
        dashboard::ServerRow *germany = wide->serverRows()[1];
        QTest::mouseClick(germany, Qt::LeftButton);
        QCOMPARE(home->controller().selectedCountry().code, u"DE"_qs);
        QVERIFY(germany->selected());
        QVERIFY(!wide->serverRows()[0]->selected());
        // The pill and the map highlight follow the connected location (GB), not the newly
        // selected one.
        QCOMPARE(wide->pillLabel()->text(), u"Protected \u00b7 United Kingdom"_qs);
        QCOMPARE(wide->worldMap()->highlightCode(), u"GB"_qs);
        QCOMPARE(host->count("disconnect"), 0);
        QCOMPARE(host->count("connect"), 1);
        // Recents still start with GB, because selecting a row records nothing until a connect
        // happens.
        QCOMPARE(home->controller().recents().value(0).code, u"GB"_qs);
        shot(u"home_wide_connected"_qs);

        // An error reply carries a code and a message. The notice must begin with the "Could not
        // disconnect: " prefix.
        host->script("disconnect", Reply::error("stop_failed", "The service did not stop"));
        QTest::mouseClick(wideButton(), Qt::LeftButton);
        QTRY_VERIFY(ui::OrvoNotice::current(home));
        QVERIFY(ui::OrvoNotice::current(home)->text().startsWith(u"Could not disconnect: "_qs));
        shot(u"home_wide_failure"_qs);
    }

    // The tunnel going down on its own says so, as an alert, and offers to connect again.
    void aDroppedTunnelShowsItsNotice()
    {
        open(1280);
        bringUp(wideButton());
        // The host switches to "disconnected" with no user action. The 1000 ms advance lets the
        // next poll see it as a drop.
        host->setDefault("stage", Reply::text("disconnected"));
        advance(1000);
        QTRY_VERIFY(ui::OrvoNotice::current(home));
        ui::OrvoNotice *notice = ui::OrvoNotice::current(home);
        QCOMPARE(notice->text(), dashboard::ConnectionController::kTunnelDropped);
        QCOMPARE(notice->kind(), ui::OrvoNotice::Kind::failure);
        // Screen readers must receive the notice as an AlertMessage, not as plain text.
        QAccessibleInterface *announced = QAccessible::queryAccessibleInterface(notice);
        QVERIFY(announced);
        QCOMPARE(announced->role(), QAccessible::AlertMessage);
        QCOMPARE(wideButton()->label(), u"Secure my connection"_qs);
        QVERIFY(notice->actionButton());
        QCOMPARE(notice->actionButton()->text(), u"Reconnect"_qs);
        shot(u"home_wide_dropped"_qs);
        // Counted before the click, because bringUp already made one connect.
        const int before = host->count("connect");
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(host->count("connect"), before + 1);
    }

    void wideDestinationsAndThreatCard()
    {
        open(1280);
        dashboard::HomeWideLayout *wide = home->wideLayout();
        QTRY_VERIFY(home->controller().threatEnabled().has_value());
        // Whatever the backend reports is taken as the starting value, so the test works with the
        // flag either on or off.
        const bool on = *home->controller().threatEnabled();
        QCOMPARE(wide->threatSwitch()->isChecked(), on);
        QCOMPARE(wide->threatBadge()->text(), on ? u"On"_qs : u"Off"_qs);
        QTest::mouseClick(wide->threatSwitch(), Qt::LeftButton);
        // The controller takes the new value immediately, before the backend save finishes.
        QCOMPARE(home->controller().threatEnabled(), std::optional(!on));
        QCOMPARE(wide->threatBadge()->text(), on ? u"Off"_qs : u"On"_qs);
        QVERIFY(!wide->threatSwitch()->isEnabled()); // until saved
        // The switch is enabled again once the save completes and keeps the toggled value.
        QTRY_VERIFY(wide->threatSwitch()->isEnabled());
        QCOMPARE(wide->threatSwitch()->isChecked(), !on);

        // The rail: exactly one destination selected; apps shows the products with the live state.
        dashboard::OrvoSideRail *rail = wide->rail();
        QTest::mouseClick(rail->button(dashboard::OrvoRailDest::apps), Qt::LeftButton);
        QCOMPARE(home->railDest(), dashboard::OrvoRailDest::apps);
        QCOMPARE(wide->destPages()->currentWidget(), wide->productsScreen());
        // Every rail destination is counted, and exactly one may be marked selected.
        int selected = 0;
        for (dashboard::OrvoRailDest dest : dashboard::railDests()) selected += rail->button(dest)->selected();
        QCOMPARE(selected, 1);
        shot(u"home_wide_products"_qs);
        QTest::mouseClick(rail->button(dashboard::OrvoRailDest::vpn), Qt::LeftButton);
        // The threat card's header (object name "threatHeader") jumps to the threat destination,
        // which is page 1 of the destination stack.
        QTest::mouseClick(wide->findChild<QAbstractButton *>(u"threatHeader"_qs), Qt::LeftButton);
        QCOMPARE(home->railDest(), dashboard::OrvoRailDest::threat);
        QCOMPARE(wide->destPages()->currentIndex(), 1);

        // Settings and the profile open as pages of their own.
        QTest::mouseClick(rail->settingsButton(), Qt::LeftButton);
        QTRY_COMPARE(window->depth(), 2);
        QVERIFY(qobject_cast<account::SettingsScreen *>(window->top()));
        window->pop();
        QTRY_COMPARE(window->depth(), 1);
        // Brain is reached through instance(), so the flag toggled above is set back to its
        // starting value for the tests that follow.
        QCoro::waitFor(backend::Brain::instance().setThreatProtection(on));
    }

    // The narrow box opens the picker, so it reads as a Button. The wide box reads as StaticText.
    // Both read the hint as their accessible name.
    void searchBoxesReadAsWhatTheyDo_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("role");
        QTest::newRow("narrow: opens the picker") << 760 << u"Search all locations"_qs << int(QAccessible::Button);
        QTest::newRow("wide: a static box") << 1280 << u"Countries, cities, or servers"_qs
                                            << int(QAccessible::StaticText);
    }

    void searchBoxesReadAsWhatTheyDo()
    {
        QFETCH(int, width);
        QFETCH(QString, hint);
        open(width);
        // Both layouts may exist as children, so only a visible bar with the expected hint is
        // taken. If several match, the last one wins.
        dashboard::SearchBar *box = nullptr;
        for (auto *bar : home->findChildren<dashboard::SearchBar *>())
            if (bar->isVisible() && bar->hint() == hint) box = bar;
        QVERIFY(box);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
        QVERIFY(read);
        // QTEST compares the role against the current row's "role" column.
        QTEST(int(read->role()), "role");
        QCOMPARE(read->text(QAccessible::Name), hint);
    }

    void updateBannerOnlyWide()
    {
        // The manifest written here makes updateStatus() report an available update, as checked
        // below.
        writeManifest(30, 0);
        open(1280);
        dashboard::HomeWideLayout *wide = home->wideLayout();
        QTRY_VERIFY(wide->banner());
        QCOMPARE(home->controller().updateStatus().kind, update::UpdateKind::available);
        shot(u"home_wide_update_banner"_qs);
        window->resize(760, 760);
        QTRY_COMPARE(home->shownLayout(), HomeScreen::Layout::narrow);
        // The narrow layout never gets an update banner, even while an update is available.
        QVERIFY(!home->narrowLayout()->findChild<update::OrvoUpdateBanner *>());
        shot(u"home_narrow_update_available"_qs);
        window->resize(1280, 760);
        QTRY_COMPARE(home->shownLayout(), HomeScreen::Layout::wide);
        QAbstractButton *close = nullptr;
        // The dismiss control is found by its accessible name "Dismiss" among the banner's
        // buttons.
        for (auto *button : wide->banner()->findChildren<QAbstractButton *>())
            if (button->accessibleName() == u"Dismiss"_qs) close = button;
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!wide->banner());
        QVERIFY(home->bannerDismissed());
        // A fresh update check after dismissal must not bring the banner back. The 300 ms wait
        // gives the check time to run.
        home->controller()._checkForUpdate();
        QTest::qWait(300);
        QVERIFY(!wide->banner());
    }

    void mandatoryGateKeepsDisconnect()
    {
        // This manifest makes the screen switch to the update gate instead of either layout. The
        // tunnel starts "connected" so that the gate's disconnect button is shown.
        writeManifest(30, 30, u"This release fixes a security issue."_qs);
        open(1280, "connected");
        QTRY_COMPARE(home->shownLayout(), HomeScreen::Layout::gate);
        QVERIFY(home->updateGate());
        ui::OrvoButton *disconnect = home->gateDisconnectButton();
        QVERIFY(disconnect->isVisible());
        shot(u"home_wide_update_gate"_qs);
        window->resize(760, 760);
        // A fixed wait followed by a plain QCOMPARE checks that the gate stays in place, rather
        // than waiting for some change.
        QTest::qWait(50);
        QCOMPARE(home->shownLayout(), HomeScreen::Layout::gate);
        shot(u"home_narrow_update_gate"_qs);
        QTest::mouseClick(disconnect, Qt::LeftButton);
        QTRY_COMPARE(host->count("disconnect"), 1);
        settle();
        // After the disconnect, the button hides again: it is shown only while connected.
        QCOMPARE(home->controller().stage(), TunnelStage::disconnected);
        QVERIFY(!disconnect->isVisible());
    }

    // One row per case. threatEnabled is an int so that -1 can stand for "not yet known"; the test
    // turns it into std::optional<bool>.
    void products_data()
    {
        QTest::addColumn<int>("threatEnabled"); // -1: not yet known
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("unknown, disconnected") << -1 << false << u"Idle"_qs << u"Connect VPN to start"_qs;
        QTest::newRow("off, connected") << 0 << false << u"Off"_qs << u"Off \u2014 tap to turn back on"_qs;
        QTest::newRow("on, connected") << 1 << true << u"On"_qs << u"Protecting you"_qs;
        QTest::newRow("on, disconnected") << 1 << false << u"Idle"_qs << u"Connect VPN to start"_qs;
    }

    void products()
    {
        QFETCH(int, threatEnabled);
        QFETCH(bool, active);
        // The mapping is -1 to nullopt, 0 to false and 1 to true.
        const std::optional<bool> flag = threatEnabled < 0 ? std::nullopt : std::optional(threatEnabled == 1);
        int refreshes = 0;
        window = std::make_unique<ui::OrvoNavigator>();
        // The callback counts how many times the screen asks the home screen to reload. The test
        // expects one call after a product page closes.
        auto *screen = new dashboard::ProductsScreen(true, flag, active, [&] { ++refreshes; });
        window->setRoot(screen);
        window->resize(900, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTEST(screen->threatRow()->badge()->text(), "badge");
        QTEST(screen->threatRow()->subtitle(), "subtitle");
        QCOMPARE(screen->darkWebRow()->badge()->text(), u"Free"_qs);
        QCOMPARE(screen->comingSoonRows().size(), 3);
        // Coming-soon rows only show kComingSoonMessage as a notice and never push a page, so the
        // depth stays 1.
        for (auto *row : screen->comingSoonRows()) {
            QTest::mouseClick(row, Qt::LeftButton);
            QCOMPARE(ui::OrvoNotice::current(screen)->text(), dashboard::ProductsScreen::kComingSoonMessage);
            QCOMPARE(window->depth(), 1);
        }
        // A product page closes and the home screen is asked to reload.
        QTest::mouseClick(screen->threatRow(), Qt::LeftButton);
        QTRY_COMPARE(window->depth(), 2);
        window->pop();
        QTRY_COMPARE(refreshes, 1);
        // The screenshot is taken for a single data row, so the rows do not write over one file
        // name.
        if (QByteArray(QTest::currentDataTag()) == "unknown, disconnected") shot(u"products"_qs);
    }
};

QTEST_MAIN(HomeScreenTest)
#include "home_screen_test.moc"
