// The locations screen driven by typing and clicks.

#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_theme.h"
#include "app/vpn/locations_screen.h"
#include "platform/support/recording_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace orvo::vpn;
using namespace Qt::StringLiterals;

// Each test builds its own LocationsScreen, and init recreates the recording platform so haptics
// start empty.
class VpnLocationsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<orvo::platform::RecordingPlatform> platform;

    // Deletes widgets queued with deleteLater before children are searched, so rows the screen has
    // already replaced are not found.
    static void flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Returns only the buttons with that object name that are visible within the screen, in child
    // order, so hidden rows do not count.
    static QList<QAbstractButton *> rows(const QWidget &screen, const QString &kind)
    {
        flush();
        QList<QAbstractButton *> found;
        for (auto *row : screen.findChildren<QAbstractButton *>(kind))
            if (row->isVisibleTo(&screen)) found << row;
        return found;
    }

    static QStringList codes(const QList<QAbstractButton *> &buttons)
    {
        QStringList result;
        // Each row carries its country code in the "code" property.
        for (auto *button : buttons) result << button->property("code").toString();
        return result;
    }

    // Gives the text of the first visible label with that name, or an empty string when none is
    // visible.
    static QString labelText(const QWidget &screen, const QString &name)
    {
        flush();
        for (auto *label : screen.findChildren<QLabel *>(name))
            if (label->isVisibleTo(&screen)) return label->text();
        return {};
    }

    static void saveShot(QWidget &widget, const QString &name)
    {
        const QString dir = qEnvironmentVariable("ORVO_TEST_BINARY_DIR", QDir::currentPath()) + u"/artifacts"_s;
        QDir().mkpath(dir);
        flush();
        QVERIFY(widget.grab().save(dir + u"/"_s + name));
    }

private slots:
    void initTestCase()
    {
        // Needed to read a Country back out of the QVariant in a signal spy's arguments.
        qRegisterMetaType<Country>();
        orvo::ui::loadOrvoFonts(qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + u"/data/assets"_s);
        orvo::ui::applyOrvoTheme(*qApp);
    }

    void init() { platform = std::make_unique<orvo::platform::RecordingPlatform>(); }
    void cleanup() { platform.reset(); }

    // Expected codes are listed in display order. With nothing typed, ten rows are available and
    // SG is coming soon; the other rows filter those lists.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("comingSoon");
        QTest::newRow("nothing typed") << QString()
                                       << QStringList{u"GB"_s, u"DE"_s, u"USE"_s, u"USW"_s, u"AU"_s,
                                                      u"CA"_s, u"ES"_s, u"FR"_s, u"JP"_s, u"NL"_s}
                                       << QStringList{u"SG"_s};
        QTest::newRow("use-case tag") << u"stream"_s
                                      << QStringList{u"GB"_s, u"USE"_s, u"USW"_s, u"AU"_s, u"FR"_s, u"JP"_s}
                                      << QStringList{u"SG"_s};
        // "us" matches two codes and one name, per the row title.
        QTest::newRow("codes and a name") << u"us"_s << QStringList{u"USE"_s, u"USW"_s, u"AU"_s} << QStringList{};
        QTest::newRow("subtitle, any case") << u"AMSTER"_s << QStringList{u"NL"_s} << QStringList{};
        QTest::newRow("subtitle with a blank") << u"eu hub"_s << QStringList{u"DE"_s} << QStringList{};
        QTest::newRow("only coming soon") << u"singa"_s << QStringList{} << QStringList{u"SG"_s};
        // A query that contains the middle dot U+00B7 must still match, leaving only USW.
        QTest::newRow("the middle dot") << u"\u00b7 west"_s << QStringList{u"USW"_s} << QStringList{};
    }

    // The search field must hold focus once the screen is shown, so typing lands in it. Each
    // section label appears only while its section has rows, and the empty text stays hidden
    // whenever anything matches.
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, available);
        QFETCH(QStringList, comingSoon);
        LocationsScreen screen(u"GB"_s);
        screen.resize(900, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(screen.searchField()->hasFocus());

        QTest::keyClicks(screen.searchField(), typed);
        QCOMPARE(screen.query(), typed);
        QCOMPARE(codes(rows(screen, u"locationRow"_s)), available);
        QCOMPARE(codes(rows(screen, u"comingSoonRow"_s)), comingSoon);
        QCOMPARE(labelText(screen, u"availableLabel"_s), available.isEmpty() ? QString() : u"AVAILABLE NOW"_s);
        QCOMPARE(labelText(screen, u"comingSoonLabel"_s), comingSoon.isEmpty() ? QString() : u"COMING SOON"_s);
        QVERIFY(labelText(screen, u"emptyText"_s).isEmpty());
    }

    // The clear button is hidden until something is typed. No match gives the empty state, which
    // quotes the query in curly quotes. Clearing brings back all ten available rows and hides the
    // button again.
    void noMatchShowsTheEmptyStateAndClearBringsAllBack()
    {
        LocationsScreen screen(u"GB"_s);
        screen.resize(900, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *clear = screen.findChild<QAbstractButton *>(u"clearButton"_s);
        QVERIFY(clear);
        QVERIFY(!clear->isVisible());

        QTest::keyClicks(screen.searchField(), u"zz"_s);
        QCOMPARE(labelText(screen, u"emptyText"_s), u"No location matches \u201czz\u201d."_s);
        QVERIFY(rows(screen, u"locationRow"_s).isEmpty());
        QVERIFY(rows(screen, u"comingSoonRow"_s).isEmpty());
        QVERIFY(clear->isVisible());
        saveShot(screen, u"vpn_locations_empty.png"_s);

        // Markup in a query stays text.
        screen.searchField()->clear();
        // Markup typed as a query must be shown literally, so the empty-state label has to stay
        // PlainText.
        QTest::keyClicks(screen.searchField(), u"<b>x</b>"_s);
        auto *empty = screen.findChild<QLabel *>(u"emptyText"_s);
        QVERIFY(empty);
        QCOMPARE(empty->textFormat(), Qt::PlainText);

        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(screen.searchField()->text(), QString());
        QCOMPARE(screen.query(), QString());
        QCOMPARE(rows(screen, u"locationRow"_s).size(), 10);
        QVERIFY(!clear->isVisible());
    }

    // JP is selected; after filtering by "adult", its row still shows checkMark instead of
    // chevron, while the other three rows show chevron.
    void selectedRowKeepsItsCheckMarkWhenFiltered()
    {
        LocationsScreen screen(u"JP"_s);
        screen.resize(900, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        saveShot(screen, u"vpn_locations.png"_s);

        QTest::keyClicks(screen.searchField(), u"adult"_s);
        const auto shown = rows(screen, u"locationRow"_s);
        QCOMPARE(codes(shown), (QStringList{u"CA"_s, u"ES"_s, u"JP"_s, u"NL"_s}));
        for (auto *row : shown) {
            const bool selected = row->property("code").toString() == u"JP"_s;
            QCOMPARE(row->findChild<QWidget *>(u"checkMark"_s) != nullptr, selected);
            QCOMPARE(row->findChild<QWidget *>(u"chevron"_s) != nullptr, !selected);
        }
        saveShot(screen, u"vpn_locations_filtered.png"_s);
    }

    // A coming-soon row emits nothing and gives no haptic. A click on the JP row's flag child
    // emits finished with JP and one selection click; a second click on the row emits nothing
    // more.
    void choosingClosesWithTheLocation()
    {
        LocationsScreen screen(u"GB"_s);
        screen.resize(900, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QSignalSpy finished(&screen, &LocationsScreen::finished);

        // A coming-soon row does nothing.
        const auto soon = rows(screen, u"comingSoonRow"_s);
        QCOMPARE(soon.size(), 1);
        QTest::mouseClick(soon.front(), Qt::LeftButton);
        QCOMPARE(finished.count(), 0);
        QVERIFY(platform->haptics.isEmpty());

        QTest::keyClicks(screen.searchField(), u"tokyo"_s);
        const auto shown = rows(screen, u"locationRow"_s);
        QCOMPARE(shown.size(), 1);
        // Anywhere on the row counts, the flag included.
        auto *flag = shown.front()->findChild<QWidget *>(u"flag"_s);
        QTest::mouseClick(flag, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<Country>(), countryByCode(u"JP"_s));
        QCOMPARE(platform->haptics, (QList<orvo::platform::HapticKind>{orvo::platform::HapticKind::selectionClick}));

        // Closed once only.
        QTest::mouseClick(shown.front(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
    }

    // The root page gives depth 1 and each pushed screen gives depth 2. Back must resolve push
    // with an invalid QVariant. Choosing the second row must resolve it with DE, the second code
    // in the unfiltered order.
    void backClosesWithNothingThroughTheNavigator()
    {
        orvo::ui::OrvoNavigator navigator;
        navigator.resize(900, 760);
        navigator.setRoot(new QWidget);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));

        for (bool choose : {false, true}) {
            auto *screen = new LocationsScreen(u"GB"_s);
            std::optional<QVariant> result;
            // The navigator, page and output are parameters, so the coroutine frame holds them
            // itself.
            auto pushed = [](orvo::ui::OrvoNavigator &nav, QWidget *page, std::optional<QVariant> &out) -> QCoro::Task<> {
                out = co_await nav.push(page);
            };
            pushed(navigator, screen, result);
            QTRY_COMPARE(navigator.depth(), 2);
            if (choose) {
                // Tab enters no text, so the list stays unfiltered and index 1 is DE.
                QTest::keyClick(screen->searchField(), Qt::Key_Tab);
                const auto shown = rows(*screen, u"locationRow"_s);
                QTest::mouseClick(shown.at(1), Qt::LeftButton);
            } else {
                QTest::mouseClick(screen->findChild<QAbstractButton *>(u"backButton"_s), Qt::LeftButton);
            }
            QTRY_VERIFY(result.has_value());
            // Both ways of leaving pop the screen back to the root.
            QCOMPARE(navigator.depth(), 1);
            if (choose) QCOMPARE(result->value<Country>().code, u"DE"_s);
            else QVERIFY(!result->isValid());
        }
    }
};

// The screens are widgets, so a full QApplication is needed.
QTEST_MAIN(VpnLocationsTest)
#include "vpn_locations_test.moc"
