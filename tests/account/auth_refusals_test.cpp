// The sign-in screen's code-request failures, in a process of their own: each begins with a
// backend client that has seen no earlier failure.

#include "account/support/auth_screen_harness.h"
#include "app/backend/client/backend_errors.h"

using namespace orvo;
using namespace account_test;
using account::AuthScreen;

class AuthRefusalsTest : public AuthScreenHarness
{
    Q_OBJECT
private slots:
    // One app serves the whole process; each test gets a new screen from init.
    void initTestCase() { startApp(); }
    void init() { openScreen(); }
    void cleanup() { screen.reset(); }
    void cleanupTestCase() { app.stop(); }

    // The screen stays on the e-mail step with the message on the field, and an empty mailbox
    // shows that no code mail was sent.
    void unknownAddressGetsTheNoAccountMessage()
    {
        openEmailStep();
        typeEmail(u"stranger@orvo.test"_qs);
        click("codeButton");
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(screen->step(), AuthScreen::_Step::email);
        QVERIFY(screen->emailError().startsWith(u"No Orvo account uses that email"_qs));
        QVERIFY(app.backend().mailbox(u"stranger@orvo.test"_qs).isEmpty());
    }

    // Kind 0 builds an AuthException with status 422, and kind 1 builds a TransportException. A
    // message that sounds like a missing account counts only when it comes from auth.
    void onlyAnAuthRefusalMeansNoAccount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("noAccount");
        QTest::newRow("signups refused") << 0 << u"Signups not allowed for otp"_qs << true;
        QTest::newRow("user not found") << 0 << u"User not found"_qs << true;
        QTest::newRow("rate limited") << 0 << u"Email rate limit exceeded"_qs << false;
        QTest::newRow("host not found") << 1 << u"Host auth.orvo.example not found"_qs << false;
        QTest::newRow("does not exist, from transport") << 1 << u"Socket does not exist"_qs << false;
    }

    void onlyAnAuthRefusalMeansNoAccount()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        if (kind == 0)
            QTEST(AuthScreen::_isNoAccountRefusal(backend::AuthException(422, u"x"_qs, message)), "noAccount");
        else
            QTEST(AuthScreen::_isNoAccountRefusal(backend::TransportException(message)), "noAccount");
    }

    // Last: stops the backend.
    void transportFailureIsNotANoAccountRefusal()
    {
        openEmailStep();
        typeEmail(member);
        // With the backend stopped, the request fails in transport, and the 20 second wait gives
        // that failure time to surface. Qt Test runs slots in declaration order, which is why this
        // slot comes last.
        app.backend().stop();
        click("codeButton");
        QTRY_VERIFY_WITH_TIMEOUT(!screen->busy(), 20'000);
        QCOMPARE(screen->emailError(), AuthScreen::kCouldNotSend);
        QCOMPARE(screen->step(), AuthScreen::_Step::email);
    }
};

QTEST_MAIN(AuthRefusalsTest)
#include "auth_refusals_test.moc"
