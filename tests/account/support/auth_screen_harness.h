#pragma once
// What every sign-in screen test needs: the application with the dev backend behind Brain, a member
// account, a fresh screen per test, and the gestures a person makes on it.

#include "shell/support/app_fixture.h"
#include "app/account/auth_screen.h"
#include "app/account/error_banner.h"
#include "app/backend/brain.h"
#include "app/ui/orvo_button.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace account_test {

inline const QString kPassword = QStringLiteral("  correct horse  ");

template <typename T> T *child(QWidget *root, const char *name)
{
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found) qFatal("no child %s", name);
    return found;
}

class AuthScreenHarness : public QObject
{
protected:
    orvo::shell::AppFixture app;
    std::unique_ptr<orvo::account::AuthScreen> screen;
    QString member = QStringLiteral("member@orvo.test");

    void startApp()
    {
        QString error;
        // Resends run on virtual time; the stand-in's own send interval would refuse them.
        app.backend().setExtraArguments({u"--email-code-interval"_qs, u"0"_qs});
        QVERIFY2(app.start(&error), qPrintable(error));
        QVERIFY(!app.backend().addUser(member, kPassword).isEmpty());
    }

    // Signed out, nothing recorded, no faults, and a new screen on show.
    void openScreen()
    {
        if (orvo::backend::Brain::instance().currentSession()) QCoro::waitFor(signOutNow());
        app.platform().haptics.clear();
        app.platform().launched.clear();
        app.backend().clearFaults();
        screen = std::make_unique<orvo::account::AuthScreen>();
        screen->resize(420, 760);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    QLineEdit *emailInput() { return child<QLineEdit>(screen.get(), "emailInput"); }
    QLineEdit *passwordInput() { return child<QLineEdit>(screen.get(), "passwordInput"); }
    QLineEdit *codeInput() { return child<QLineEdit>(screen.get(), "codeInput"); }
    orvo::ui::OrvoButton *button(const char *name) { return child<orvo::ui::OrvoButton>(screen.get(), name); }

    QString visibleBanner()
    {
        for (auto *banner : screen->findChildren<orvo::account::_ErrorBanner *>()) {
            if (banner->isVisible()) return banner->message();
        }
        return {};
    }
    void click(const char *name)
    {
        orvo::ui::OrvoButton *target = button(name);
        QVERIFY2(target->isVisible() && target->isEnabled(), name);
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void openEmailStep()
    {
        click("goToSignInButton");
        QCOMPARE(screen->step(), orvo::account::AuthScreen::_Step::email);
    }
    void typeEmail(const QString &email)
    {
        emailInput()->setFocus();
        emailInput()->clear();
        QTest::keyClicks(emailInput(), email);
    }

private:
    static QCoro::Task<> signOutNow() { co_await orvo::backend::Brain::instance().signOut(); }
};

} // namespace account_test
