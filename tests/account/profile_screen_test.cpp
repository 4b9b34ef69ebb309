// The account page driven as a person would: against the dev backend behind Brain, in a window
// with the gate as first page and a scripted executable on the tunnel channel.

#include "account/support/account_window.h"
#include "app/account/confirm_dialog.h"
#include "app/account/credentials_dialog.h"
#include "app/account/profile_screen.h"
#include "app/account/settings_screen.h"
#include "app/vpn/vpn_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace orvo;
using namespace account_test;
using account::CredentialsDialog;
using account::ProfileScreen;
using platform::HapticKind;
using Reply = vpn::test::TunnelHost::Reply;

Q_DECLARE_METATYPE(Reply)

namespace {

QCoro::Task<> connectTunnel()
{
    try {
        co_await vpn::VpnService::instance().connect(u"[Interface]\nPrivateKey = test\n"_qs);
    } catch (const std::exception &) {
    }
}

} // namespace

class ProfileScreenTest : public AccountWindow
{
    Q_OBJECT

    QPointer<ProfileScreen> openProfile()
    {
        // Passing false builds the page as a pushed page, which has its own back control;
        // embeddedHasNoBackControl passes true and checks that the control is absent.
        auto *page = new ProfileScreen(false);
        push(page);
        // The QPointer lets tests check whether the page still exists after sign-out or deletion
        // has torn the stack down.
        return page;
    }

    // Page 0 of the window is the gate. Its shown key tells which screen it is showing, for
    // example "auth" once the session has ended.
    QString shownKey() { return static_cast<shell::AuthGate *>(window->widget(0))->shownKey(); }

private slots:
    // The app starts once for the whole class, while each test function gets a fresh window from
    // init and loses it in cleanup.
    void initTestCase() { startApp(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }
    void cleanupTestCase() { app.stop(); }

    void showsTheAccountAndItsRows()
    {
        QPointer<ProfileScreen> page = openProfile();
        QCOMPARE(find<QLabel>(page, u"pageTitle"_qs)->text(), u"Manage account"_qs);
        QCOMPARE(row(page, "emailRow")->title(), member);
        QCOMPARE(row(page, "emailRow")->subtitle(), u"Signed in"_qs);
        // The email row only reports the signed-in address, so it must not respond to taps.
        QVERIFY(!row(page, "emailRow")->isTappable());
        QCOMPARE(row(page, "supportRow")->subtitle(), u"support@orvo.example"_qs);
        QCOMPARE(find<QLabel>(page, u"footer"_qs)->text(), u"Orvo VPN"_qs);
        QVERIFY(!shot(u"profile_pushed"_qs).isEmpty());

        tap(page, "supportRow");
        // The test platform records launched URLs instead of opening them. QTRY is used because
        // the launch lands only after the event loop turns.
        QTRY_COMPARE(app.platform().launched.size(), 1);
        // FullyEncoded keeps the space in the subject as %20, so the comparison is against the
        // exact string handed to the platform.
        QCOMPARE(app.platform().launched.first().toString(QUrl::FullyEncoded),
                 u"mailto:support@orvo.example?subject=Orvo%20VPN%20support"_qs);
        QVERIFY(app.platform().haptics.contains(HapticKind::selectionClick));

        // Settings opens as a page of its own; its back control returns here.
        tap(page, "settingsRow");
        QTRY_VERIFY(qobject_cast<account::SettingsScreen *>(window->top()));
        QTest::mouseClick(find<QWidget>(window->top(), u"backButton"_qs), Qt::LeftButton);
        QTRY_COMPARE(window->top(), page.data());

        // The back control pops the pushed page.
        QTest::mouseClick(find<QWidget>(page, u"backButton"_qs), Qt::LeftButton);
        // A depth of 1 means only the gate remains on the window's stack.
        QTRY_COMPARE(window->depth(), 1);
    }

    void embeddedHasNoBackControl()
    {
        // As the home screen shows it: a tab inside its own page, not pushed.
        auto *tab = new QWidget;
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new ProfileScreen(true, tab);
        layout->addWidget(page);
        push(tab);
        // A page built with true reports itself as embedded, and it never creates a backButton
        // child.
        QVERIFY(page->embedded());
        QVERIFY(!page->findChild<QWidget *>(u"backButton"_qs));
        QCOMPARE(row(page, "emailRow")->title(), member);
        QVERIFY(!shot(u"profile_embedded"_qs).isEmpty());
    }

    void setAPasswordThenSignInWithIt()
    {
        QPointer<ProfileScreen> page = openProfile();
        tap(page, "passwordRow");
        QTRY_VERIFY(qobject_cast<CredentialsDialog *>(dialog()));
        auto *credentials = qobject_cast<CredentialsDialog *>(dialog());
        // The account has an address: only the password is asked for.
        QVERIFY(!credentials->_needsEmail());
        QVERIFY(!credentials->findChild<QLineEdit *>(u"emailInput"_qs));
        QCOMPARE(credentials->message(), u"Set a password for "_qs + member + u"."_qs);
        auto *input = find<QLineEdit>(credentials, u"passwordInput"_qs);
        QCOMPARE(input->echoMode(), QLineEdit::Password);
        QVERIFY(!shot(u"credentials_dialog"_qs).isEmpty());

        // Seven characters are refused in the dialog; nothing is sent.
        QTest::keyClicks(input, u"short 7"_qs);
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(credentials->errorText(), CredentialsDialog::kShortPassword);
        QVERIFY(!shot(u"credentials_dialog_error"_qs).isEmpty());
        // savingCredentials still false shows that the rejected password never reached the page or
        // the backend.
        QVERIFY(!page->savingCredentials());

        // Eight, spaces included, are taken as typed.
        const QString fresh = u" new pw "_qs;
        input->clear();
        QTest::keyClicks(input, fresh);
        // After the field is cleared and retyped, the earlier error no longer shows.
        QVERIFY(!credentials->errorText());
        QTest::mouseClick(find<ui::OrvoButton>(credentials, u"saveButton"_qs), Qt::LeftButton);
        // The dialog closes first and the save starts afterwards, so both checks wait.
        QTRY_VERIFY(!dialog());
        QTRY_VERIFY(page->savingCredentials());
        // While saving, the password row shows as busy and refuses taps.
        QVERIFY(row(page, "passwordRow")->isBusy());
        QVERIFY(!row(page, "passwordRow")->isEnabled());
        QTRY_VERIFY(!page->savingCredentials());
        QCOMPARE(noticeText(), ProfileScreen::kPasswordSet);
        QVERIFY(!noticeIsFailure());
        QVERIFY(!shot(u"profile_password_set"_qs).isEmpty());

        // The backend must accept exactly what was typed: the new value with its spaces, not the
        // old password and not the trimmed form.
        QVERIFY(acceptsPassword(member, fresh));
        QVERIFY(!acceptsPassword(member, password));
        QVERIFY(!acceptsPassword(member, fresh.trimmed()));
    }

    void credentialsDialogChecks_data()
    {
        // When hasEmail is false the dialog must also collect an address. An empty error means the
        // input should be accepted.
        QTest::addColumn<bool>("hasEmail");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("error");
        const QString ok;
        QTest::newRow("no address: bad address")
            << false << u"me@orvo"_qs << u"long enough"_qs << CredentialsDialog::kInvalidEmail;
        QTest::newRow("no address: both fine") << false << u"  me@orvo.test "_qs << u"long enough"_qs << ok;
        QTest::newRow("no address: short password")
            << false << u"me@orvo.test"_qs << u"1234567"_qs << CredentialsDialog::kShortPassword;
        QTest::newRow("8 with spaces") << true << QString() << u"  12 34 "_qs << ok;
        // Each emoji takes two UTF-16 units in a QString, so this string is 14 units long, yet it
        // is still refused as short. The length rule therefore counts characters, not units.
        QTest::newRow("7 emoji are 7") << true << QString() << u"😀😀😀😀😀😀😀"_qs << CredentialsDialog::kShortPassword;
        // 128 characters is the longest accepted password; one more gives kLongPassword.
        QTest::newRow("128 characters") << true << QString() << QString(128, u'x') << ok;
        QTest::newRow("129 characters") << true << QString() << QString(129, u'x') << CredentialsDialog::kLongPassword;
    }

    void credentialsDialogChecks()
    {
        QFETCH(bool, hasEmail);
        QFETCH(QString, email);
        QFETCH(QString, secret);
        QFETCH(QString, error);
        // The member address is given only when hasEmail is true. std::nullopt makes the dialog
        // ask for an email as well.
        auto *credentials = new CredentialsDialog(window.get(), hasEmail ? std::optional(member) : std::nullopt);
        // The outer optional stays empty while the dialog is open. It becomes nullopt when the
        // dialog is cancelled and holds credentials when it is accepted.
        std::optional<std::optional<account::Credentials>> result;
        // The dialog and the destination go in as parameters, which are copied into the coroutine
        // frame, rather than as lambda captures.
        auto wait = [](CredentialsDialog *open,
                       std::optional<std::optional<account::Credentials>> *into) -> QCoro::Task<> {
            *into = co_await open->ask();
        };
        // The task is not awaited, so the test can go on typing into the dialog while ask() is
        // suspended.
        wait(credentials, &result);
        QCOMPARE(credentials->_needsEmail(), !hasEmail);
        if (!hasEmail) {
            QCOMPARE(credentials->message(),
                     u"Add an email and a password so you can sign in on your other devices."_qs);
            // Only one data row records the screenshot, so the shot is taken once.
            if (QTest::currentDataTag() == QByteArray("no address: bad address"))
                QVERIFY(!shot(u"credentials_dialog_email"_qs).isEmpty());
            QTest::keyClicks(find<QLineEdit>(credentials, u"emailInput"_qs), email);
        }
        auto *input = find<QLineEdit>(credentials, u"passwordInput"_qs);
        input->setText(secret);
        QTest::keyClick(input, Qt::Key_Return);
        // An invalid input leaves the dialog open with a visible error and no result. Cancel then
        // resolves ask() with nullopt.
        if (!error.isEmpty()) {
            QCOMPARE(credentials->errorText(), error);
            QVERIFY(find<QLabel>(credentials, u"errorText"_qs)->isVisible());
            QVERIFY(!result);
            if (QTest::currentDataTag() == QByteArray("no address: bad address"))
                QVERIFY(!shot(u"credentials_dialog_email_error"_qs).isEmpty());
            answer("cancelButton");
            QTRY_VERIFY(result);
            QVERIFY(!*result);
            return;
        }
        QTRY_VERIFY(result);
        QVERIFY(*result);
        QCOMPARE((*result)->password, secret);
        QCOMPARE((*result)->email, hasEmail ? std::nullopt : std::optional(email.trimmed()));
    }

    void aRefusedPasswordSaysSoAndFreesTheRow()
    {
        QPointer<ProfileScreen> page = openProfile();
        // The backend is told to answer the user-update path with 422 and this body, so the
        // password change is refused.
        QVERIFY(app.backend().setFault(u"/auth/v1/user"_qs, 422,
                                       R"({"code":"weak_password","message":"Password is too weak"})"));
        tap(page, "passwordRow");
        QTRY_VERIFY(dialog());
        QTest::keyClicks(find<QLineEdit>(dialog(), u"passwordInput"_qs), u"long enough"_qs);
        answer("saveButton");
        QTRY_VERIFY(page->savingCredentials());
        QTRY_VERIFY(!page->savingCredentials());
        QCOMPARE(noticeText(), ProfileScreen::kCouldNotSave);
        QVERIFY(noticeIsFailure());
        QVERIFY(row(page, "passwordRow")->isEnabled());
        QVERIFY(acceptsPassword(member, password));
    }

    void cancellingAnyDialogChangesNothing_data()
    {
        // There are three dialog-opening rows, each dismissed either with the Cancel button or by
        // clicking the scrim.
        QTest::addColumn<QByteArray>("rowName");
        QTest::addColumn<bool>("byScrim");
        QTest::newRow("log out, Cancel") << QByteArray("logoutRow") << false;
        QTest::newRow("log out, click outside") << QByteArray("logoutRow") << true;
        QTest::newRow("delete, Cancel") << QByteArray("deleteRow") << false;
        QTest::newRow("delete, click outside") << QByteArray("deleteRow") << true;
        QTest::newRow("password, Cancel") << QByteArray("passwordRow") << false;
        QTest::newRow("password, click outside") << QByteArray("passwordRow") << true;
    }

    void cancellingAnyDialogChangesNothing()
    {
        QFETCH(QByteArray, rowName);
        QFETCH(bool, byScrim);
        QPointer<ProfileScreen> page = openProfile();
        tap(page, rowName.constData());
        QTRY_VERIFY(dialog());
        if (rowName == "logoutRow") QVERIFY(!shot(u"confirm_logout"_qs).isEmpty());
        if (rowName == "deleteRow") QVERIFY(!shot(u"confirm_delete"_qs).isEmpty());
        if (byScrim) {
            // The click at (4,4) lands in the dialog widget's corner, outside its content. This
            // dismisses it the way a click outside would.
            QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(4, 4));
            QTRY_VERIFY(!dialog());
        } else {
            answer("cancelButton");
        }
        // The short wait lets any queued sign-out, delete or save start before the checks confirm
        // that none did.
        QTest::qWait(50);
        QVERIFY(page);
        // Depth 2 is the gate plus the profile page, so nothing was popped.
        QCOMPARE(window->depth(), 2);
        QVERIFY(backend::Brain::instance().currentSession());
        QVERIFY(acceptsPassword(member, password));
        // No disconnect reached the scripted tunnel host.
        QCOMPARE(host->count("disconnect"), 0);
        QVERIFY(!page->signingOut() && !page->deleting() && !page->savingCredentials());
        // The row takes taps again.
        tap(page, rowName.constData());
        QTRY_VERIFY(dialog());
        answer("cancelButton");
    }

    void logOutFromThePushedPage()
    {
        QPointer<ProfileScreen> page = openProfile();
        // The page pushes settings and pops back, so sign-out is tried on a page that has been
        // covered and shown again.
        push(new account::SettingsScreen);
        window->pop();
        QTRY_COMPARE(window->top(), page.data());
        tap(page, "logoutRow");
        QTRY_VERIFY(dialog());
        auto *confirm = qobject_cast<account::_ConfirmDialog *>(dialog());
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), u"Log out?"_qs);
        QCOMPARE(confirm->message(), u"You'll need to sign in again to use Orvo VPN on this device."_qs);
        // A second tap while asking opens no second dialog.
        QMetaObject::invokeMethod(page, [page] { page->_signOut(); });
        QTest::qWait(20);
        QCOMPARE(window->findChildren<account::_ConfirmDialog *>().size(), 1);
        answer("confirmButton");

        QTRY_VERIFY(!backend::Brain::instance().currentSession());
        QTRY_COMPARE(window->depth(), 1);
        QTRY_COMPARE(shownKey(), u"auth"_qs);
        // The page may have been deleted with the stack or merely hidden; either counts as gone.
        QVERIFY(!page || !page->isVisible());
        // Sign-out sends exactly one disconnect to the tunnel host. A clean log-out leaves no
        // notice, as the next line checks.
        QCOMPARE(host->count("disconnect"), 1);
        QVERIFY(noticeText().isEmpty());
        QVERIFY(app.platform().haptics.contains(HapticKind::lightImpact));
        QVERIFY(!shot(u"after_logout"_qs).isEmpty());
    }

    void deleteTheAccount()
    {
        QPointer<ProfileScreen> page = openProfile();
        tap(page, "deleteRow");
        QTRY_VERIFY(dialog());
        auto *confirm = qobject_cast<account::_ConfirmDialog *>(dialog());
        QCOMPARE(confirm->title(), u"Delete your account?"_qs);
        QVERIFY(confirm->message().startsWith(u"This permanently deletes your Orvo VPN account"_qs));
        answer("confirmButton");
        // Once confirmed, the delete row stays busy until the backend answers.
        QTRY_VERIFY(page->deleting());
        QVERIFY(row(page, "deleteRow")->isBusy());

        QTRY_VERIFY(!backend::Brain::instance().currentSession());
        QTRY_COMPARE(window->depth(), 1);
        QTRY_COMPARE(shownKey(), u"auth"_qs);
        // The notice sits on the window, above the sign-in screen the page left behind.
        QCOMPARE(noticeText(), ProfileScreen::kAccountDeleted);
        QVERIFY(!noticeIsFailure());
        QVERIFY(!shot(u"after_delete"_qs).isEmpty());
        // The account is gone on the backend, so its old password is refused.
        QVERIFY(!acceptsPassword(member, password));
        QCOMPARE(host->count("disconnect"), 1);
    }

    void aFailedDeletionKeepsTheUserSignedIn()
    {
        QPointer<ProfileScreen> page = openProfile();
        // A 500 from the delete function makes the deletion fail.
        QVERIFY(app.backend().setFault(u"/functions/v1/admin-delete-user"_qs, 500, R"({"error":"boom"})"));
        tap(page, "deleteRow");
        QTRY_VERIFY(dialog());
        answer("confirmButton");
        QTRY_VERIFY(page->deleting());
        QTRY_VERIFY(!page->deleting());
        QCOMPARE(noticeText(), u"Could not delete your account. Check your connection and try again, or email "
                               u"support@orvo.example."_qs);
        QVERIFY(noticeIsFailure());
        // After a failed deletion the session survives, the page stays pushed (depth 2) and the
        // row can be tapped again.
        QVERIFY(backend::Brain::instance().currentSession());
        QCOMPARE(window->depth(), 2);
        QVERIFY(row(page, "deleteRow")->isEnabled());
        QVERIFY(acceptsPassword(member, password));
        QVERIFY(!shot(u"profile_delete_failed"_qs).isEmpty());
    }

    void signOutWaitsForTheConnectInFlight()
    {
        QPointer<ProfileScreen> page = openProfile();
        // The host parks the next connect request without answering until release is called.
        host->script("connect", Reply::hold());
        connectTunnel();
        // One held request means the connect has reached the host and is waiting.
        QTRY_COMPARE(host->heldCount(), size_t(1));
        QVERIFY(vpn::VpnService::instance().connectInFlight());

        tap(page, "logoutRow");
        QTRY_VERIFY(dialog());
        answer("confirmButton");
        QTRY_VERIFY(page->signingOut());
        // The wait gives sign-out time to send something if it were going to, so the checks below
        // mean it is really waiting.
        QTest::qWait(100);
        // Nothing is sent while the connect is on its way, and the user is still signed in.
        QCOMPARE(host->count("disconnect"), 0);
        QVERIFY(backend::Brain::instance().currentSession());

        // The disconnect is scripted to be held, and then the parked connect is released with
        // success. Sign-out may then go on, and its disconnect is the request now held.
        host->script("disconnect", Reply::hold());
        host->release(Reply::ok());
        QTRY_COMPARE(host->count("disconnect"), 1);
        QVERIFY(!vpn::VpnService::instance().connectInFlight());
        // The disconnect reaches the executable before the session ends.
        QTest::qWait(50);
        QVERIFY(backend::Brain::instance().currentSession());
        // Only releasing the held disconnect lets the session end.
        host->release(Reply::ok());
        QTRY_VERIFY(!backend::Brain::instance().currentSession());
        QTRY_COMPARE(shownKey(), u"auth"_qs);
        QTRY_COMPARE(window->depth(), 1);
        QVERIFY(noticeText().isEmpty());
    }

    void aTunnelThatCannotBeStopped_data()
    {
        QTest::addColumn<QByteArray>("rowName");
        QTest::addColumn<Reply>("stageAfter");
        QTest::addColumn<QString>("notice");
        // The notice depends on the stage read after the failed stop. For log-out, "connected" or
        // an unreadable stage gives kSignedOutTunnelUp, and "disconnected" gives no notice. For
        // deletion, "connected" gives kDeletedTunnelUp and "disconnected" gives kAccountDeleted.
        QTest::newRow("log out, tunnel still up")
            << QByteArray("logoutRow") << Reply::text("connected") << ProfileScreen::kSignedOutTunnelUp;
        QTest::newRow("log out, stage unknown")
            << QByteArray("logoutRow") << Reply::error("scm_unavailable", "no manager")
            << ProfileScreen::kSignedOutTunnelUp;
        QTest::newRow("log out, nothing was running")
            << QByteArray("logoutRow") << Reply::text("disconnected") << QString();
        QTest::newRow("delete, tunnel still up")
            << QByteArray("deleteRow") << Reply::text("connected") << ProfileScreen::kDeletedTunnelUp;
        QTest::newRow("delete, nothing was running")
            << QByteArray("deleteRow") << Reply::text("disconnected") << ProfileScreen::kAccountDeleted;
    }

    void aTunnelThatCannotBeStopped()
    {
        QFETCH(QByteArray, rowName);
        QFETCH(Reply, stageAfter);
        QFETCH(QString, notice);
        QPointer<ProfileScreen> page = openProfile();
        // Every disconnect fails, so the tunnel cannot be stopped.
        host->script("disconnect", Reply::error("stop_failed", "The service did not stop"));
        // The service's one-second poll asks for the stage too: enough answers that it cannot take
        // the one the sign-out asks for.
        for (int i = 0; i < 30; ++i) host->script("stage", stageAfter);
        tap(page, rowName.constData());
        QTRY_VERIFY(dialog());
        answer("confirmButton");
        // A failing disconnect does not stop the sign-out or the deletion.
        QTRY_VERIFY(!backend::Brain::instance().currentSession());
        QTRY_COMPARE(window->depth(), 1);
        QCOMPARE(host->count("disconnect"), 1);
        QCOMPARE(noticeText(), notice);
        // Any non-empty notice other than kAccountDeleted counts as a failure. So
        // kSignedOutTunnelUp is a failure, while kAccountDeleted and the empty notice are not.
        QCOMPARE(noticeIsFailure(), notice != ProfileScreen::kAccountDeleted && !notice.isEmpty());
        if (QTest::currentDataTag() == QByteArray("delete, tunnel still up"))
            QVERIFY(!shot(u"after_delete_tunnel_up"_qs).isEmpty());
    }
};

QTEST_MAIN(ProfileScreenTest)
#include "profile_screen_test.moc"
