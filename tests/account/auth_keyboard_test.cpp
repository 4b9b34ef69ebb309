// The sign-in screen with the keyboard alone and with a screen reader: where focus goes after
// each key, what the accessible tree says, which alerts are announced; and user text shown as
// typed, never as markup.

#include "account/support/auth_screen_harness.h"
#include "app/account/error_banner.h"
#include "app/account/onboard_pager.h"
#include "app/ui/orvo_accessibility.h"
#include "app/ui/orvo_focus_ring.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_pressable.h"

#include <QAccessible>
#include <QLabel>

using namespace orvo;
using namespace account_test;
using account::AuthScreen;

namespace {

// One announcement received by the alert listener: the role the source widget reported and the
// text spoken.
struct Heard
{
    QAccessible::Role role;
    QString name;
};

// A function-local static shared by the free listen callback and the tests; init clears it, so
// each test sees only its own alerts.
QList<Heard> &heard()
{
    static QList<Heard> alerts;
    return alerts;
}

// Installed in initTestCase; the role is queried when the alert fires, which is what the banner
// checks compare against.
void listen(QWidget *source, const QString &text)
{
    heard().append({QAccessible::queryAccessibleInterface(source)->role(), text});
}

// Returns the names used in the third column of journeys_data; a value not listed gives an empty
// string, so the comparison fails.
QString stepName(AuthScreen::_Step step)
{
    switch (step) {
    case AuthScreen::_Step::intro: return u"intro"_qs;
    case AuthScreen::_Step::email: return u"email"_qs;
    case AuthScreen::_Step::code: return u"code"_qs;
    }
    return {};
}

} // namespace

class AuthKeyboardTest : public AuthScreenHarness
{
    Q_OBJECT
private:
    // Tokens are separated by spaces, and each is sent to whichever widget has focus at that
    // moment, so focus changes between tokens are followed. An empty string presses nothing. In
    // "type:" tokens, "member" and "password" stand for the harness account address and password;
    // any other word is typed as written.
    void pressKeys(const QString &keys)
    {
        for (const QString &key : keys.split(u' ', Qt::SkipEmptyParts)) {
            QWidget *target = QApplication::focusWidget();
            // Fails with the token's name when nothing has focus.
            QVERIFY2(target, qPrintable(key));
            if (key.startsWith(u"type:"_qs)) {
                // mid(5) drops the "type:" prefix.
                const QString what = key.mid(5);
                QTest::keyClicks(target, what == u"member"_qs ? member : what == u"password"_qs ? kPassword : what);
            } else if (key == u"Return"_qs) QTest::keyClick(target, Qt::Key_Return);
            else if (key == u"Enter"_qs) QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            else if (key == u"Escape"_qs) QTest::keyClick(target, Qt::Key_Escape);
            else if (key == u"Tab"_qs) QTest::keyClick(target, Qt::Key_Tab);
            else if (key == u"Backtab"_qs) QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (key == u"Right"_qs) QTest::keyClick(target, Qt::Key_Right);
            else QFAIL(qPrintable(u"unknown key "_qs + key));
        }
    }

    // Returns an empty string when no widget has focus.
    QString focusedName() const
    {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }

private slots:
    void initTestCase()
    {
        // One app serves the whole process; only the screen is rebuilt for each test.
        startApp();
        ui::setAlertListener(listen);
    }
    void init()
    {
        // The screen must be the active window for key clicks and focus changes to land; heard is
        // cleared after opening, so alerts raised while opening are not counted.
        openScreen();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        heard().clear();
    }
    // Dropping the screen lets the next test start again on the intro step.
    void cleanup() { screen.reset(); }
    void cleanupTestCase()
    {
        // The listener is removed before the app stops.
        ui::setAlertListener({});
        app.stop();
    }

    void journeys_data()
    {
        // Each step: the keys pressed | the control focused after them | the step shown.
        QTest::addColumn<QStringList>("steps");
        // The first step has no keys and checks the starting state. Both Return and keypad Enter
        // open the e-mail step, and Escape returns focus to goToSignInButton.
        QTest::newRow("intro to e-mail and back") << QStringList{
            u"|goToSignInButton|intro"_qs, u"Return|emailInput|email"_qs, u"Escape|goToSignInButton|intro"_qs,
            u"Enter|emailInput|email"_qs};
        // From goToSignInButton, Tab wraps to privacyButton and then to the pager. Right keeps
        // focus on the pager, and Backtab from goToSignInButton lands on the pager.
        QTest::newRow("no invisible stops on the intro") << QStringList{
            u"Tab|privacyButton|intro"_qs, u"Tab|onboardPager|intro"_qs, u"Right|onboardPager|intro"_qs,
            u"Tab|goToSignInButton|intro"_qs, u"Backtab|onboardPager|intro"_qs};
        // Tab wraps from backButton to emailInput, and Return on backButton goes back to the intro
        // with focus on goToSignInButton.
        QTest::newRow("tab order of the e-mail step") << QStringList{
            u"Return|emailInput|email"_qs, u"Tab|passwordInput|email"_qs, u"Tab|signInButton|email"_qs,
            u"Tab|codeButton|email"_qs, u"Tab|backButton|email"_qs, u"Tab|emailInput|email"_qs,
            u"Backtab|backButton|email"_qs, u"Return|goToSignInButton|intro"_qs};
        // After typing the address, three Tabs pass passwordInput and signInButton to reach
        // codeButton. The first Escape leaves the code step for emailInput, the second leaves for
        // the intro.
        QTest::newRow("code step and back by Escape") << QStringList{
            u"Return|emailInput|email"_qs, u"type:member Tab Tab Tab|codeButton|email"_qs,
            u"Return|codeInput|code"_qs, u"Tab|verifyButton|code"_qs, u"Escape|emailInput|email"_qs,
            u"Escape|goToSignInButton|intro"_qs};
        // Return in the e-mail field moves to the password field; after a refused password, focus
        // stays on the password field. The banner is checked after the loop.
        QTest::newRow("wrong password keeps the user on the field") << QStringList{
            u"Return|emailInput|email"_qs, u"type:member Return|passwordInput|email"_qs,
            u"type:nope Return|passwordInput|email"_qs};
        // "signed in" in the focus column stands for a session existing; the step column is then
        // not checked.
        QTest::newRow("sign in with the keyboard alone") << QStringList{
            u"Enter|emailInput|email"_qs, u"type:member Return|passwordInput|email"_qs,
            u"type:password Return|signed in|email"_qs};
    }

    void journeys()
    {
        QFETCH(QStringList, steps);
        // Checked before any key, so every row starts from the same focus.
        QCOMPARE(focusedName(), u"goToSignInButton"_qs); // where the user acts first
        for (const QString &step : steps) {
            const QStringList parts = step.split(u'|');
            pressKeys(parts[0]);
            // Once a session exists, focus and step are no longer compared.
            if (parts[1] == u"signed in"_qs) {
                QTRY_VERIFY(backend::Brain::instance().currentSession().has_value());
                continue;
            }
            // Waits for any request to finish before comparing focus and step.
            QTRY_VERIFY(!screen->busy());
            QTRY_COMPARE(focusedName(), parts[1]);
            QCOMPARE(stepName(screen->step()), parts[2]);
            // Once the keyboard is used, focus is always visible: the ring on controls, the fields'
            // own border on inputs. (Before the first key, as on the web, no ring.)
            QWidget *focused = QApplication::focusWidget();
            // False only for a step with no keys, such as the first one.
            const bool keyboardUsed = !parts[0].isEmpty();
            if (keyboardUsed &&
                (qobject_cast<ui::OrvoPressable *>(focused) || qobject_cast<account::_Pager *>(focused))) {
                QTRY_VERIFY2(ui::OrvoFocusRing::shown() && ui::OrvoFocusRing::shown()->target() == focused,
                             qPrintable(step));
            }
        }
        // Only this row checks the banner, after its last step.
        if (QTest::currentDataTag() == QByteArrayLiteral("wrong password keeps the user on the field"))
            QCOMPARE(visibleBanner(), AuthScreen::kWrongPasswordBanner);
    }

    void focusRingScreenshots()
    {
        // On a fresh screen focus is on goToSignInButton, so this Tab wraps to privacyButton.
        pressKeys(u"Tab"_qs);
        QTRY_VERIFY(ui::OrvoFocusRing::shown());
        QTest::qWait(30);
        // An empty path means the screenshot was not saved.
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_focus_privacy"_qs).isEmpty());
        pressKeys(u"Tab"_qs);
        QTRY_COMPARE(focusedName(), u"onboardPager"_qs);
        QTest::qWait(30);
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_focus_pager"_qs).isEmpty());
        // Tab reaches goToSignInButton, Return opens the e-mail step, and after the address two
        // Tabs pass the password field to signInButton.
        pressKeys(u"Tab Return type:member Tab Tab"_qs);
        QTRY_COMPARE(focusedName(), u"signInButton"_qs);
        QTest::qWait(30);
        QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_focus_sign_in"_qs).isEmpty());
    }

    void screenReadersHearNamesRolesAndAlerts()
    {
        auto role = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->role(); };
        auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        // The privacy control is a link to screen readers, not a button.
        QCOMPARE(role(button("privacyButton")), QAccessible::Link);
        QCOMPARE(name(button("privacyButton")), u"Privacy Policy"_qs);
        QCOMPARE(role(button("goToSignInButton")), QAccessible::Button);
        QCOMPARE(name(button("goToSignInButton")), u"Sign In"_qs);
        auto *pager = child<account::_Pager>(screen.get(), "onboardPager");
        // The pager's name gives its position and the current page title, and it changes with
        // setPage.
        QCOMPARE(name(pager), u"Page 1 of 3: Private. Fast. Yours."_qs);
        screen->setPage(1);
        QCOMPARE(name(pager), u"Page 2 of 3: Threat Protection"_qs);

        // Names, not hints.
        QCOMPARE(role(emailInput()), QAccessible::EditableText);
        QCOMPARE(name(emailInput()), u"Email"_qs);
        QCOMPARE(name(passwordInput()), u"Password"_qs);
        QCOMPARE(name(codeInput()), u"Six-digit code"_qs);
        // Every control the keyboard can reach has a name.
        for (QWidget *w : screen->findChildren<QWidget *>()) {
            // Widgets that cannot take Tab focus are skipped, and so are those that pass focus to
            // a proxy, since the proxy is checked in its own turn.
            if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
            QVERIFY2(!name(w).isEmpty(), qPrintable(w->objectName() + u" of "_qs + w->metaObject()->className()));
        }

        // Errors are announced: the banner as an alert message, a field's own message when no
        // banner says it.
        pressKeys(u"Return type:me@orvo Return Return"_qs);
        QCOMPARE(screen->bannerError(), AuthScreen::kInvalidEmail);
        QTRY_VERIFY(!heard().isEmpty());
        QCOMPARE(heard().last().role, QAccessible::AlertMessage);
        QCOMPARE(heard().last().name, AuthScreen::kInvalidEmail);
        // Exactly one announcement: the banner is heard, and the field's message is not heard as
        // well.
        QCOMPARE(heard().size(), 1);
        auto *banner = screen->findChildren<account::_ErrorBanner *>().at(1);
        QCOMPARE(role(banner), QAccessible::AlertMessage);

        // Cleared so the next count covers only the code request.
        heard().clear();
        typeEmail(u"stranger@orvo.test"_qs);
        click("codeButton");
        QTRY_VERIFY(!screen->busy());
        // The no-account refusal shows no banner, so the field's message is the one announcement.
        QCOMPARE(heard().size(), 1);
        QCOMPARE(heard().last().role, QAccessible::AlertMessage);
        QVERIFY(heard().last().name.startsWith(u"No Orvo account uses that email"_qs));
    }

    // Addresses that look like markup, an entity or a line break, plus one long enough to force
    // wrapping.
    void userTextIsShownAsTyped_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("underline") << u"<u>big</u>@example.com"_qs;
        QTest::newRow("bold") << u"<b>bold</b>@orvo.test"_qs;
        QTest::newRow("entity") << u"a&amp;b@orvo.test"_qs;
        QTest::newRow("image tag") << u"<img/src=x>@orvo.test"_qs;
        QTest::newRow("line break") << u"one<br>two@orvo.test"_qs;
        QTest::newRow("long address")
            << u"a.very.long.mailbox.name.that.goes.on.and.on.for.a.while@subdomain.of.a.long.example.org"_qs;
    }

    void userTextIsShownAsTyped()
    {
        QFETCH(QString, address);
        // The address must exist in the backend so a code is sent and the code step opens.
        QVERIFY(!app.backend().addUser(address).isEmpty());
        openEmailStep();
        typeEmail(address);
        click("codeButton");
        QTRY_COMPARE(screen->step(), AuthScreen::_Step::code);
        auto *subtitle = child<QLabel>(screen.get(), "codeSubtitle");
        const QString sentence = u"We sent a 6-digit code to "_qs + address + u"."_qs;
        QCOMPARE(subtitle->text(), sentence);
        // Every label on the screen must be plain text, apart from labels that only show an image.
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->text().isEmpty() && !label->pixmap().isNull())
                continue; // an image, such as the brand's badge
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
        // Laid out as the characters typed: as wide as the literal text, or wrapped within the
        // label, never wider than it.
        const QFontMetrics metrics(subtitle->font());
        QTRY_VERIFY(subtitle->width() > 0);
        // If the sentence fits on one line at the label's width, the height at that width must
        // equal the height at 10,000 pixels, meaning no wrapping. Otherwise the label must wrap to
        // more than one line and still fit inside its own width.
        if (metrics.horizontalAdvance(sentence) <= subtitle->width()) {
            QCOMPARE(subtitle->heightForWidth(subtitle->width()), subtitle->heightForWidth(10'000));
            QVERIFY(subtitle->sizeHint().width() >= metrics.horizontalAdvance(sentence));
        } else {
            QVERIFY(subtitle->heightForWidth(subtitle->width()) > metrics.height());
            QVERIFY(subtitle->minimumSizeHint().width() <= subtitle->width());
            QVERIFY(subtitle->height() >= subtitle->heightForWidth(subtitle->width()));
        }
        if (QTest::currentDataTag() == QByteArrayLiteral("long address"))
            QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"auth_code_long_address"_qs).isEmpty());

        // The error banner and a field's message are plain text too.
        auto *banner = new account::_ErrorBanner(screen.get());
        banner->setMessage(address);
        QCOMPARE(banner->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        // The message comes back exactly as it was set.
        QCOMPARE(banner->message(), address);
    }
};

QTEST_MAIN(AuthKeyboardTest)
#include "auth_keyboard_test.moc"
