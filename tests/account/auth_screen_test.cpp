// The sign-in screen driven as a person would, against the dev backend behind Brain.

#include "account/support/auth_screen_harness.h"
#include "app/account/onboard_pager.h"
#include "app/account/onboard_pane.h"
#include "app/backend/client/backend_errors.h"
#include "app/ui/orvo_text_field.h"
#include "ui/support/test_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

using namespace orvo;
using namespace account_test;
using account::AuthScreen;
using platform::HapticKind;

class AuthScreenTest : public AuthScreenHarness
{
    Q_OBJECT
private slots:
    void initTestCase() { startApp(); }
    void init() { openScreen(); }
    void cleanup() { screen.reset(); }
    void cleanupTestCase() { app.stop(); }

    // Together the rows require: spaces around the address are allowed, something before the @, a
    // dot after the @ but not right after it, and no dot at the end.
    void looksLikeEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("shortest") << u"a@b.c"_qs << true;
        QTest::newRow("spaces around") << u"  me@orvo.test "_qs << true;
        QTest::newRow("at first") << u"@b.c"_qs << false;
        QTest::newRow("no dot after at") << u"a.b@c"_qs << false;
        QTest::newRow("dot right after at, later dot") << u"a@.b.c"_qs << false;
        QTest::newRow("ends with dot") << u"a@b.c."_qs << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no at") << u"orvo.test"_qs << false;
    }

    void looksLikeEmail()
    {
        QFETCH(QString, text);
        QTEST(AuthScreen::_looksLikeEmail(text), "ok");
    }

    void introShowsPagesDotsAndLinks()
    {
        QCOMPARE(screen->step(), AuthScreen::_Step::intro);
        // Three pages; the current page's dot is 22 wide and the others are 6.
        auto *pager = child<account::_Pager>(screen.get(), "onboardPager");
        QCOMPARE(pager->count(), 3);
        QStringList titles;
        for (int i = 0; i < 3; ++i)
            titles << pager->pane(i)->title();
        QCOMPARE(titles, (QStringList{u"Private. Fast. Yours."_qs, u"Threat Protection"_qs, u"Dark Web Monitor"_qs}));
        QCOMPARE(pager->dotWidth(0), 22.0);
        QCOMPARE(pager->dotWidth(1), 6.0);
        QCOMPARE(child<QLabel>(screen.get(), "brandName")->text(), u"Orvo VPN"_qs);

        // A swipe to the left shows the next page; its dot widens on the animation.
        QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(300, 150));
        QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(120, 150));
        QCOMPARE(screen->page(), 1);
        QTRY_COMPARE(pager->dotWidth(1), 22.0);
        QTRY_COMPARE(pager->dotWidth(0), 6.0);
        QString path = shell::AppFixture::screenshot(screen.get(), u"auth_intro"_qs);
        QVERIFY(!path.isEmpty());

        click("privacyButton");
        // The privacy link opens /privacy.html on the backend's host and gives a selection haptic.
        QTRY_COMPARE(app.platform().launched.size(), 1);
        QCOMPARE(app.platform().launched.first().path(), u"/privacy.html"_qs);
        QCOMPARE(app.platform().launched.first().host(), app.backend().baseUrl().host());
        QVERIFY(app.platform().haptics.contains(HapticKind::selectionClick));

        openEmailStep();
        QCOMPARE(QApplication::focusWidget(), emailInput());
    }

    void formChecksBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("focused");
        QTest::newRow("bad email") << u"me@orvo"_qs << u"secret"_qs << AuthScreen::kInvalidEmail << QString()
                                   << AuthScreen::kInvalidEmail << u"emailInput"_qs;
        QTest::newRow("empty password") << member << QString() << QString() << AuthScreen::kEnterPassword
                                        << AuthScreen::kEnterPasswordBanner << u"passwordInput"_qs;
    }

    void formChecksBeforeAnyRequest()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        openEmailStep();
        typeEmail(email);
        // Return moves on even with an invalid address; the checks run only when the password
        // field submits.
        QTest::keyClick(emailInput(), Qt::Key_Return); // Enter moves on to the password
        QCOMPARE(QApplication::focusWidget(), passwordInput());
        QTest::keyClicks(passwordInput(), password);
        QTest::keyClick(passwordInput(), Qt::Key_Return);
        QTEST(screen->emailError(), "emailError");
        QTEST(screen->passwordError(), "passwordError");
        QTEST(visibleBanner(), "banner");
        QTEST(QApplication::focusWidget()->objectName(), "focused");
        // Neither row sends a request: the screen is not busy and no session exists.
        QVERIFY(!screen->busy());
        QVERIFY(!backend::Brain::instance().currentSession());
        // Only the bad-address row gets here; appending ".test" makes the address valid, and
        // typing clears the field's message.
        if (!screen->emailError().isEmpty()) {
            // Typing clears the field's message.
            QTest::keyClicks(emailInput(), u".test"_qs);
            QCOMPARE(child<ui::OrvoTextField>(screen.get(), "emailField")->error(), QString());
        }
    }

    void wrongPasswordIsShownInWords()
    {
        openEmailStep();
        typeEmail(member);
        QTest::keyClicks(passwordInput(), u"nope"_qs);
        click("signInButton");
        // Right after the click the screen is busy, the code button is disabled and a busy hint is
        // visible.
        QVERIFY(screen->busy());
        QVERIFY(!button("codeButton")->isEnabled());
        const auto hints = screen->findChildren<QWidget *>(u"busyHint"_qs);
        QVERIFY(std::any_of(hints.begin(), hints.end(), [](QWidget *hint) { return hint->isVisible(); }));
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(screen->passwordError(), AuthScreen::kWrongPassword);
        QCOMPARE(visibleBanner(), AuthScreen::kWrongPasswordBanner);
        QCOMPARE(screen->step(), AuthScreen::_Step::email);
        // A refused password ends with a heavy-impact haptic.
        QCOMPARE(app.platform().haptics.last(), HapticKind::heavyImpact);
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_email_error"_qs).isEmpty());
    }

    void passwordIsSentAsTypedAndEmailTrimmed()
    {
        openEmailStep();
        // The session stores the trimmed address, so the spaces typed around it are dropped.
        typeEmail(u"  "_qs + member + u" "_qs);
        QTest::keyClicks(passwordInput(), kPassword); // leading and trailing spaces belong to it
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_email"_qs).isEmpty());
        QTest::keyClick(passwordInput(), Qt::Key_Return);
        QTRY_VERIFY(backend::Brain::instance().currentSession().has_value());
        QCOMPARE(backend::Brain::instance().currentEmail().value_or(QString()), member);
        QCOMPARE(screen->bannerError(), QString());
    }

    void codeFlowCountsDownAndVerifiesOnTheSixthDigit()
    {
        // The test clock drives the screen's timers, so advance moves the countdown without real
        // waiting.
        ui::TestClock clock;
        openEmailStep();
        typeEmail(member);
        click("codeButton");
        QTRY_COMPARE(screen->step(), AuthScreen::_Step::code);
        QCOMPARE(screen->pendingEmail(), member);
        QCOMPARE(child<QLabel>(screen.get(), "codeSubtitle")->text(),
                 u"We sent a 6-digit code to "_qs + member + u"."_qs);
        QCOMPARE(QApplication::focusWidget(), codeInput());
        QCOMPARE(button("resendButton")->text(), u"Resend code in 30s"_qs);
        QVERIFY(!button("resendButton")->isEnabled());
        clock.advance(1000);
        QCOMPARE(button("resendButton")->text(), u"Resend code in 29s"_qs);
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_code"_qs).isEmpty());
        // After 30 seconds in all, the button reads without a count, is enabled, and its timer has
        // stopped.
        clock.advance(29'000);
        QCOMPARE(button("resendButton")->text(), u"Resend code"_qs);
        QVERIFY(button("resendButton")->isEnabled());
        QVERIFY(!screen->resendTimerRunning());

        // A resend restarts the countdown at 30 and sends a fresh code.
        click("resendButton");
        QTRY_COMPARE(button("resendButton")->text(), u"Resend code in 30s"_qs);
        // A second code mail in the mailbox shows that the resend reached the backend.
        QTRY_COMPARE(app.backend().mailbox(member).size(), 2);

        // Too short: a banner, no request. Letters are not accepted at all.
        QTest::keyClicks(codeInput(), u"12a"_qs);
        QCOMPARE(codeInput()->text(), u"12"_qs);
        QTest::keyClick(codeInput(), Qt::Key_Return);
        QCOMPARE(visibleBanner(), AuthScreen::kShortCode);
        codeInput()->clear();

        const QString code = app.backend().latestCode(member);
        QCOMPARE(code.size(), 6);
        // Five digits start nothing; the sixth starts the check without Return.
        QTest::keyClicks(codeInput(), code.left(5));
        QVERIFY(!screen->busy());
        QTest::keyClicks(codeInput(), code.right(1));
        QVERIFY(screen->busy()); // started by the sixth digit alone
        QTRY_VERIFY(backend::Brain::instance().currentSession().has_value());
    }

    void wrongCodeAndSecondDigitWhileBusy()
    {
        openEmailStep();
        typeEmail(member);
        click("codeButton");
        QTRY_COMPARE(screen->step(), AuthScreen::_Step::code);
        const QString code = app.backend().latestCode(member);
        // Picks six digits that differ from the real code.
        const QString wrong = code == u"000000"_qs ? u"111111"_qs : u"000000"_qs;
        // Each check the stand-in receives takes 400 ms and uses up one of these delays.
        constexpr int kDelays = 5;
        // The 400 ms delay keeps the first check running while the sixth digit is typed again.
        QVERIFY(app.backend().setFault(u"/auth/v1/verify"_qs, 0, {}, u"application/json"_qs, 400, kDelays));
        QTest::keyClicks(codeInput(), wrong);
        QVERIFY(screen->busy());
        // Editing the sixth digit again while the first check runs starts no second one.
        QTest::keyClick(codeInput(), Qt::Key_Backspace);
        QTest::keyClicks(codeInput(), wrong.right(1));
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(visibleBanner(), AuthScreen::kCodeRefused);
        // Reads the faults left in the dev backend; one delay used up means exactly one verify
        // request arrived.
        const QJsonArray faults = QJsonDocument::fromJson(app.backend().get(u"/_dev/faults"_qs)).array();
        int left = 0;
        for (const QJsonValue &fault : faults)
            if (fault[u"endpoint"_qs].toString() == u"/auth/v1/verify"_qs) left = fault[u"count"_qs].toInt();
        QCOMPARE(kDelays - left, 1);
        // Cleared so later tests get undelayed checks.
        app.backend().clearFaults();
        QVERIFY(!backend::Brain::instance().currentSession());
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_code_error"_qs).isEmpty());
    }

    void leavingTheScreenStopsTheCountdown()
    {
        ui::TestClock clock;
        openEmailStep();
        typeEmail(member);
        click("codeButton");
        QTRY_COMPARE(screen->step(), AuthScreen::_Step::code);
        // One timer runs the resend countdown; destroying the screen must disarm it.
        QCOMPARE(clock.armedTimers(), 1);
        screen.reset();
        QCOMPARE(clock.armedTimers(), 0);
        // Advancing the clock afterwards runs it with no screen left.
        clock.advance(5000);
    }

    // Last of the requests: it ends with a failed code request.
    void failedResendShowsAfterChangingEmail()
    {
        ui::TestClock clock;
        openEmailStep();
        typeEmail(member);
        click("codeButton");
        QTRY_COMPARE(screen->step(), AuthScreen::_Step::code);
        // 30 seconds pass, so the resend button is enabled.
        clock.advance(30'000);
        QVERIFY(app.backend().setFault(u"/auth/v1/otp"_qs, 500, R"({"msg":"mailer down"})"));
        click("resendButton");
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(screen->step(), AuthScreen::_Step::code);
        // The failure is stored as the e-mail error even on the code step, where the e-mail field
        // is hidden.
        QCOMPARE(screen->emailError(), AuthScreen::kCouldNotSend);
        QVERIFY(
            !child<ui::OrvoTextField>(screen.get(), "emailField")->isVisible()); // seen only after changing the address

        click("changeEmailButton");
        // Changing the address resets the countdown, clears the code and shows the stored error on
        // the e-mail field.
        QCOMPARE(screen->step(), AuthScreen::_Step::email);
        QCOMPARE(screen->resendSeconds(), 0);
        QCOMPARE(codeInput()->text(), QString());
        QCOMPARE(child<ui::OrvoTextField>(screen.get(), "emailField")->error(), AuthScreen::kCouldNotSend);

        click("backButton");
        // Going back to the intro clears both the field error and the banner.
        QCOMPARE(screen->step(), AuthScreen::_Step::intro);
        QCOMPARE(screen->emailError(), QString());
        QCOMPARE(screen->bannerError(), QString());
    }
};

QTEST_MAIN(AuthScreenTest)
#include "auth_screen_test.moc"
