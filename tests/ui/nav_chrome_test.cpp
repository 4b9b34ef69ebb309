// The dashboard's navigation chrome: what is selected, what a tap reports, how it is drawn.

#include "app/dashboard/bottom_button.h"
#include "app/dashboard/icon_with_dot.h"
#include "app/dashboard/nav_tab.h"
#include "app/dashboard/orvo_bottom_nav.h"
#include "app/dashboard/orvo_side_rail.h"
#include "app/dashboard/rail_button.h"
#include "app/ui/orvo_background.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tooltip.h"
#include "ui/support/test_clock.h"

#include <QAccessible>
#include <QLabel>
#include <QtTest>

using namespace orvo;
using namespace orvo::dashboard;

// Drives the dashboard's side rail, bottom tab bar, background and glass panel as shown widgets
// and checks them through their state, their accessibility answers and grabbed pixels. The rail
// and the bar report taps through callbacks given at construction, but their selection moves only
// through setCurrent. So each test clicks, checks what the callback recorded, checks that the
// selection did not move, and then calls setCurrent. A TestClock drives the tooltip delay, which
// passes only on advance(), while hover fading is waited for in real time with qWait and
// QTRY_VERIFY.
class NavChromeTest : public QObject
{
    Q_OBJECT
private slots:
    void railSelectsExactlyOneAndReportsTaps()
    {
        QList<OrvoRailDest> tapped;
        int settings = 0;
        // The first argument is the destination selected at start; destination taps go to the
        // second callback and the settings button to the third.
        OrvoSideRail rail(OrvoRailDest::threat, [&](OrvoRailDest d) { tapped << d; }, [&] { ++settings; });
        rail.resize(80, 720);
        rail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rail));
        QCOMPARE(rail.width(), 80);
        // Counts selected buttons over every destination from railDests(), so both a second
        // selection and no selection fail the check for exactly one.
        auto selectedCount = [&] {
            int n = 0;
            for (OrvoRailDest d : railDests()) n += rail.button(d)->selected() ? 1 : 0;
            return n;
        };
        QCOMPARE(selectedCount(), 1);
        QVERIFY(rail.button(OrvoRailDest::threat)->selected());

        // A tap reports the destination; the rail changes only when told.
        QTest::mouseClick(rail.button(OrvoRailDest::apps), Qt::LeftButton);
        QCOMPARE(tapped, QList<OrvoRailDest>{OrvoRailDest::apps});
        QCOMPARE(selectedCount(), 1);
        // Reporting a tap does not select: apps stays unselected until setCurrent is called.
        QVERIFY(!rail.button(OrvoRailDest::apps)->selected());
        QTest::mouseClick(rail.button(OrvoRailDest::threat), Qt::LeftButton); // tapping the selected one keeps it
        QVERIFY(rail.button(OrvoRailDest::threat)->selected());
        // The count check that follows proves the previous selection was cleared, not just that
        // darkWeb was added.
        rail.setCurrent(OrvoRailDest::darkWeb);
        QCOMPARE(selectedCount(), 1);
        QVERIFY(rail.button(OrvoRailDest::darkWeb)->selected());

        QTest::mouseClick(rail.settingsButton(), Qt::LeftButton);
        QCOMPARE(settings, 1);

        // Order, labels, sizes, names for accessibility.
        QStringList labels;
        // Starts above any button, so the first comparison passes; each later button must sit
        // strictly lower, which fixes railDests() order from top to bottom.
        int lastY = -1;
        for (OrvoRailDest d : railDests()) {
            _RailButton *button = rail.button(d);
            labels << button->accessibleName();
            QCOMPARE(button->size(), QSize(44, 44));
            QVERIFY(button->y() > lastY);
            lastY = button->y();
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        // The list is parenthesised because the commas inside its braces would otherwise split
        // QCOMPARE's macro arguments.
        QCOMPARE(labels, (QStringList{u"VPN"_qs, u"Threat Protection"_qs, u"Dark Web Monitor"_qs, u"Antivirus"_qs, u"Apps"_qs}));
        QCOMPARE(rail.button(OrvoRailDest::vpn)->y(), 56 + 38 + 24);
        // QRect::bottom() is top + height - 1, so expecting height - 13 leaves exactly 12 pixels
        // of rail below the settings button.
        QCOMPARE(rail.settingsButton()->geometry().bottom(), rail.height() - 12 - 1);
        QSet<QChar> glyphs;
        for (OrvoRailDest d : railDests()) glyphs.insert(railDestIcon(d));
        QCOMPARE(glyphs.size(), 5);
    }

    void hoverAndTooltipOfRailButtons()
    {
        ui::TestClock clock;
        OrvoSideRail rail(OrvoRailDest::vpn, nullptr, nullptr);
        rail.resize(80, 720);
        rail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rail));
        _RailButton *idle = rail.button(OrvoRailDest::threat);
        _RailButton *selected = rail.button(OrvoRailDest::vpn);
        const QImage selectedBefore = selected->grab().toImage();

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(selected, &enter);
        // Real time passes here but the test clock does not, so the tooltip is still pending while
        // a hover fade would already have run.
        QTest::qWait(300);
        QCOMPARE(selected->hoverAmount(), 0.0);
        QCOMPARE(selected->grab().toImage(), selectedBefore); // hovering the selected one changes nothing
        // 350 ms reaches the tooltip delay; the selected button still gets its tooltip, which
        // shows its destination name.
        clock.advance(350);
        QVERIFY(selected->tooltip()->isShown());
        QCOMPARE(selected->tooltip()->text(), u"VPN"_qs);

        QCoreApplication::sendEvent(idle, &enter);
        QTRY_VERIFY(idle->hoverAmount() > 0.99);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(idle, &leave);
        QTRY_VERIFY(idle->hoverAmount() < 0.01);

        // The settings button has no tooltip.
        QCoreApplication::sendEvent(rail.settingsButton(), &enter);
        // Well past the tooltip delay, so a missing tooltip cannot be a matter of timing.
        clock.advance(2000);
        QVERIFY(rail.settingsButton()->findChildren<ui::OrvoTooltip *>().isEmpty());
        QTRY_VERIFY(rail.settingsButton()->hoverAmount() > 0.99);
    }

    // Each tab spec is an icon, a label and an optional dot colour; the bar starts with tab 1
    // selected, and only that tab has a dot.
    void bottomNavTabsAndDots()
    {
        QList<int> tapped;
        const QColor green = ui::orvoTheme().good;
        OrvoBottomNav nav(1, [&](int i) { tapped << i; },
                          {{ui::icons::home, u"Home"_qs, std::nullopt},
                           {ui::icons::shield, u"Threat"_qs, green},
                           {ui::icons::radar, u"Dark Web"_qs, std::nullopt}});
        nav.resize(390, 60);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QCOMPARE(nav.height(), 60);
        QCOMPARE(nav.count(), 3);
        QVERIFY(qAbs(nav.tab(0)->width() - nav.tab(2)->width()) <= 1);
        QVERIFY(nav.tab(1)->selected());

        // Selected and with a dot: the dot still shows.
        QVERIFY(nav.tab(1)->icon()->dot().has_value());
        QVERIFY(!nav.tab(0)->icon()->dot().has_value());
        // The dot rect is derived from the icon rect: 8 by 8, its top 2 above the icon's top, and
        // its right edge 3 past left + width, which is one past QRect::right().
        const QRectF dot = nav.tab(1)->icon()->dotRect();
        const QRect icon = nav.tab(1)->icon()->iconRect();
        QCOMPARE(dot.size(), QSizeF(8, 8));
        QCOMPARE(dot.top(), icon.top() - 2.0);
        QCOMPARE(dot.right(), icon.left() + icon.width() + 3.0);
        QVERIFY(nav.tab(0)->icon()->dotRect().isEmpty());

        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(nav.tab(1));
        QVERIFY(access);
        // A selectable tab: a checkable button to accessibility services, checked when selected.
        QVERIFY(access->state().checkable);
        QCOMPARE(access->text(QAccessible::Name), u"Threat"_qs);
        QVERIFY(access->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(nav.tab(0))->state().checked);

        // Anywhere on the tab counts; the bar changes only when told.
        QTest::mouseClick(nav.tab(2), Qt::LeftButton, {}, QPoint(4, 50));
        QCOMPARE(tapped, QList<int>{2});
        QVERIFY(nav.tab(1)->selected() && !nav.tab(2)->selected());
        nav.setCurrent(2);
        QVERIFY(!nav.tab(1)->selected() && nav.tab(2)->selected());
        QVERIFY(nav.tab(2)->label()->font().weight() > nav.tab(0)->label()->font().weight());
    }

    void backgroundTintBandAndGlass()
    {
        ui::OrvoBackground plain(nullptr, std::nullopt);
        ui::OrvoBackground tinted(nullptr, QColor(0x25, 0x63, 0xEB), 260);
        for (auto *bg : {&plain, &tinted}) bg->resize(200, 600);
        const QImage a = plain.grab().toImage();
        const QImage b = tinted.grab().toImage();
        QVERIFY(b.pixelColor(100, 2).blue() > a.pixelColor(100, 2).blue() + 20); // tinted at the top
        // Row 400 matches in both grabs, so the tint stops above that row.
        QCOMPARE(b.pixelColor(100, 400), a.pixelColor(100, 400));               // nothing below the band
        QVERIFY(a.pixelColor(100, 2).lightness() > a.pixelColor(100, 598).lightness()); // near-black to black
        // The background claims to paint its whole rect opaquely, so Qt does not clear behind it
        // first.
        QVERIFY(tinted.testAttribute(Qt::WA_OpaquePaintEvent));

        auto *content = new QLabel(u"card"_qs);
        ui::OrvoGlass glass(content, 18, 22);
        glass.resize(200, 100);
        glass.show();
        QVERIFY(QTest::qWaitForWindowExposed(&glass));
        QCOMPARE(content->geometry().topLeft(), QPoint(18, 18));
        QCOMPARE(glass.radius(), 22.0);
    }
};

QTEST_MAIN(NavChromeTest)
#include "nav_chrome_test.moc"
