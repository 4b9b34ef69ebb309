// The update banner, gate and dialog, driven by clicks.

#include "app/update/orvo_update_banner.h"
#include "app/update/orvo_update_gate.h"
#include "app/update/update_available_dialog.h"
#include "app/ui/orvo_theme.h"
#include "platform/support/recording_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace orvo::update;
using namespace orvo::platform;
using namespace Qt::StringLiterals;

// Lets std::optional<QString> serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

class UpdatePromptsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingPlatform> platform;

    // Saves to "artifacts" under ORVO_TEST_BINARY_DIR, or under the current directory when it is
    // unset. Events are processed first so pending layout and paint reach the grab.
    static void saveShot(QWidget &widget, const QString &name)
    {
        const QString dir = qEnvironmentVariable("ORVO_TEST_BINARY_DIR", QDir::currentPath()) + u"/artifacts"_s;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        QVERIFY(widget.grab().save(dir + u"/"_s + name));
    }

    // Returns an empty string when no QLabel has that object name, so a missing label fails the
    // comparison instead of crashing.
    static QString text(const QWidget &widget, const QString &name)
    {
        auto *label = widget.findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // Fonts and theme are set once, before any widget of the case is built.
        orvo::ui::loadOrvoFonts(qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + u"/data/assets"_s);
        orvo::ui::applyOrvoTheme(*qApp);
    }
    void init() { platform = std::make_unique<RecordingPlatform>(); }
    void cleanup() { platform.reset(); }

    // An engaged name, even an empty one, shows as "(v…)", so "" gives "(v)". Notes become the
    // dialog message only when they are not blank after trimming; otherwise the generic text is
    // used.
    void texts_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString available = u"A newer version of Orvo is available. Download it for the latest fixes and protection."_s;
        QTest::newRow("name and notes")
            << std::optional<QString>(u"1.2.0"_s) << std::optional<QString>(u"Faster connects."_s)
            << u"A new version of Orvo is available (v1.2.0). Update for the latest fixes and protection."_s
            << u"Update available (v1.2.0)"_s << u"Faster connects."_s;
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QString>()
                                 << u"A new version of Orvo is available. Update for the latest fixes and protection."_s
                                 << u"Update available"_s << available;
        QTest::newRow("empty name, blank notes")
            << std::optional<QString>(QString()) << std::optional<QString>(u"  \n"_s)
            << u"A new version of Orvo is available (v). Update for the latest fixes and protection."_s
            << u"Update available (v)"_s << available;
    }

    // Only the kind and url are fixed; name and notes come from the row.
    void texts()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, notes);
        const UpdateStatus status{UpdateKind::available, u"https://dl.example/"_s, name, notes};
        QTEST(OrvoUpdateBanner::message(status), "banner");
        QTEST(_UpdateAvailableDialog::titleFor(status), "title");
        QTEST(_UpdateAvailableDialog::messageFor(status), "message");
        // The gate follows the same rule: "  \n" trims to empty, so the fixed required-update text
        // is expected.
        const QString gate = notes && !notes->trimmed().isEmpty()
                                 ? *notes
                                 : u"A newer version of Orvo is needed to keep your connection secure. Download the update to continue."_s;
        QCOMPARE(OrvoUpdateGate::message(status), gate);
    }

    // Clicking _BannerButton launches the status url, checked with QTRY because the launch may
    // land on a later loop turn. The close button must be named "Dismiss" for accessibility and
    // call the callback exactly once.
    void bannerOpensTheDownloadAndDismisses()
    {
        int dismissed = 0;
        OrvoUpdateBanner banner({UpdateKind::available, u"https://dl.example/orvo"_s, u"1.2.0"_s, std::nullopt},
                                [&] { ++dismissed; });
        banner.resize(1100, 56);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        saveShot(banner, u"update_banner.png"_s);

        QTest::mouseClick(banner.findChild<QAbstractButton *>(u"_BannerButton"_s), Qt::LeftButton);
        QTRY_COMPARE(platform->launched, (QList<QUrl>{QUrl(u"https://dl.example/orvo"_s)}));
        auto *close = banner.findChild<QAbstractButton *>(u"dismissButton"_s);
        QCOMPARE(close->accessibleName(), u"Dismiss"_s);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(dismissed, 1);
    }

    void gateOffersOnlyTheDownload()
    {
        // An address from the manifest that is not a secure page never reaches the browser.
        for (const QString &url : {u"file:///etc/passwd"_s, u"https://dl.example/required"_s}) {
            OrvoUpdateGate gate({UpdateKind::mandatory, url, std::nullopt, std::nullopt});
            gate.resize(900, 700);
            gate.show();
            QVERIFY(QTest::qWaitForWindowExposed(&gate));
            QCOMPARE(text(gate, u"gateTitle"_s), u"Update required"_s);
            const auto buttons = gate.findChildren<QAbstractButton *>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.front()->text(), u"Download update"_s);
            QTest::mouseClick(buttons.front(), Qt::LeftButton);
            QCoreApplication::processEvents();
            if (url.startsWith(u"https"_s)) saveShot(gate, u"update_gate.png"_s);
        }
        QTRY_COMPARE(platform->launched, (QList<QUrl>{QUrl(u"https://dl.example/required"_s)}));
    }

    // Each pass opens a new dialog over the same window. downloadButton must answer true and
    // laterButton false. The notes hold markup, and every label must stay PlainText so the markup
    // shows literally.
    void dialogAnswers()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const auto &[button, expected] : {std::pair{u"downloadButton"_s, true}, std::pair{u"laterButton"_s, false}}) {
            auto *dialog = new _UpdateAvailableDialog(&window, {UpdateKind::available, u"https://x.example/"_s,
                                                                u"2.0"_s, u"<b>Notes</b>"_s});
            std::optional<bool> answer;
            // The dialog and the output slot are passed as parameters, so the coroutine frame owns
            // them rather than relying on lambda captures.
            auto asking = [](_UpdateAvailableDialog *d, std::optional<bool> &out) -> QCoro::Task<> { out = co_await d->ask(); };
            // Runs until ask suspends; the answer fills in on a later loop turn.
            asking(dialog, answer);
            QTRY_VERIFY(dialog->isOpen());
            if (expected) saveShot(window, u"update_dialog.png"_s);
            for (auto *label : dialog->findChildren<QLabel *>()) QCOMPARE(label->textFormat(), Qt::PlainText);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(button), Qt::LeftButton);
            QTRY_VERIFY(answer.has_value());
            QCOMPARE(*answer, expected);
        }
    }
};

// The prompts are widgets, so a full QApplication is needed.
QTEST_MAIN(UpdatePromptsTest)
#include "update_prompts_test.moc"
