// The settings page driven as a person would, against the dev backend's web site and the real
// preferences store.

#include "account/support/account_window.h"
#include "app/account/settings_screen.h"
#include "app/desktop/autostart_entry.h"
#include "app/ui/orvo_switch.h"
#include "app/update/update_available_dialog.h"
#include "app/vpn/settings_store.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

using namespace orvo;
using namespace account_test;
using account::SettingsScreen;
using platform::HapticKind;

namespace {

// The store is loaded afresh and the stored value returned, so checks see what was persisted
// rather than the shared instance's memory. waitFor blocks until the load completes.
bool storedAutoConnect()
{
    vpn::SettingsStore fresh; // a new process reading the same preferences
    QCoro::waitFor(fresh.load());
    return fresh.autoConnect();
}

} // namespace

class SettingsScreenTest : public AccountWindow
{
    Q_OBJECT

    QPointer<SettingsScreen> openSettings()
    {
        auto *page = new SettingsScreen;
        push(page);
        return page;
    }

    void publishManifest(const QByteArray &json)
    {
        // The file is written into the backend data dir's site folder, which the backend serves as
        // version.json. Truncate replaces any earlier manifest, and cleanup deletes it.
        const QString dir = app.backend().dataDir() + u"/site"_qs;
        QVERIFY(QDir().mkpath(dir));
        QFile file(dir + u"/version.json"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // StripTrailingSlash keeps the join single-slashed: a base ending in "/" plus "/privacy" gives
    // one slash between them.
    QString site(const QString &path) { return app.backend().baseUrl().toString(QUrl::StripTrailingSlash) + path; }

private slots:
    void initTestCase()
    {
        startApp();
        // The shared preferences are loaded once, before any page reads its initial switch values.
        QCoro::waitFor(vpn::SettingsStore::instance().load());
    }
    void init() { openWindow({480, 1080}); }
    void cleanup()
    {
        // Deleting the manifest keeps one test's published update from reaching the next.
        QFile::remove(app.backend().dataDir() + u"/site/version.json"_qs);
        closeWindow();
    }
    void cleanupTestCase() { app.stop(); }

    void showsEveryRow()
    {
        QPointer<SettingsScreen> page = openSettings();
        QCOMPARE(find<QLabel>(page, u"pageTitle"_qs)->text(), u"Settings"_qs);
        QStringList sections;
        // Sections are compared by accessible name, in the order findChildren returns them.
        for (auto *label : page->findChildren<QLabel *>(u"sectionLabel"_qs))
            sections << label->accessibleName();
        QCOMPARE(sections, (QStringList{u"VPN"_qs, u"Spread the word"_qs, u"Help"_qs, u"About"_qs}));
        QStringList titles;
        // findChildren returns rows in creation order, so this also checks the order of the rows
        // on the page.
        for (auto *each : page->findChildren<account::AccountRow *>())
            titles << each->title();
        QCOMPARE(titles, (QStringList{u"Auto-connect on launch"_qs, u"Kill switch"_qs, u"Open at login"_qs, u"Start in the tray"_qs,
                                      u"Tell a friend"_qs, u"Rate Orvo VPN"_qs,
                                      u"Contact support"_qs, u"Privacy Policy"_qs, u"Terms of Service"_qs,
                                      u"Check for updates"_qs, u"Orvo VPN"_qs}));
        // The platform reports the build's version at once.
        QCOMPARE(page->versionLabel(), u"1.1.0 (26)"_qs);
        QCOMPARE(row(page, "aboutRow")->subtitle(), u"Version 1.1.0 (26) · by Orvo Labs"_qs);
        QVERIFY(!row(page, "aboutRow")->isTappable());
        QCOMPARE(row(page, "rateRow")->subtitle(), SettingsScreen::kReviewSubtitle);
        // The review subtitle must name no specific store.
        QVERIFY(!row(page, "rateRow")->subtitle().contains(u"App Store"_qs));
        QCOMPARE(find<QLabel>(page, u"footer"_qs)->text(), u"© 2026 Orvo Labs · Made in Estonia"_qs);
        QVERIFY(!shot(u"settings"_qs).isEmpty());
    }

    void openAtLoginWritesTheAutostartEntry()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The variable's old value is kept so it can be restored at the end. The entry is created
        // only after the variable points at the temporary directory.
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const desktop::AutostartEntry entry;
        QPointer<SettingsScreen> page = openSettings();
        auto *login = find<ui::OrvoSwitch>(page, u"startInTraySwitch"_qs);
        // Without "Open at login" there is no start to put in the tray.
        QVERIFY(!row(page, "startInTrayRow")->isEnabled());
        tap(page, "openAtLoginRow");
        QVERIFY(page->openAtLogin() && find<ui::OrvoSwitch>(page, u"openAtLoginSwitch"_qs)->isChecked());
        // The state fields here read as open-at-login on and start-in-tray off.
        QCOMPARE(entry.read(), (desktop::AutostartState{true, false}));
        QVERIFY(row(page, "startInTrayRow")->isEnabled());
        QTest::mouseClick(login, Qt::LeftButton);
        QCOMPARE(entry.read(), (desktop::AutostartState{true, true}));
        QVERIFY(!shot(u"settings_open_at_login"_qs).isEmpty());

        // A page opened later reads the entry back.
        window->pop();
        QPointer<SettingsScreen> again = openSettings();
        QVERIFY(again->openAtLogin() && again->startInTray());
        tap(again, "openAtLoginRow");
        // Turning open-at-login off deletes the entry file.
        QVERIFY(!QFileInfo::exists(entry.path()));
        QVERIFY(!again->openAtLogin());

        // A folder that refuses the file: the switch stays off and the page says why.
        QVERIFY(QDir(config.filePath(u"autostart"_qs)).removeRecursively());
        QFile blocker(config.filePath(u"autostart"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        tap(again, "openAtLoginRow");
        QVERIFY(!again->openAtLogin());
        QVERIFY(!find<ui::OrvoSwitch>(again, u"openAtLoginSwitch"_qs)->isChecked());
        window->pop();
        qputenv("XDG_CONFIG_HOME", before);
        // Setting an empty value would leave the variable defined, so it is unset when it held
        // nothing before.
        if (before.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    }

    void versionBeforeThePlatformReports()
    {
        // The page is built while the platform has no version and updated only afterwards. The
        // label stays "1.0.0", so the page reads the version once, when it is constructed.
        app.platform().version.version.clear();
        SettingsScreen page;
        app.platform().version.version = u"1.1.0"_qs;
        QCOMPARE(page.versionLabel(), u"1.0.0"_qs);
        QCOMPARE(page.aboutText(), u"Version 1.0.0 · by Orvo Labs"_qs);
    }

    void linksOpenOutside_data()
    {
        QTest::addColumn<QByteArray>("rowName");
        QTest::addColumn<QString>("url");
        QTest::newRow("support") << QByteArray("supportRow")
                                 << u"mailto:support@orvo.example?subject=Orvo%20VPN%20support"_qs;
        QTest::newRow("privacy") << QByteArray("privacyRow") << u"/privacy"_qs;
        QTest::newRow("terms") << QByteArray("termsRow") << u"/terms"_qs;
        QTest::newRow("review") << QByteArray("rateRow") << u"http://127.0.0.1:54321/review"_qs;
    }

    void linksOpenOutside()
    {
        QFETCH(QByteArray, rowName);
        QFETCH(QString, url);
        QPointer<SettingsScreen> page = openSettings();
        tap(page, rowName.constData());
        QTRY_COMPARE(app.platform().launched.size(), 1);
        QCOMPARE(app.platform().launched.first().toString(QUrl::FullyEncoded), url.startsWith(u'/') ? site(url) : url);
        // Each link tap gives exactly one selection haptic and nothing else.
        QCOMPARE(app.platform().haptics, QList<HapticKind>{HapticKind::selectionClick});
    }

    void autoConnectIsKeptAcrossRestarts()
    {
        // Auto-connect must start off, as stored preferences left it.
        QVERIFY(!vpn::SettingsStore::instance().autoConnect());
        QPointer<SettingsScreen> page = openSettings();
        auto *toggle = find<ui::OrvoSwitch>(page, u"autoConnectSwitch"_qs);
        QVERIFY(!page->autoConnect() && !toggle->isChecked());

        // Tapping the row moves the switch as moving the switch itself does.
        tap(page, "autoConnectRow");
        QVERIFY(page->autoConnect() && toggle->isChecked());
        QTRY_VERIFY(storedAutoConnect());
        QVERIFY(!shot(u"settings_auto_connect_on"_qs).isEmpty());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!page->autoConnect() && !toggle->isChecked());
        QTRY_VERIFY(!storedAutoConnect());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(storedAutoConnect());
        // The three selection clicks come from one row tap and two switch clicks.
        QCOMPARE(app.platform().haptics.count(HapticKind::selectionClick), 3);

        // A page opened later starts from the stored value.
        window->pop();
        QPointer<SettingsScreen> again = openSettings();
        QVERIFY(again->autoConnect());
        QVERIFY(find<ui::OrvoSwitch>(again, u"autoConnectSwitch"_qs)->isChecked());
        tap(again, "autoConnectRow");
        // The stored value is switched off again, so later runs start from off.
        QTRY_VERIFY(!storedAutoConnect());
    }

    void tellAFriendCopiesTheLink()
    {
        QPointer<SettingsScreen> page = openSettings();
        tap(page, "shareRow");
        QTRY_COMPARE(app.platform().shared.size(), 1);
        // The shared text is kShareText, a space, and the site root URL.
        QCOMPARE(app.platform().shared.first(), SettingsScreen::kShareText + u' ' + site(QString()));
        QTRY_COMPARE(noticeText(), SettingsScreen::kCopied);
        QVERIFY(!noticeIsFailure());
        QVERIFY(!shot(u"settings_copied"_qs).isEmpty());
    }

    void upToDate()
    {
        QPointer<SettingsScreen> page = openSettings();
        // Held a moment by the site, so the busy row can be seen and tapped again.
        QVERIFY(app.backend().setFault(u"/version.json"_qs, 0, {}, u"application/json"_qs, 600));
        tap(page, "updatesRow");
        QVERIFY(page->checking());
        QCOMPARE(row(page, "updatesRow")->subtitle(), u"Checking…"_qs);
        QVERIFY(row(page, "updatesRow")->isBusy());
        QVERIFY(!shot(u"settings_checking"_qs).isEmpty());
        // A second check is requested while the first is held. It must not cause a dialog or a
        // stuck busy state.
        QMetaObject::invokeMethod(page, [page] { page->_checkForUpdates(); });
        // The timeout is raised to ten seconds to cover the held site response.
        QTRY_VERIFY_WITH_TIMEOUT(!page->checking(), 10000);
        QCOMPARE(row(page, "updatesRow")->subtitle(), u"Make sure you have the latest version."_qs);
        QCOMPARE(noticeText(), u"You're on the latest version of Orvo."_qs);
        QVERIFY(!dialog());
        QVERIFY(!shot(u"settings_up_to_date"_qs).isEmpty());
    }

    void updateFound_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("opens");
        // The running build is 26, so latest_build 27 counts as newer, and latest_name supplies
        // the version in the title. A manifest with no name gives the plain title.
        QTest::newRow("optional, https")
            << QByteArray(
                   "{\"linux\":{\"latest_build\":27,\"latest_name\":\"1.2.0\",\"url\":\"https://dl.example/orvo\"}}")
            << u"Update available (v1.2.0)"_qs << true;
        // Even when min_build requires an update, the same dialog is offered, still with a Later
        // button.
        QTest::newRow("required offers the same dialog")
            << QByteArray("{\"linux\":{\"min_build\":30,\"latest_build\":30,\"url\":\"https://dl.example/orvo\"}}")
            << u"Update available"_qs << true;
        // A download URL that is not https is refused: the dialog appears, but Download opens
        // nothing and shows kDownloadRefused instead.
        QTest::newRow("http download refused")
            << QByteArray("{\"linux\":{\"latest_build\":27,\"url\":\"http://dl.example/orvo\"}}")
            << u"Update available"_qs << false;
        QTest::newRow("file download refused")
            << QByteArray("{\"linux\":{\"latest_build\":27,\"url\":\"file:///tmp/orvo.exe\"}}")
            << u"Update available"_qs << false;
    }

    void updateFound()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, title);
        QFETCH(bool, opens);
        publishManifest(manifest);
        QPointer<SettingsScreen> page = openSettings();
        tap(page, "updatesRow");
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<update::_UpdateAvailableDialog *>(dialog()), 10000);
        auto *prompt = qobject_cast<update::_UpdateAvailableDialog *>(dialog());
        QCOMPARE(prompt->title(), title);
        QVERIFY(prompt->findChild<ui::OrvoButton *>(u"laterButton"_qs));
        if (QTest::currentDataTag() == QByteArray("optional, https"))
            QVERIFY(!shot(u"settings_update_dialog"_qs).isEmpty());
        answer("downloadButton");
        if (opens) {
            QTRY_COMPARE(app.platform().launched.size(), 1);
            // The launched URL is exactly the manifest's url.
            QCOMPARE(app.platform().launched.first().toString(), u"https://dl.example/orvo"_qs);
            QVERIFY(noticeText().isEmpty());
        } else {
            QTRY_COMPARE(noticeText(), SettingsScreen::kDownloadRefused);
            QVERIFY(noticeIsFailure());
            QVERIFY(app.platform().launched.isEmpty());
            if (QTest::currentDataTag() == QByteArray("file download refused"))
                QVERIFY(!shot(u"settings_download_refused"_qs).isEmpty());
        }
    }

    void laterOpensNothing()
    {
        publishManifest("{\"linux\":{\"latest_build\":27,\"url\":\"https://dl.example/orvo\"}}");
        QPointer<SettingsScreen> page = openSettings();
        tap(page, "updatesRow");
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 10000);
        answer("laterButton");
        // The wait gives a late launch time to appear before the test checks that none did.
        QTest::qWait(50);
        QVERIFY(app.platform().launched.isEmpty());
        QVERIFY(!page->checking());
        // After Later, the check has finished and the row accepts taps again.
        QVERIFY(row(page, "updatesRow")->isEnabled());
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
