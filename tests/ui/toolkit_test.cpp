// The toolkit pieces screens rely on: awaiting pages and modals, notices and tooltips on the
// clock seam, the cross-fade, busy buttons, the code field's hint.

#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_bottom_sheet.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_cross_fade.h"
#include "app/ui/orvo_dialog.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/ui/orvo_switch.h"
#include "app/ui/orvo_tab_pages.h"
#include "app/ui/orvo_text_field.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tooltip.h"
#include "ui/support/test_clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace orvo::ui;
using namespace std::chrono_literals;

namespace {

struct Awaited
{
    bool done = false;
    QVariant value;
};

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
        auto *navigator = new OrvoNavigator(&window);
        navigator->resize(400, 300);
        auto *first = new QLabel(u"first"_qs);
        navigator->setRoot(first);
        window.show();

        Awaited a, b;
        QPointer<QWidget> pageA = new QLabel(u"a"_qs);
        awaitPush(navigator, pageA, a);
        QPointer<QWidget> pageB = new QLabel(u"b"_qs);
        awaitPush(navigator, pageB, b);
        QCOMPARE(navigator->depth(), 3);
        QCOMPARE(navigator->currentWidget(), pageB.data());

        QVERIFY(navigator->pop(42));
        QTRY_VERIFY(b.done);
        QVERIFY(!a.done);
        QCOMPARE(b.value.toInt(), 42);
        QCOMPARE(navigator->currentWidget(), pageA.data());
        QTRY_VERIFY(!pageB);

        navigator->popToFirst();
        QTRY_VERIFY(a.done);
        QVERIFY(!a.value.isValid()); // dismissed without a value
        QCOMPARE(navigator->currentWidget(), first);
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
        tabs.showTab(7); // out of range: stays
        QCOMPARE(tabs.currentIndex(), 1);
        tabs.showTab(0);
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
        OrvoButton *download = dialog->addAction(u"Download"_qs, true, OrvoButton::Style::filled);
        Awaited answer;
        awaitModal(dialog, answer);
        QCOMPARE(OrvoModal::topmost(&window), dialog);
        QVERIFY(download->isVisible());
        QTest::mouseClick(download, Qt::LeftButton);
        QTRY_VERIFY(answer.done);
        QCOMPARE(answer.value, QVariant(true));
        QVERIFY(!OrvoModal::topmost(&window));

        // Escape and a click on the scrim dismiss without a value.
        auto *second = new OrvoDialog(&window, u"Sure?"_qs, QString());
        second->addAction(u"Yes"_qs, 1);
        Awaited escaped;
        awaitModal(second, escaped);
        QTest::keyClick(second, Qt::Key_Escape);
        QTRY_VERIFY(escaped.done);
        QVERIFY(!escaped.value.isValid());

        auto *sheet = new OrvoBottomSheet(&window);
        auto *pick = new OrvoButton(u"Pick"_qs, OrvoButton::Style::filled, sheet->contentParent());
        sheet->content()->addWidget(pick);
        connect(pick, &OrvoButton::clicked, sheet, [sheet] { sheet->done(u"picked"_qs); });
        Awaited fromSheet;
        awaitModal(sheet, fromSheet);
        QVERIFY(sheet->findChild<OrvoButton *>()->mapTo(&window, QPoint(0, 0)).y() > 250); // rises from the bottom
        QTest::mouseClick(pick, Qt::LeftButton);
        QTRY_VERIFY(fromSheet.done);
        QCOMPARE(fromSheet.value.toString(), u"picked"_qs);
        auto *scrimmed = new OrvoBottomSheet(&window);
        Awaited byScrim;
        awaitModal(scrimmed, byScrim);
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
        OrvoNotice *info = OrvoNotice::show(inner, u"Copied."_qs);
        QCOMPARE(OrvoNotice::current(&window), info);
        QCOMPARE(info->kind(), OrvoNotice::Kind::info);
        QVERIFY(info->geometry().bottom() > 300); // at the bottom of the window
        QPointer<OrvoNotice> replaced = info;
        OrvoNotice *failure = OrvoNotice::show(&window, u"Could not connect."_qs, OrvoNotice::Kind::failure, 3s);
        QCOMPARE(OrvoNotice::current(&window), failure);
        QTRY_VERIFY(!replaced);
        const QImage shot = failure->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, 3).rgb(), orvoTheme().errorGround.rgb());
        clock.advance(2999);
        QCOMPARE(OrvoNotice::current(&window), failure);
        clock.advance(1);
        QVERIFY(!OrvoNotice::current(&window));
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
        clock.advance(349);
        QVERIFY(!tip->isShown());
        clock.advance(1);
        QVERIFY(tip->isShown());
        QVERIFY(tip->bubbleWidget()->geometry().bottom() < target->geometry().top()); // above it
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
        QVERIFY(!tip->isShown());
        // Leaving before the delay shows nothing.
        QCoreApplication::sendEvent(target, &enter);
        clock.advance(200);
        QCoreApplication::sendEvent(target, &leave);
        clock.advance(1000);
        QVERIFY(!tip->isShown());
    }

    void crossFadeSwapsOnlyOnANewKey()
    {
        QWidget window;
        window.resize(400, 300);
        auto *fade = new OrvoCrossFade(380, &window);
        fade->resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int built = 0;
        auto make = [&built](const QString &text) {
            return [&built, text] { ++built; return static_cast<QWidget *>(new QLabel(text)); };
        };
        fade->showChild(u"auth"_qs, make(u"sign in"_qs));
        QVERIFY(!fade->isFading()); // the first child just appears
        QPointer<QWidget> first = fade->currentChild();
        fade->showChild(u"auth"_qs, make(u"again"_qs));
        QCOMPARE(built, 1);
        QCOMPARE(fade->currentChild(), first.data());

        fade->showChild(u"home"_qs, make(u"home"_qs));
        QCOMPARE(built, 2);
        QCOMPARE(fade->currentKey(), u"home"_qs);
        QVERIFY(fade->isFading());
        QTRY_VERIFY(!first);
        QTRY_VERIFY_WITH_TIMEOUT(!fade->isFading(), 2000);
        QVERIFY(!fade->currentChild()->graphicsEffect());
        // A switch in the middle of a fade settles the first one at once.
        fade->showChild(u"auth"_qs, make(u"back"_qs));
        fade->showChild(u"home"_qs, make(u"home again"_qs));
        QCOMPARE(qobject_cast<QLabel *>(fade->currentChild())->text(), u"home again"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!fade->isFading(), 2000);
    }

    void busyButtonTakesNoClicksAndSwitchToggles()
    {
        OrvoButton button(u"Sign in"_qs);
        button.resize(200, 54);
        button.show();
        QSignalSpy clicks(&button, &OrvoButton::clicked);
        button.setBusy(true);
        QTest::mouseClick(&button, Qt::LeftButton);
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
        toggle.setCheckedImmediately(false);
        QVERIFY(!toggle.isChecked());
    }

    void codeFieldKeepsItsHintWhileFocused()
    {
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
        QVERIFY(field.input()->grab().toImage() != hinted);
    }

    void curveAndGlowFollowTheTheme()
    {
        const QEasingCurve curve = orvoCurve();
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);
        QVERIFY(curve.valueForProgress(0.25) > 0.8); // fast start, soft landing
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
