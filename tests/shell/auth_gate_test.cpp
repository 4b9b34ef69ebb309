// The gate between sign-in and home, against the dev backend; and start-up as the real
// executable runs it.

#include "app/account/auth_screen.h"
#include "app/backend/brain.h"
#include "app/dashboard/home_screen.h"
#include "app/shell/auth_gate.h"
#include "app/platform/desktop_platform.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_cross_fade.h"
#include "shell/support/app_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvo;

namespace {

// Each helper wraps one awaited Brain call in its own task, so QCoro::waitFor can run it to
// completion from a synchronous test slot.
QCoro::Task<> signIn(QString email, QString password)
{
    co_await backend::Brain::instance().signIn(email, password);
}

QCoro::Task<> signOut()
{
    co_await backend::Brain::instance().signOut();
}

QCoro::Task<> refresh()
{
    co_await backend::Brain::instance().client().refreshSession();
}

} // namespace

class AuthGateTest : public QObject
{
    Q_OBJECT
private:
    // Started once in initTestCase and stopped in cleanupTestCase, so every slot shares one
    // backend process and the one account created there.
    shell::AppFixture app;
    const QString member = QStringLiteral("gate@orvo.test");
    const QString password = QStringLiteral("gate-password");

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        // addUser answers the new account's id and is empty when the backend refused, so an empty
        // id fails the whole case before any slot runs.
        QVERIFY(!app.backend().addUser(member, password).isEmpty());
    }

    void init()
    {
        // Signing out before each slot lets every test begin at the sign-in screen whatever the
        // previous one left behind; when no session is held, no sign-out call is made.
        if (backend::Brain::instance().currentSession()) QCoro::waitFor(signOut());
    }

    void cleanupTestCase() { app.stop(); }

    void signingInAndOutCrossFades()
    {
        shell::AuthGate gate;
        gate.resize(900, 700);
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        QCOMPARE(gate.shownKey(), u"auth"_qs);
        QVERIFY(qobject_cast<account::AuthScreen *>(gate.shownScreen()));
        QCOMPARE(gate.fade()->durationMs(), 380);

        // Sign in through the screen itself: the gate sees the event and fades to home.
        auto *screen = gate.shownScreen();
        QTest::mouseClick(screen->findChild<ui::OrvoButton *>(u"goToSignInButton"_qs), Qt::LeftButton);
        QTest::keyClicks(screen->findChild<QLineEdit *>(u"emailInput"_qs), member);
        QTest::keyClicks(screen->findChild<QLineEdit *>(u"passwordInput"_qs), password);
        // The spy is attached just before the submit, so it counts only switches from here on: the
        // sign-in fade makes it 1, and the refresh check below expects it still at 1.
        QSignalSpy switched(gate.fade(), &ui::OrvoCrossFade::switched);
        QTest::keyClick(screen->findChild<QLineEdit *>(u"passwordInput"_qs), Qt::Key_Return);
        QTRY_COMPARE(gate.shownKey(), u"home"_qs);
        QVERIFY(gate.fade()->isFading());
        QElapsedTimer fading;
        fading.start();
        QTRY_VERIFY(!gate.fade()->isFading());
        // The fade lasts 380 ms; two seconds leaves room for a slow machine while still catching a
        // fade that never ends.
        QVERIFY(fading.elapsed() < 2000);
        QVERIFY(qobject_cast<dashboard::HomeScreen *>(gate.shownScreen()));

        // A token refresh publishes an event but keeps the same home screen.
        QPointer<QWidget> home = gate.shownScreen();
        QCoro::waitFor(refresh());
        // A short pause so any event the refresh publishes reaches the gate before the screen is
        // compared.
        QTest::qWait(50);
        QCOMPARE(gate.shownScreen(), home.data());
        QCOMPARE(switched.size(), 1);

        // Signing out (the profile page's action) fades back to a fresh sign-in screen.
        QCoro::waitFor(signOut());
        QTRY_COMPARE(gate.shownKey(), u"auth"_qs);
        auto *fresh = qobject_cast<account::AuthScreen *>(gate.shownScreen());
        QVERIFY(fresh);
        // The intro step shows the gate built a new sign-in screen rather than reshowing the one
        // left partway through sign-in.
        QCOMPARE(fresh->step(), account::AuthScreen::_Step::intro);
    }

    void aHeldSessionShowsHomeWithoutPassingThroughSignIn()
    {
        QCoro::waitFor(signIn(member, password));
        // Kept in the preferences store, where the next start of the app finds it.
        QSettings preferences;
        QCOMPARE(preferences.status(), QSettings::NoError);
        QVERIFY(preferences.value(backend::Brain::instance().client().sessionKey()).toString().contains(member));
        // Built while a session is held, the gate picks home at construction, before it is ever
        // shown.
        shell::AuthGate gate;
        QCOMPARE(gate.shownKey(), u"home"_qs);
        // Attached after construction, so only switches caused by showing are counted, and none
        // are expected.
        QSignalSpy switched(gate.fade(), &ui::OrvoCrossFade::switched);
        gate.show();
        QTest::qWait(20);
        QCOMPARE(switched.size(), 0); // the replayed latest event keeps the same screen
        QVERIFY(!gate.fade()->isFading());
    }

    void linksReachTheHandlersEachTime()
    {
        const QUrl scan(u"raradad://scan?url=https%3A%2F%2Fexample.test"_qs);
        // Set before the gate exists, as the link the app was launched with.
        app.platform().startLink = scan;
        shell::AuthGate gate;
        QSignalSpy handled(&gate, &shell::AuthGate::linkHandled);
        QCOMPARE(handled.size(), 0); // not before the gate is shown
        gate.show();
        QCOMPARE(handled.size(), 1);
        QCOMPARE(handled.at(0).at(0).toUrl(), scan);
        gate.hide();
        gate.show();
        // Hiding and showing again must not hand the start link over a second time.
        QCOMPARE(handled.size(), 1); // the start link is handed over once
        app.platform().receiveLink(scan);
        app.platform().receiveLink(QUrl(u"raradad://auth-callback?code=unknown"_qs));
        // Links received while shown reach the handler every time, repeats included: 1 start link
        // plus 2 received gives 3.
        QCOMPARE(handled.size(), 3);
        QCOMPARE(handled.at(1).at(0).toUrl(), scan);
        // Time for the callback link's sign-in attempt to finish before checking that no session
        // came of it.
        QTest::qWait(100);
        QVERIFY(!backend::Brain::instance().currentSession()); // a code without our verifier signs nobody in
        // Cleared so later slots that build a gate don't receive this start link.
        app.platform().startLink.reset();
    }

    void startLinkFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("scan link") << QStringList{u"raradad://scan?x=1"_qs} << u"raradad://scan?x=1"_qs;
        // Expects arguments that aren't such links to be skipped and the upper-case scheme to come
        // back in lower case.
        QTest::newRow("after junk") << QStringList{u"--foo"_qs, u"http://a.test"_qs, u"RARADAD://scan"_qs}
                                    << u"raradad://scan"_qs;
        // A 20 000-character link, and below it one with a space and a bad percent escape, both
        // expect no link at all.
        QTest::newRow("huge") << QStringList{u"raradad://scan?"_qs + QString(20'000, u'a')} << QString();
        QTest::newRow("malformed") << QStringList{u"raradad://sc an%zz"_qs} << QString();
    }

    void startLinkFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        const std::optional<QUrl> found = platform::DesktopPlatform::linkFromArguments(arguments);
        // An absent link compares as an empty string, which is how the "none" row passes.
        QCOMPARE(found ? found->toString() : QString(), link);
    }

    void startsOnAFreshHome()
    {
        const QString exe = qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + u"/orvo_vpn"_qs;
        if (!QFileInfo::exists(exe)) QSKIP("orvo_vpn is not built in this tree");
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No preferences file and no folders yet, as after installing: start-up must still succeed.
        for (const QString &name : {u"HOME"_qs, u"XDG_CONFIG_HOME"_qs, u"XDG_DATA_HOME"_qs})
            env.insert(name, name == u"HOME"_qs ? home.path() : home.filePath(name));
        // As in the fixture, the child gets no session bus address.
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        env.insert(u"ORVO_BACKEND_URL"_qs, app.backend().baseUrl().toString());
        env.insert(u"ORVO_WEBSITE_URL"_qs, app.backend().baseUrl().toString());
        env.insert(u"ORVO_ANON_KEY"_qs, app.backend().anonKey());
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        process.setProcessEnvironment(env);
        process.start(exe, {});
        QVERIFY(process.waitForStarted());
        // waitForFinished returning false after 4 s means the app is still running, which counts
        // as a successful start; if it exited, its stderr becomes the failure message.
        QVERIFY2(!process.waitForFinished(4000), qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        process.terminate();
        // Terminated here so the slot doesn't leave the app running; 10 s bounds a slow shutdown.
        QVERIFY(process.waitForFinished(10'000));
    }

    void failedStartUpExitsWithTheReason()
    {
        const QString exe = qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + u"/orvo_vpn"_qs;
        if (!QFileInfo::exists(exe)) QSKIP("orvo_vpn is not built in this tree");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Plain http to a host that is not loopback: the backend client refuses to start.
        env.insert(u"ORVO_BACKEND_URL"_qs, u"http://backend.orvo.example"_qs);
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        process.setProcessEnvironment(env);
        process.start(exe, {});
        // This time the process is expected to exit on its own; 20 s bounds the wait.
        QVERIFY(process.waitForFinished(20'000));
        QVERIFY(process.exitCode() != 0);
        const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(stderrText.contains(u"Orvo VPN could not start"_qs), qPrintable(stderrText));
    }
};

QTEST_MAIN(AuthGateTest)
#include "auth_gate_test.moc"
