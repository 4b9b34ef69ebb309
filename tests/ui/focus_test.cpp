// The keyboard across the toolkit: Return and Enter press controls, the focus ring follows the
// keyboard and sits outside the fill, dialogs and sheets keep focus inside, the rail's tooltips
// come with keyboard focus. Writes a screenshot of the ring on each kind of control.

#include "app/dashboard/bottom_button.h"
#include "app/dashboard/nav_tab.h"
#include "app/dashboard/orvo_bottom_nav.h"
#include "app/dashboard/orvo_side_rail.h"
#include "app/dashboard/rail_button.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_bottom_sheet.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_dialog.h"
#include "app/ui/orvo_focus_ring.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_switch.h"
#include "app/ui/orvo_text_field.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tooltip.h"
#include "ui/support/test_clock.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace orvo;
using namespace orvo::ui;

namespace {

// done tells a finished modal from one still open; value stays invalid when the modal closes with
// no answer, as Escape does.
struct Awaited
{
    bool done = false;
    QVariant value;
};

// Runs up to the await at once, so the modal is open and holds focus when the call returns; done
// is set later, when the modal closes.
QCoro::Task<> awaitModal(OrvoModal *modal, Awaited &out)
{
    out.value = co_await modal->openForResult();
    out.done = true;
}

// A window on the page background with the controls in rows, as screens place them.
struct Window
{
    // The top-level widget; it holds only an OrvoBackground around page, so controls sit on the
    // page background.
    QWidget root;
    QWidget *page = new QWidget;
    // Tests add their controls to this column, inside 24 px margins.
    QVBoxLayout *column = new QVBoxLayout(page);

    Window(int width, int height)
    {
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new OrvoBackground(page));
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(14);
        root.resize(width, height);
    }

    // Key and focus events need an active window; answers false when the window never became
    // active.
    bool show()
    {
        root.show();
        root.activateWindow();
        return QTest::qWaitForWindowActive(&root);
    }
};

QString focusedName()
{
    QWidget *focused = QApplication::focusWidget();
    // An empty string when nothing has focus, so a comparison fails instead of crashing.
    return focused ? focused->objectName() : QString();
}

QString saveShot(const QImage &image, const QString &name)
{
    const QString dir = QDir(qEnvironmentVariable("ORVO_TEST_BINARY_DIR")).filePath(QStringLiteral("artifacts"));
    QDir().mkpath(dir);
    // The platform name in the file name keeps shots from different platforms apart; an empty path
    // means the save failed.
    const QString path = QDir(dir).filePath(name + u'_' + QGuiApplication::platformName() + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}

int colourDistance(const QColor &a, const QColor &b)
{
    // Sum of the absolute channel differences, 0 to 765: 255,0,0 against black gives 255.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

class FocusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The real fonts and theme make sizes and colours match the app, which the pixel checks
        // and the shots rely on.
        loadOrvoFonts(QDir(qEnvironmentVariable("ORVO_TEST_BINARY_DIR")).filePath(QStringLiteral("data/assets")));
        applyOrvoTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        // A flash time of 0 stops the text cursor blinking, so shots do not depend on when they
        // are taken.
        QApplication::setCursorFlashTime(0);
    }

    void keysPressControls_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        // Values 0 to 2 are cast straight to OrvoButton::Style, so they must follow its order; 3
        // builds a switch instead.
        enum { filled, outlined, text, toggle };
        QTest::newRow("filled, Return") << int(filled) << int(Qt::Key_Return) << 0 << true << 1;
        // The keypad's Enter arrives with KeypadModifier, as real keypads send it.
        QTest::newRow("filled, keypad Enter") << int(filled) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 1;
        QTest::newRow("text, Return") << int(text) << int(Qt::Key_Return) << 0 << true << 1;
        QTest::newRow("outlined, Space") << int(outlined) << int(Qt::Key_Space) << 0 << true << 1;
        QTest::newRow("switch, Enter") << int(toggle) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 1;
        QTest::newRow("Ctrl+Return is not a press") << int(filled) << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << 0;
        QTest::newRow("disabled, Return") << int(filled) << int(Qt::Key_Return) << 0 << false << 0;
    }

    void keysPressControls()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, enabled);
        Window window(400, 200);
        OrvoPressable *control = kind == 3 ? static_cast<OrvoPressable *>(new OrvoSwitch)
                                           : new OrvoButton(u"Go"_qs, OrvoButton::Style(kind));
        window.column->addWidget(control);
        QVERIFY(window.show());
        control->setFocus(Qt::TabFocusReason);
        // Disabled after focusing, so the disabled row still sends its key to the control.
        control->setEnabled(enabled);
        QSignalSpy clicks(control, &QAbstractButton::clicked);
        QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(int(clicks.size()), "clicks");
        // A held key presses once.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QCoreApplication::sendEvent(control, &repeat);
        // An auto-repeated press must not add a click, so the count is the same as after the first
        // key.
        QTEST(int(clicks.size()), "clicks");
    }

    void ringFollowsTheKeyboardOutsideTheFill()
    {
        Window window(420, 260);
        auto *first = new OrvoButton(u"Sign in"_qs);
        first->setObjectName(u"first"_qs);
        first->setFixedHeight(54);
        auto *second = new OrvoButton(u"Email me a code instead"_qs, OrvoButton::Style::text);
        second->setObjectName(u"second"_qs);
        window.column->addWidget(first);
        window.column->addWidget(second, 0, Qt::AlignHCenter);
        window.column->addStretch(1);
        QVERIFY(window.show());
        // Focus set without the keyboard, so no ring is expected yet.
        first->setFocus(Qt::OtherFocusReason);

        // A click focuses too, but draws no ring; a key press brings it.
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(!OrvoFocusRing::shown());
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"second"_qs);
        QTRY_VERIFY(OrvoFocusRing::shown() && OrvoFocusRing::shown()->target() == second);
        QTest::keyClick(second, Qt::Key_Backtab);
        QTRY_VERIFY(OrvoFocusRing::shown() && OrvoFocusRing::shown()->target() == first);
        // Gives the ring time to reach its place before the pixels are read.
        QTest::qWait(30);

        // Around the fill with a gap: ring colour two pixels out, page ground right at the edge.
        const QRectF ring = OrvoFocusRing::shown()->ringRect();
        QVERIFY(ring.contains(QRectF(first->geometry()).adjusted(2, 2, -2, -2)));
        // The ring starts more than a pixel left of the button, leaving room for the gap checked
        // below.
        QVERIFY(ring.left() < first->x() - 1);
        const QImage shot = window.root.grab().toImage();
        const int y = first->geometry().center().y();
        const QColor ringPixel = shot.pixelColor(first->x() - 3, y);
        const QColor gapPixel = shot.pixelColor(first->x() - 1, y);
        QVERIFY2(colourDistance(ringPixel, orvoTheme().focusRing) < 60, qPrintable(ringPixel.name()));
        // More than 200 away from the primary fill, so the pixel just outside the button is not
        // fill.
        QVERIFY2(colourDistance(gapPixel, orvoTheme().primary) > 200, qPrintable(gapPixel.name()));

        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(!OrvoFocusRing::shown());
        // A control that leaves (hidden) takes the ring with it.
        QTest::keyClick(second, Qt::Key_Tab);
        QTRY_VERIFY(OrvoFocusRing::shown());
        QApplication::focusWidget()->hide();
        // Either the ring is gone or it moved to a control that is still visible.
        QVERIFY(!OrvoFocusRing::shown() || OrvoFocusRing::shown()->target()->isVisible());
    }

    void dialogKeepsFocusInsideAndGivesItBack()
    {
        Window window(600, 480);
        auto *opener = new OrvoButton(u"Open"_qs);
        opener->setObjectName(u"opener"_qs);
        auto *other = new OrvoButton(u"Other"_qs, OrvoButton::Style::outlined);
        other->setObjectName(u"other"_qs);
        window.column->addWidget(opener);
        window.column->addWidget(other);
        window.column->addStretch(1);
        QVERIFY(window.show());
        opener->setFocus(Qt::TabFocusReason);

        auto *dialog = new OrvoDialog(opener, u"Update available"_qs, u"Get it now?"_qs);
        dialog->addAction(u"Later"_qs, false)->setObjectName(u"later"_qs);
        dialog->addAction(u"Download"_qs, true, OrvoButton::Style::filled)->setObjectName(u"download"_qs);
        Awaited answer;
        awaitModal(dialog, answer);
        // The filled action is the main one, so focus starts there.
        QCOMPARE(focusedName(), u"download"_qs); // the main action
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusedName();
        }
        // Tab wraps between the two actions and never leaves the dialog.
        QCOMPARE(visited, (QStringList{u"later"_qs, u"download"_qs, u"later"_qs, u"download"_qs}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), u"later"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(answer.done);
        QVERIFY(!answer.value.isValid());
        // Escape answers with no value and gives focus back to the widget that opened the dialog.
        QCOMPARE(focusedName(), u"opener"_qs);

        // A sheet starts on its first control; Return on a button answers.
        other->setFocus(Qt::TabFocusReason);
        auto *sheet = new OrvoBottomSheet(other);
        auto *field = new OrvoTextField(u"you@example.com"_qs, sheet->contentParent());
        field->input()->setObjectName(u"sheetField"_qs);
        sheet->content()->addWidget(field);
        auto *add = new OrvoButton(u"Add"_qs, OrvoButton::Style::filled, sheet->contentParent());
        add->setObjectName(u"add"_qs);
        sheet->content()->addWidget(add);
        // The Add button's click answers the sheet with "added", which the Return press below
        // leads to.
        connect(add, &OrvoButton::clicked, sheet, [sheet] { sheet->done(u"added"_qs); });
        Awaited fromSheet;
        awaitModal(sheet, fromSheet);
        QCOMPARE(focusedName(), u"sheetField"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), u"add"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), u"sheetField"_qs); // never out to the window behind
        // Backtab from the field wraps to Add, so the Return after it presses Add.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(fromSheet.done);
        QCOMPARE(fromSheet.value.toString(), u"added"_qs);
        QCOMPARE(focusedName(), u"other"_qs);

        // A dialog with text actions only starts on the first, the harmless one.
        auto *confirm = new OrvoDialog(other, u"Sign out?"_qs, QString());
        confirm->addAction(u"Cancel"_qs, false)->setObjectName(u"cancel"_qs);
        confirm->addAction(u"Sign out"_qs, true)->setObjectName(u"confirm"_qs);
        Awaited confirmed;
        awaitModal(confirm, confirmed);
        QCOMPARE(focusedName(), u"cancel"_qs);
        // Closes the dialog, so no modal is left open when the test ends.
        confirm->done();
        QTRY_VERIFY(confirmed.done);
    }

    void railTooltipComesWithKeyboardFocus()
    {
        // The tooltip delay runs on virtual time, so the 350 ms threshold can be hit exactly.
        TestClock clock;
        QWidget window;
        // Null callbacks, as this test only moves focus.
        auto *rail = new dashboard::OrvoSideRail(dashboard::OrvoRailDest::vpn, nullptr, nullptr, &window);
        window.resize(300, 720);
        rail->resize(80, 720);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        dashboard::_RailButton *vpn = rail->button(dashboard::OrvoRailDest::vpn);
        dashboard::_RailButton *threat = rail->button(dashboard::OrvoRailDest::threat);
        vpn->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(vpn, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), threat);
        clock.advance(349);
        QVERIFY(!threat->tooltip()->isShown());
        clock.advance(1);
        QVERIFY(threat->tooltip()->isShown());
        QCOMPARE(threat->tooltip()->text(), u"Threat Protection"_qs);
        QTest::keyClick(threat, Qt::Key_Tab);
        // Leaving the button hides its tooltip at once; the next button's tooltip needs its own
        // 350 ms.
        QVERIFY(!threat->tooltip()->isShown());
        clock.advance(350);
        QVERIFY(rail->button(dashboard::OrvoRailDest::darkWeb)->tooltip()->isShown());
    }

    void railButtonsAnswerReturn()
    {
        QList<dashboard::OrvoRailDest> picked;
        int settings = 0;
        dashboard::OrvoSideRail rail(dashboard::OrvoRailDest::vpn, [&](dashboard::OrvoRailDest d) { picked << d; },
                                     [&] { ++settings; });
        rail.resize(80, 720);
        rail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rail));
        // Return on a destination button reports that destination through the first callback;
        // keypad Enter on the settings button calls the second.
        QTest::keyClick(rail.button(dashboard::OrvoRailDest::apps), Qt::Key_Return);
        QTest::keyClick(rail.settingsButton(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(picked, QList<dashboard::OrvoRailDest>{dashboard::OrvoRailDest::apps});
        QCOMPARE(settings, 1);
        QVERIFY(!rail.button(dashboard::OrvoRailDest::apps)->selected()); // the rail changes only when told
    }

    void ringOnEachKindOfControl()
    {
        Window window(720, 560);
        // Each call adds a new horizontal row under the previous ones and returns it.
        const auto row = [&] {
            auto *line = new QHBoxLayout;
            line->setSpacing(18);
            window.column->addLayout(line);
            return line;
        };
        QHBoxLayout *buttons = row();
        auto *filled = new OrvoButton(u"Sign in"_qs);
        filled->setFixedHeight(54);
        buttons->addWidget(filled);
        auto *outlined = new OrvoButton(u"Sign out"_qs, OrvoButton::Style::outlined);
        buttons->addWidget(outlined);
        QHBoxLayout *links = row();
        auto *text = new OrvoButton(u"Resend code"_qs, OrvoButton::Style::text);
        links->addWidget(text);
        auto *link = new OrvoButton(u"Privacy Policy"_qs, OrvoButton::Style::text);
        link->setTextPx(12);
        links->addWidget(link);
        auto *toggle = new OrvoSwitch;
        toggle->setCheckedImmediately(true);
        links->addWidget(toggle);
        auto *field = new OrvoTextField(u"you@example.com"_qs);
        links->addWidget(field, 1);
        QHBoxLayout *rail = row();
        auto *selected = new dashboard::_RailButton(dashboard::OrvoRailDest::vpn, true, nullptr);
        auto *idle = new dashboard::_RailButton(dashboard::OrvoRailDest::threat, false, nullptr);
        auto *gear = new dashboard::_BottomButton(icons::settings, nullptr);
        for (QWidget *w : {static_cast<QWidget *>(selected), static_cast<QWidget *>(idle), static_cast<QWidget *>(gear)})
            rail->addWidget(w);
        rail->addStretch(1);
        window.column->addStretch(1);
        auto *nav = new dashboard::OrvoBottomNav(
            0, nullptr,
            {{icons::home, u"Home"_qs, std::nullopt}, {icons::shield, u"Threat"_qs, orvoTheme().good},
             {icons::radar, u"Dark Web"_qs, std::nullopt}});
        window.column->addWidget(nav);
        QVERIFY(window.show());

        // Each control paired with the name its shot is saved under; the field entry is its inner
        // input, since that is what takes focus.
        const QList<std::pair<QWidget *, QString>> kinds{
            {filled, u"filled"_qs},          {outlined, u"outlined"_qs},   {text, u"text"_qs},
            {link, u"link"_qs},              {toggle, u"switch"_qs},       {field->input(), u"field"_qs},
            {selected, u"rail_selected"_qs}, {idle, u"rail"_qs},           {gear, u"rail_settings"_qs},
            {nav->tab(0), u"nav_selected"_qs}, {nav->tab(1), u"nav"_qs}};
        filled->setFocus(Qt::OtherFocusReason);
        // Shift alone must not bring the ring on the focused button.
        QTest::keyClick(filled, Qt::Key_Shift); // a modifier alone is not keyboard use
        QVERIFY(!OrvoFocusRing::shown());
        for (const auto &[control, name] : kinds) {
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_F13); // the keyboard is in use; presses nothing
            QTRY_COMPARE(QApplication::focusWidget(), control);
            if (name != u"field"_qs) { // a text field shows focus with its own border
                QTRY_VERIFY2(OrvoFocusRing::shown() && OrvoFocusRing::shown()->target() == control, qPrintable(name));
            }
            QTest::qWait(30);
            // 14 px and 12 px beyond the control, so the ring outside its edge is in the shot.
            const QRect around = QRect(control->mapTo(&window.root, QPoint(0, 0)), control->size()).adjusted(-14, -12, 14, 12);
            QVERIFY(!saveShot(window.root.grab(around).toImage(), u"focus_ring_"_qs + name).isEmpty());
        }
        // A full-window shot as well, with the last control in the list focused.
        QVERIFY(!saveShot(window.root.grab().toImage(), u"focus_ring_gallery"_qs).isEmpty());
    }
};

QTEST_MAIN(FocusTest)
#include "focus_test.moc"
