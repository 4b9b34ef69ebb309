// The toolkit pieces screens rely on: awaiting pages and modals, notices and tooltips on the
// clock seam, the cross-fade, busy buttons, the code field's hint.

#include "app/ui/orvo_accessibility.h"
#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_bottom_sheet.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_cross_fade.h"
#include "app/ui/orvo_dialog.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_switch.h"
#include "app/ui/orvo_tab_pages.h"
#include "app/ui/orvo_text_field.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_focus_ring.h"
#include "app/ui/orvo_tooltip.h"
#include "ui/support/test_clock.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace orvo::ui;
using namespace std::chrono_literals;

namespace {

// Exercises the shared UI toolkit on shown widgets: navigation and modal results, notices,
// tooltips, the cross-fade, buttons, labels, theme numbers and the code field. Pushes and modals
// hand back a value through a coroutine. awaitPush and awaitModal start that coroutine and let it
// run up to its co_await, then drop the task, and the test later polls the Awaited record the
// coroutine fills in on resumption. Anything timed on OrvoClock (notice expiry, tooltip delay,
// cross-fade length) runs under a TestClock, so checks can sit exactly one millisecond either side
// of a deadline; deletions and animations outside that clock are waited for with QTRY_VERIFY.
struct Awaited
{
    // Set only after the awaited operation resumes the coroutine, so a false value means the page
    // or modal is still pending.
    bool done = false;
    // Stays an invalid QVariant when the page or modal is dismissed without a value.
    QVariant value;
};

// Runs eagerly up to the co_await and returns the dropped task to the caller; out is written by
// reference after the pop, so it must outlive the pushed page.
QCoro::Task<> awaitPush(OrvoNavigator *navigator, QWidget *page, Awaited &out)
{
    out.value = co_await navigator->push(page);
    out.done = true;
}

QCoro::Task<> awaitModal(OrvoModal *modal, Awaited &out)
{
    out.value = co_await modal->openForResult();
    out.done = true;
}

} // namespace

class ToolkitTest : public QObject
{
    Q_OBJECT
private slots:
    void navigatorHandsBackThePopValue()
    {
        QWidget window;
        window.resize(400, 300);
        // The navigator is parented to the window, which destroys it at the end of the test.
        auto *navigator = new OrvoNavigator(&window);
        navigator->resize(400, 300);
        auto *first = new QLabel(u"first"_qs);
        navigator->setRoot(first);
        window.show();

        Awaited a, b;
        QPointer<QWidget> pageA = new QLabel(u"a"_qs);
        // Each push suspends its coroutine, so both stay pending; with the root page the stack is
        // three deep.
        awaitPush(navigator, pageA, a);
        QPointer<QWidget> pageB = new QLabel(u"b"_qs);
        awaitPush(navigator, pageB, b);
        QCOMPARE(navigator->depth(), 3);
        QCOMPARE(navigator->currentWidget(), pageB.data());

        // The pop returns true and resumes only the top page's coroutine with 42; the page below
        // stays pending.
        QVERIFY(navigator->pop(42));
        QTRY_VERIFY(b.done);
        QVERIFY(!a.done);
        QCOMPARE(b.value.toInt(), 42);
        QCOMPARE(navigator->currentWidget(), pageA.data());
        // The popped page is destroyed later rather than inside pop(), so the check polls until
        // the QPointer clears.
        QTRY_VERIFY(!pageB);

        // Every page above the first is dismissed without a value, which resumes a's coroutine
        // with an invalid QVariant.
        navigator->popToFirst();
        QTRY_VERIFY(a.done);
        QVERIFY(!a.value.isValid()); // dismissed without a value
        QCOMPARE(navigator->currentWidget(), first);
        // pop() refuses to remove the root page and returns false, leaving the depth at 1.
        QVERIFY(!navigator->pop()); // the first page stays
        QCOMPARE(navigator->depth(), 1);

    }

    void tabPagesKeepTheirState()
    {
        OrvoTabPages tabs;
        auto *one = new QLineEdit;
        auto *two = new QLineEdit;
        tabs.addTab(one);
        tabs.addTab(two);
        one->setText(u"typed"_qs);
        tabs.showTab(1);
        // An index past the last tab is ignored, so the current index stays 1.
        tabs.showTab(7); // out of range: stays
        QCOMPARE(tabs.currentIndex(), 1);
        tabs.showTab(0);
        // Switching tabs keeps the pages alive, so the line edit still holds its typed text.
        QCOMPARE(one->text(), u"typed"_qs);
    }

    void dialogAnswersWithTheClickedButton()
    {
        QWidget window;
        window.resize(600, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *dialog = new OrvoDialog(&window, u"Update available"_qs, u"Get it now?"_qs);
        dialog->addAction(u"Later"_qs, false);
        // The second argument of addAction is the value the dialog hands back when that button is
        // clicked.
        OrvoButton *download = dialog->addAction(u"Download"_qs, true, OrvoButton::Style::filled);
        Awaited answer;
        awaitModal(dialog, answer);
        // An opened modal registers as the window's topmost one, and stops being topmost once it
        // answers.
        QCOMPARE(OrvoModal::topmost(&window), dialog);
        QVERIFY(download->isVisible());
        QTest::mouseClick(download, Qt::LeftButton);
        QTRY_VERIFY(answer.done);
        QCOMPARE(answer.value, QVariant(true));
        QVERIFY(!OrvoModal::topmost(&window));

        // Escape and a click on the scrim dismiss without a value.
        auto *second = new OrvoDialog(&window, u"Sure?"_qs, QString());
        // Gives the button a value, so an invalid result after Escape can only come from the
        // dismissal.
        second->addAction(u"Yes"_qs, 1);
        Awaited escaped;
        awaitModal(second, escaped);
        QTest::keyClick(second, Qt::Key_Escape);
        QTRY_VERIFY(escaped.done);
        QVERIFY(!escaped.value.isValid());

        auto *sheet = new OrvoBottomSheet(&window);
        // The button is parented to the sheet's content area and laid out through content().
        auto *pick = new OrvoButton(u"Pick"_qs, OrvoButton::Style::filled, sheet->contentParent());
        sheet->content()->addWidget(pick);
        connect(pick, &OrvoButton::clicked, sheet, [sheet] { sheet->done(u"picked"_qs); });
        Awaited fromSheet;
        awaitModal(sheet, fromSheet);
        // The button sits below y = 250 in the 500-high window, that is in its lower half.
        QVERIFY(sheet->findChild<OrvoButton *>()->mapTo(&window, QPoint(0, 0)).y() > 250); // rises from the bottom
        QTest::mouseClick(pick, Qt::LeftButton);
        QTRY_VERIFY(fromSheet.done);
        QCOMPARE(fromSheet.value.toString(), u"picked"_qs);
        auto *scrimmed = new OrvoBottomSheet(&window);
        Awaited byScrim;
        awaitModal(scrimmed, byScrim);
        // (10, 10) is a corner of the sheet's scrim, away from its panel, so the click dismisses
        // rather than picks.
        QTest::mouseClick(scrimmed, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(byScrim.done);
        QVERIFY(!byScrim.value.isValid());
    }

    void noticesReplaceEachOtherAndExpireOnTheClock()
    {
        TestClock clock;
        QWidget window;
        window.resize(500, 400);
        auto *inner = new QWidget(&window);
        window.show();
        // The notice is shown from an inner widget but registers on the top-level window, which is
        // where current() finds it.
        OrvoNotice *info = OrvoNotice::show(inner, u"Copied."_qs);
        QCOMPARE(OrvoNotice::current(&window), info);
        QCOMPARE(info->kind(), OrvoNotice::Kind::info);
        QVERIFY(info->geometry().bottom() > 300); // at the bottom of the window
        QPointer<OrvoNotice> replaced = info;
        // A new notice replaces the window's current one; it lasts 3 s instead of the default.
        OrvoNotice *failure = OrvoNotice::show(&window, u"Could not connect."_qs, OrvoNotice::Kind::failure, 3s);
        QCOMPARE(OrvoNotice::current(&window), failure);
        // The replaced notice is destroyed after show() returns, so this polls.
        QTRY_VERIFY(!replaced);
        const QImage shot = failure->grab().toImage();
        // The pixel in the middle of row 3 is compared with errorGround, the ground of a failure
        // notice.
        QCOMPARE(shot.pixelColor(shot.width() / 2, 3).rgb(), orvoTheme().errorGround.rgb());
        // At 2999 ms the notice is still there, and the next millisecond removes it, so expiry
        // happens exactly at its 3 s duration.
        clock.advance(2999);
        QCOMPARE(OrvoNotice::current(&window), failure);
        clock.advance(1);
        QVERIFY(!OrvoNotice::current(&window));
    }

    void noticesAreAnnounced()
    {
        QList<std::pair<QAccessible::Role, QString>> alerts;
        // The listener receives the notice's widget, and the test records its accessible role
        // together with the announced text.
        setAlertListener([&](QWidget *source, const QString &text) {
            alerts.append({QAccessible::queryAccessibleInterface(source)->role(), text});
        });
        QWidget window;
        window.resize(500, 400);
        window.show();
        OrvoNotice::show(&window, u"Could not connect."_qs, OrvoNotice::Kind::failure);
        // Cleared right after the show, so that no later announcement writes into the local list
        // after this test returns.
        setAlertListener({});
        // Showing one notice produces exactly one announcement, and it comes while show() runs.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first, QAccessible::AlertMessage);
        QCOMPARE(alerts.first().second, u"Could not connect."_qs);
    }

    void tooltipWaitsForTheDelay()
    {
        TestClock clock;
        QWidget window;
        window.resize(300, 300);
        auto *target = new QWidget(&window);
        target->setGeometry(100, 150, 44, 44);
        window.show();
        OrvoTooltip *tip = OrvoTooltip::attach(target, u"Threat Protection"_qs);
        QEnterEvent enter(QPointF(5, 5), QPointF(105, 155), QPointF(105, 155));
        QCoreApplication::sendEvent(target, &enter);
        // One millisecond short of the 350 ms delay, then exactly on it.
        clock.advance(349);
        QVERIFY(!tip->isShown());
        clock.advance(1);
        QVERIFY(tip->isShown());
        // The bubble is placed above its target: its bottom is higher than the target's top.
        QVERIFY(tip->bubbleWidget()->geometry().bottom() < target->geometry().top()); // above it
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
        // Leaving hides the bubble at once, without waiting on the clock.
        QVERIFY(!tip->isShown());
        // Leaving before the delay shows nothing.
        QCoreApplication::sendEvent(target, &enter);
        clock.advance(200);
        QCoreApplication::sendEvent(target, &leave);
        // The earlier leave cancelled the pending delay, so time passing afterwards shows nothing.
        clock.advance(1000);
        QVERIFY(!tip->isShown());
    }

    void keyboardTooltipGoesWhenThePointerIsUsedElsewhere()
    {
        TestClock clock;
        QWidget window;
        window.resize(300, 300);
        auto *target = new QWidget(&window);
        target->setGeometry(100, 150, 44, 44);
        target->setFocusPolicy(Qt::StrongFocus);
        auto *elsewhere = new QWidget(&window);
        elsewhere->setGeometry(10, 10, 44, 44);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        OrvoTooltip *tip = OrvoTooltip::attach(target, u"VPN"_qs);
        // The focus ring's keyboard state starts false, and the following key press sets it.
        QVERIFY(!OrvoFocusRing::keyboardInUse()); // from now on it watches the keys
        QTest::keyClick(&window, Qt::Key_Down);
        QVERIFY(OrvoFocusRing::keyboardInUse());
        // Focus is cleared first so that setFocus is a real change of focus with a tab reason,
        // which starts the tooltip delay.
        target->clearFocus(); // the window gave it focus when it came up
        target->setFocus(Qt::TabFocusReason);
        clock.advance(350);
        QVERIFY(tip->isShown());
        // A click elsewhere ends keyboard use; focus may stay, the bubble must not.
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        // The clicked widget takes no focus, so focus stays on the target even though the bubble
        // hides.
        QVERIFY(target->hasFocus());
        QVERIFY(!tip->isShown());
        // Nor does a timer still running from the focus show it late.
        target->clearFocus();
        QTest::keyClick(&window, Qt::Key_Down);
        target->setFocus(Qt::TabFocusReason);
        // The click lands before the delay of the focus that was just set runs out, and that
        // pending show must not fire afterwards.
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        clock.advance(350);
        QVERIFY(!tip->isShown());
    }

    void crossFadeSwapsOnlyOnANewKey()
    {
        TestClock clock;
        QWidget window;
        window.resize(400, 300);
        // 380 is the fade length in milliseconds on OrvoClock, checked below to the millisecond.
        auto *fade = new OrvoCrossFade(380, &window);
        fade->resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int built = 0;
        auto make = [&built](const QString &text) {
            // Each factory bumps built when called, so the count shows whether showChild built a
            // new child or kept the current one.
            return [&built, text] { ++built; return static_cast<QWidget *>(new QLabel(text)); };
        };
        fade->showChild(u"auth"_qs, make(u"sign in"_qs));
        QVERIFY(!fade->isFading()); // the first child just appears
        QPointer<QWidget> first = fade->currentChild();
        // Same key as the current child: the factory is not called and the existing child stays.
        fade->showChild(u"auth"_qs, make(u"again"_qs));
        QCOMPARE(built, 1);
        QCOMPARE(fade->currentChild(), first.data());

        fade->showChild(u"home"_qs, make(u"home"_qs));
        QCOMPARE(built, 2);
        QCOMPARE(fade->currentKey(), u"home"_qs);
        QVERIFY(fade->isFading());
        // The outgoing child is destroyed while the fade is still running, as the check after it
        // shows.
        QTRY_VERIFY(!first);
        // 380 ms on the test clock, to the millisecond.
        clock.advance(379);
        QVERIFY(fade->isFading());
        QSignalSpy finished(fade, &OrvoCrossFade::fadeFinished);
        clock.advance(1);
        QVERIFY(!fade->isFading());
        QCOMPARE(finished.size(), 1);
        // Once settled, the new child carries no graphics effect.
        QVERIFY(!fade->currentChild()->graphicsEffect());
        // A switch in the middle of a fade settles the first one at once.
        fade->showChild(u"auth"_qs, make(u"back"_qs));
        // The second switch comes before the first fade ends; the newest child becomes current,
        // and a single 380 ms advance finishes everything.
        fade->showChild(u"home"_qs, make(u"home again"_qs));
        QCOMPARE(qobject_cast<QLabel *>(fade->currentChild())->text(), u"home again"_qs);
        clock.advance(380);
        QVERIFY(!fade->isFading());
    }

    void busyButtonTakesNoClicksAndSwitchToggles()
    {
        OrvoButton button(u"Sign in"_qs);
        button.resize(200, 54);
        button.show();
        QSignalSpy clicks(&button, &OrvoButton::clicked);
        button.setBusy(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        // While busy, neither a mouse click nor Space emits clicked.
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicks.size(), 0);
        button.setBusy(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);

        OrvoSwitch toggle;
        toggle.show();
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(toggle.isChecked());
        // Sets the state directly; only isChecked() is checked here.
        toggle.setCheckedImmediately(false);
        QVERIFY(!toggle.isChecked());
    }

    void busyAndDisabledStayApart_data()
    {
        // Steps: d = the screen disables, e = the screen enables, w = disabled through a QWidget
        // pointer, b = busy, i = idle again.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("disabled before busy") << u"dbi"_qs << false;
        QTest::newRow("disabled while busy") << u"bdi"_qs << false;
        QTest::newRow("enabled while busy") << u"dbei"_qs << true;
        QTest::newRow("disabled through a widget pointer") << u"wbi"_qs << false;
        QTest::newRow("busy only") << u"bi"_qs << true;
    }

    void busyAndDisabledStayApart()
    {
        QFETCH(QString, steps);
        OrvoButton button(u"Sign in"_qs);
        // Applies the letters in order; after each one, a busy button must report disabled
        // whatever the screen asked for.
        for (QChar step : steps) {
            if (step == u'd') button.setEnabled(false);
            if (step == u'e') button.setEnabled(true);
            if (step == u'w') static_cast<QWidget &>(button).setEnabled(false);
            if (step == u'b') button.setBusy(true);
            if (step == u'i') button.setBusy(false);
            if (button.isBusy()) QVERIFY(!button.isEnabled()); // busy always takes no clicks
        }
        // After idle, the button is enabled only if the screen's last request was to enable. In
        // "dbei" the enable that arrives during busy is kept for later, and in "wbi" the disable
        // is kept even though it came through a QWidget reference.
        QTEST(button.isEnabled(), "enabled");
    }

    void labelsShowTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("underline") << u"<u>big</u>@example.com"_qs;
        QTest::newRow("bold") << u"<b>Bold</b> claim"_qs;
        QTest::newRow("entity") << u"Fish &amp; chips"_qs;
        QTest::newRow("link") << u"<a href=\"https://evil.example\">Click</a>"_qs;
        QTest::newRow("image") << u"<img src=\"file:///etc/passwd\">"_qs;
        QTest::newRow("break") << u"one<br>two"_qs;
    }

    void labelsShowTextAsTyped()
    {
        QFETCH(QString, text);
        OrvoLabel label(text);
        // Markup in the text must not be interpreted: the format is forced to plain text.
        QCOMPARE(label.textFormat(), Qt::PlainText);
        // The width hint covers the raw characters, tags and entities included, so nothing is cut
        // off when they are shown literally.
        QVERIFY(label.sizeHint().width() >= QFontMetrics(label.font()).horizontalAdvance(text));

        OrvoTextField field(u"you@example.com"_qs);
        field.setError(text);
        QWidget window;
        window.resize(500, 400);
        window.show();
        auto *dialog = new OrvoDialog(&window, text, text);
        dialog->addAction(u"OK"_qs, true);
        dialog->open();
        QList<QLabel *> labels = field.findChildren<QLabel *>() + dialog->findChildren<QLabel *>();
        // Three labels in total between the field's error and the dialog's title and message, and
        // each must show the text verbatim as plain text.
        QCOMPARE(labels.size(), 3);
        for (QLabel *shown : labels) {
            QCOMPARE(shown->text(), text);
            QCOMPARE(shown->textFormat(), Qt::PlainText);
        }
        // Closes the dialog before the window on the stack goes away.
        dialog->done();
    }

    void longTextWrapsInsteadOfRunningOff()
    {
        const QString address = u"a.very.long.mailbox.name.without.any.spaces.at.all@subdomain.example.org"_qs;
        OrvoLabel wrapped(address);
        wrapped.setWordWrap(true);
        const QFontMetrics metrics(wrapped.font());
        QVERIFY(wrapped.minimumSizeHint().width() < 200);
        // At 200 pixels the unbroken address needs at least two lines, and one line when the width
        // is its full advance plus 2.
        QVERIFY(wrapped.heightForWidth(200) >= 2 * metrics.height());
        QCOMPARE(wrapped.heightForWidth(metrics.horizontalAdvance(address) + 2), metrics.height());
        // Drawn inside its width: nothing beyond the right edge of the text box.
        wrapped.resize(200, wrapped.heightForWidth(200));
        QImage drawn(wrapped.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        wrapped.render(&drawn, {}, {}, QWidget::DrawChildren);
        int inked = 0;
        // Counts pixels with any alpha in the last column; a line running past the right edge
        // would ink it.
        for (int y = 0; y < drawn.height(); ++y) inked += qAlpha(drawn.pixel(drawn.width() - 1, y)) > 0 ? 1 : 0;
        QCOMPARE(inked, 0);

        OrvoLabel elided(address);
        elided.setElideMiddle(true);
        QVERIFY(elided.minimumSizeHint().width() < 100);
        // Eliding keeps a single line: at 100 pixels the height equals the one-line size hint.
        QCOMPARE(elided.heightForWidth(100), elided.sizeHint().height());
        QCOMPARE(elided.text(), address); // and screen readers still hear all of it
    }

    void themeColoursReadOnTheDarkGround_data()
    {
        // What each colour is drawn on, and the ratio it needs (4.5 for small text, 3 for large
        // text, icons and the focus ring).
        const OrvoTheme &theme = orvoTheme();
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("needed");
        QTest::newRow("text button on the page") << theme.secondary << theme.pageBackground << 4.5;
        QTest::newRow("text button in a dialog") << theme.secondary << theme.surface << 4.5;
        QTest::newRow("selected tab on the bar") << theme.secondary << theme.nearBlack << 4.5;
        QTest::newRow("label on a filled button") << theme.onPrimary << theme.primary << 4.5;
        QTest::newRow("ring on the page") << theme.focusRing << theme.pageBackground << 3.0;
        QTest::newRow("ring in a dialog") << theme.focusRing << theme.surface << 3.0;
        QTest::newRow("error text on its ground") << theme.error << theme.errorGround << 4.5;
    }

    void themeColoursReadOnTheDarkGround()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, ground);
        QFETCH(double, needed);
        const qreal ratio = orvoContrast(colour, ground);
        // On failure the message gives the measured ratio to two decimals.
        QVERIFY2(ratio >= needed, qPrintable(QString::number(ratio, 'f', 2)));
    }

    void codeFieldKeepsItsHintWhileFocused()
    {
        // A flash time of 0 gives a steady cursor, so two grabs differ only by the hint.
        QApplication::setCursorFlashTime(0); // a steady cursor, so two grabs differ only by the hint
        OrvoTextField field(u"••••••"_qs);
        field.setCodeStyle(6);
        field.resize(320, 80);
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.input()->setFocus();
        QTRY_VERIFY(field.input()->hasFocus());

        const QImage hinted = field.input()->grab().toImage();
        field.input()->setPlaceholderText({});
        // Removing the placeholder changes the focused input's image, which proves the hint was
        // drawn while focused.
        QVERIFY(field.input()->grab().toImage() != hinted);
    }

    void curveAndGlowFollowTheTheme()
    {
        const QEasingCurve curve = orvoCurve();
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);
        // The curve runs from 0 to 1 and is already past 0.8 at a quarter of the way.
        QVERIFY(curve.valueForProgress(0.25) > 0.8); // fast start, soft landing
        // Called with 0.5, 20 and 4, it yields two shadows; the expected values below are the ones
        // it gives for these inputs.
        const QList<OrvoShadow> glow = orbGlow(0.5, 20, 4);
        QCOMPARE(glow.size(), 2);
        QVERIFY(qAbs(glow[0].color.alphaF() - 0.5f) < 0.01f);
        QVERIFY(qAbs(glow[1].color.alphaF() - 0.2f) < 0.01f);
        QCOMPARE(glow[1].blur, 40.0);
        QCOMPARE(glow[1].spread, 6.0);
        QCOMPARE(orvoHairline().color.alpha(), 0x12);
        QCOMPARE(orvoHairline().width, 0.6);
    }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
