// The sign-in screen's code-request failures, in a process of their own: each begins with a
// backend client that has seen no earlier failure.

#include "shell/support/app_fixture.h"
#include "app/account/auth_screen.h"
#include "app/account/error_banner.h"
#include "app/account/onboard_pager.h"
#include "app/account/onboard_pane.h"
#include "app/backend/brain.h"
#include "app/backend/client/backend_errors.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_text_field.h"
#include "ui/support/test_clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace orvo;
using account::AuthScreen;
using shell::HapticKind;

namespace {

const QString kPassword = QStringLiteral("  correct horse  ");

template <typename T> T *child(QWidget *root, const char *name)
{
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found) qFatal("no child %s", name);
    return found;
}

QCoro::Task<> signOutNow()
{
    co_await backend::Brain::instance().signOut();
}

} // namespace

class AuthRefusalsTest : public QObject
{
    Q_OBJECT
private:
    shell::AppFixture app;
    std::unique_ptr<AuthScreen> screen;
    QString member;

    QLineEdit *emailInput() { return child<QLineEdit>(screen.get(), "emailInput"); }
    QLineEdit *passwordInput() { return child<QLineEdit>(screen.get(), "passwordInput"); }
    QLineEdit *codeInput() { return child<QLineEdit>(screen.get(), "codeInput"); }
    ui::OrvoButton *button(const char *name) { return child<ui::OrvoButton>(screen.get(), name); }
    QString visibleBanner()
    {
        for (auto *banner : screen->findChildren<account::_ErrorBanner *>()) {
            if (banner->isVisible()) return banner->message();
        }
        return {};
    }
    void click(const char *name)
    {
        ui::OrvoButton *target = button(name);
        QVERIFY2(target->isVisible() && target->isEnabled(), name);
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void openEmailStep()
    {
        click("goToSignInButton");
        QCOMPARE(screen->step(), AuthScreen::_Step::email);
    }
    void typeEmail(const QString &email)
    {
        emailInput()->setFocus();
        emailInput()->clear();
        QTest::keyClicks(emailInput(), email);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Resends run on virtual time; the stand-in's own send interval would refuse them.
        app.backend().setExtraArguments({u"--email-code-interval"_qs, u"0"_qs});
        QVERIFY2(app.start(&error), qPrintable(error));
        member = QStringLiteral("member@orvo.test");
        QVERIFY(!app.backend().addUser(member, kPassword).isEmpty());
    }

    void init()
    {
        if (backend::Brain::instance().currentSession()) QCoro::waitFor(signOutNow());
        app.platform().haptics.clear();
        app.platform().launched.clear();
        app.backend().clearFaults();
        screen = std::make_unique<AuthScreen>();
        screen->resize(420, 760);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    void cleanup() { screen.reset(); }

    void cleanupTestCase() { app.stop(); }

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
        if (kind == 0) QTEST(AuthScreen::_isNoAccountRefusal(backend::AuthException(422, u"x"_qs, message)), "noAccount");
        else QTEST(AuthScreen::_isNoAccountRefusal(backend::TransportException(message)), "noAccount");
    }

    // Last: stops the backend.
    void transportFailureIsNotANoAccountRefusal()
    {
        openEmailStep();
        typeEmail(member);
        app.backend().stop();
        click("codeButton");
        QTRY_VERIFY_WITH_TIMEOUT(!screen->busy(), 20'000);
        QCOMPARE(screen->emailError(), AuthScreen::kCouldNotSend);
        QCOMPARE(screen->step(), AuthScreen::_Step::email);
    }
};

QTEST_MAIN(AuthRefusalsTest)
#include "auth_refusals_test.moc"
