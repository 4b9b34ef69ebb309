// The scanner screen driven by clicks and keys against the dev backend: each tool with clean,
// suspicious and malicious answers, a backend that is down, slow or answers garbage, drops, the
// message cap, and scan links opening it through the gate.

#include "app/shell/auth_gate.h"
#include "app/threat/malware_db.h"
#include "app/threat/scam_rules.h"
#include "app/threat/scanner_service.h"
#include "app/threat/screens/scanner_screen.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_navigator.h"
#include "shell/support/app_fixture.h"
#include "threat/threat_fixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

using namespace orvo;
using namespace Qt::StringLiterals;
using namespace orvo::threat;
using namespace threat_test;
using Tool = ScannerScreen::_Tool;
using Tone = VerdictCard::Tone;

// Registers the tone enum with Qt's metatype system, so data-driven rows can carry it as a column
// value and QFETCH can read it back.
Q_DECLARE_METATYPE(VerdictCard::Tone)

class ScannerScreenTest : public QObject
{
    Q_OBJECT

    shell::AppFixture app;
    // Scratch directory: the client's working path, and the place where files for the file-picker
    // and drop tests are written. It is removed when the test object is destroyed.
    QTemporaryDir work;
    // Handed to isolateAppData in initTestCase before the client, database or scanner are created.
    QTemporaryDir appData;
    // The database and scanner reach the client only through a provider lambda that dereferences
    // this pointer, so the client must outlive both; cleanupTestCase resets them in that order.
    std::unique_ptr<backend::BackendClient> client;
    std::unique_ptr<MalwareDb> db;
    std::unique_ptr<ScannerService> scanner;
    // Holds a raw pointer to the scanner, so cleanup destroys the screen after every test, well
    // before the scanner is reset.
    std::unique_ptr<ScannerScreen> screen;

    // Builds a fresh top-level screen on the shared scanner for each test. Waiting until the
    // window is exposed matters because mouse clicks and isVisible checks need a shown window.
    void open()
    {
        screen = std::make_unique<ScannerScreen>(nullptr, scanner.get());
        screen->resize(640, 1000);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    // A QVERIFY that fails inside a helper returns only from the helper, so the calling test still
    // continues after a failed screenshot.
    void shot(const QString &name) { QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"scanner_"_s + name).isEmpty()); }

    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Waits for the tool's card and checks what it says.
    void expectCard(Tool tool, Tone tone, const QString &title, const QString &text = {})
    {
        // Polls for up to 15 seconds. The test needs the tool to be idle and its card to be
        // visible, so it never reads a card before the answer has landed.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(tool) && screen->resultCard(tool)->isVisible(), 15000);
        QCOMPARE(screen->resultCard(tool)->tone(), tone);
        QCOMPARE(screen->resultCard(tool)->title(), title);
        // An empty expected text skips the body comparison. For such rows, for example "missing
        // verdict" or "empty file", only the tone and title are checked.
        if (!text.isEmpty()) QCOMPARE(screen->resultCard(tool)->text(), text);
    }

    // Switches to the link tool first, because another tool may be showing. It clears the field
    // because keyClicks types at the cursor and would otherwise append to text left by an earlier
    // check.
    void checkLink(const QString &link)
    {
        screen->setTool(Tool::link);
        screen->linkInput()->clear();
        QTest::keyClicks(screen->linkInput(), link);
        click(screen->checkButton(Tool::link));
    }

    // Sends the enter and drop events straight to the target at its centre, and requires each to
    // be accepted. The caller keeps ownership of the mime data, because sendEvent does not take
    // it.
    void drop(QWidget *target, QMimeData *data)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QVERIFY(dropped.isAccepted());
    }

private slots:
    // The fixture reports why it could not start through the error out-parameter, which then
    // becomes the failure message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        isolateAppData(appData);
        // A short time-out, so a slow backend shows up as one within the test.
        client = makeClient(app.backend(), work.path(), std::chrono::milliseconds(1500));
        // The provider returns the client by reference on each call, so the database and scanner
        // never own it. It captures this, which ties their lifetime to the test object.
        auto provider = [this]() -> backend::BackendClient & { return *client; };
        db = std::make_unique<MalwareDb>(provider);
        // Filter assets come from the source tree, so a file with the EICAR content is a local
        // filter hit.
        db->setAssetsDir(sourceAssetsDir());
        scanner = std::make_unique<ScannerService>(*db, provider);
    }

    // Clears faults queued by an earlier test (for example, a count that was never used up) so
    // they cannot change this test's answers, then opens a new screen.
    void init()
    {
        app.backend().clearFaults();
        open();
    }

    // Resetting an already-empty pointer is harmless, which matters for request, where the screen
    // is reset early.
    void cleanup() { screen.reset(); }

    void firstLook()
    {
        // A new screen starts on the link tool, shows only its panel, and has no result card yet.
        QCOMPARE(screen->tool(), Tool::link);
        QVERIFY(screen->panel(Tool::link)->isVisible());
        QVERIFY(!screen->panel(Tool::file)->isVisible());
        QVERIFY(!screen->resultCard(Tool::link)->isVisible());
        QVERIFY(!screen->findChild<QLabel *>(u"introText"_s)->text().contains(u"phone"_s));
        shot(u"link_empty"_s);
        // Clicking a chip switches tools. Each tool's empty state is captured as a screenshot.
        click(screen->chip(Tool::file));
        QCOMPARE(screen->tool(), Tool::file);
        shot(u"file_empty"_s);
        click(screen->chip(Tool::message));
        QVERIFY(screen->panel(Tool::message)->isVisible());
        shot(u"message_empty"_s);
    }

    void link_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("faultBody"); // empty: the real answer
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Text of the real clean answer. A clean verdict is still worded as no guarantee.
        const QString nothingFound =
            u"This link isn't on our threat lists. Stay alert \u2014 that's not a guarantee it's safe."_s;
        const QString tryAgain = u"Please try again in a moment."_s;
        QTest::newRow("clean") << u"https://www.orvo.example/about"_s << QByteArray() << 0 << 0 << Tone::clean
                               << u"No threats found"_s << nothingFound;
        QTest::newRow("suspicious") << u"http://suspicious.orvo-test.example/win"_s << QByteArray() << 0 << 0
                                    << Tone::suspicious << u"Suspicious"_s
                                    << u"This site has hosted malware before. Treat it with caution."_s;
        // The padded, scheme-less input still gets the malicious verdict. The row also shows the
        // answer's category in brackets in the text.
        QTest::newRow("malicious") << u"  malware.orvo-test.example/payload  "_s << QByteArray() << 0 << 0
                                   << Tone::malicious << u"Dangerous link"_s
                                   << u"This link is on a known threat list (malware). Don't open it."_s;
        // With no category in the answer, the bracketed part is dropped from the text. In the next
        // row, an upper-case verdict is not read as malicious.
        QTest::newRow("malicious, no category")
            << u"https://x.example"_s << QByteArray(R"({"verdict": "malicious"})") << 200 << 0 << Tone::malicious
            << u"Dangerous link"_s << u"This link is on a known threat list. Don't open it."_s;
        // An answer that cannot be read never looks safe.
        QTest::newRow("unreadable verdict") << u"https://x.example"_s << QByteArray(R"({"verdict": "MALICIOUS"})") << 200
                                            << 0 << Tone::unknown << u"Couldn't check"_s
                                            << u"We couldn't get a clear answer for this link. Please try again in a moment."_s;
        // A body with no verdict at all also gives the unknown card. The text is left unchecked
        // here.
        QTest::newRow("missing verdict") << u"https://x.example"_s << QByteArray(R"({"category": "x"})") << 200 << 0
                                         << Tone::unknown << u"Couldn't check"_s << QString();
        // A 503 from the function maps to the same retry text as an unreadable answer.
        QTest::newRow("down") << u"https://x.example"_s << QByteArray(R"({"error": "upstream down"})") << 503 << 0
                              << Tone::unknown << u"Couldn't check"_s << tryAgain;
        // An HTML body. link() serves any body that starts with '<' as text/html instead of JSON.
        QTest::newRow("garbage") << u"https://x.example"_s << QByteArray("<html>oops") << 200 << 0 << Tone::unknown
                                 << u"Couldn't check"_s << tryAgain;
        // The verdict says clean, but a non-text category makes the whole answer unreadable, so
        // the card is unknown, not clean.
        QTest::newRow("wrong type") << u"https://x.example"_s << QByteArray(R"({"verdict": "clean", "category": 7})")
                                    << 200 << 0 << Tone::unknown << u"Couldn't check"_s << tryAgain;
        // Status 0 with an empty body leaves the real answer untouched and only delays it. A 4000
        // ms delay outlasts the client's 1500 ms time-out, so the check fails.
        QTest::newRow("slow") << u"https://x.example"_s << QByteArray() << 0 << 4000 << Tone::unknown
                              << u"Couldn't check"_s << tryAgain;
    }

    void link()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, faultBody);
        QFETCH(int, faultStatus);
        QFETCH(int, delayMs);
        QFETCH(Tone, tone);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The backend answers for real unless a row gives a status or a delay.
        if (faultStatus || delayMs)
            QVERIFY(app.backend().setFault(u"/functions/v1/scan-url"_s, faultStatus, faultBody,
                                           faultBody.startsWith('<') ? u"text/html"_s : u"application/json"_s, delayMs));
        checkLink(link);
        // Checked right after the click, before the event loop runs: the tool is already busy and
        // its button is disabled.
        QVERIFY(screen->isBusy(Tool::link));
        QVERIFY(!screen->checkButton(Tool::link)->isEnabled());
        // Only the slow row captures the busy state.
        if (delayMs) shot(u"link_busy"_s);
        expectCard(Tool::link, tone, title, text);
        // The button is enabled again once the card shows, so the user can check again.
        QVERIFY(screen->checkButton(Tool::link)->isEnabled());
        // The screenshot name comes from the row tag. For example, "malicious, no category"
        // becomes "link_malicious_no_category".
        shot(u"link_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
    }

    void blankInputChangesNothing()
    {
        checkLink(u"malware.orvo-test.example"_s);
        expectCard(Tool::link, Tone::malicious, u"Dangerous link"_s);
        // Whitespace-only input. The click must start no check and must leave the earlier
        // malicious card in place.
        screen->linkInput()->setText(u"   "_s);
        click(screen->checkButton(Tool::link));
        QVERIFY(!screen->isBusy(Tool::link));
        QVERIFY(screen->resultCard(Tool::link)->isVisible());
        QCOMPARE(screen->resultCard(Tool::link)->title(), u"Dangerous link"_s);
    }

    void oneCheckPerToolAndCardsStayWithTheirTool()
    {
        // Delays the real answer by 800 ms, so the check is still running when the second click,
        // the Enter key and the tool switch arrive.
        QVERIFY(app.backend().setFault(u"/functions/v1/scan-url"_s, 0, {}, u"application/json"_s, 800));
        checkLink(u"malware.orvo-test.example"_s);
        // A second click and Enter while it runs do nothing.
        click(screen->checkButton(Tool::link));
        QTest::keyClick(screen->linkInput(), Qt::Key_Return);
        // Switching to the file tool while the link check runs. The link check finishes in the
        // background.
        click(screen->chip(Tool::file));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(Tool::link), 10000);
        // The link's card belongs to the link tool: it is not shown under the file tool.
        QVERIFY(!screen->resultCard(Tool::file)->isVisible());
        // The file tool has no result of its own: the link answer did not go to the tool that was
        // showing when it arrived.
        QVERIFY(!screen->result(Tool::file));
        click(screen->chip(Tool::link));
        // Going back to the link tool shows the card that was filled while the file tool was on
        // screen.
        QVERIFY(screen->resultCard(Tool::link)->isVisible());
        QCOMPARE(screen->resultCard(Tool::link)->title(), u"Dangerous link"_s);
    }

    void message_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("bullets");
        // A clean message shows no bullet points.
        QTest::newRow("clean") << u"See you at lunch tomorrow"_s << Tone::clean << u"No obvious red flags"_s << QStringList{};
        // The prize wording is enough for the rules to call it suspicious, with the
        // ScamRules::kPayment bullet.
        QTest::newRow("suspicious") << u"Congratulations, you have a prize waiting"_s << Tone::suspicious
                                    << u"Possibly a scam"_s << QStringList{ScamRules::kPayment};
        // A link the backend calls malicious adds a second bullet after the rule's kLink bullet.
        // Order matters because message() compares the lists exactly.
        QTest::newRow("malicious link") << u"Look at this https://malware.orvo-test.example/x"_s << Tone::malicious
                                        << u"Looks like a scam"_s
                                        << QStringList{ScamRules::kLink, u"A link in this message is on a known threat list"_s};
        // A suspicious link makes the message malicious, without the known-threat-list line.
        QTest::newRow("suspicious link") << u"Look at this suspicious.orvo-test.example"_s << Tone::malicious
                                         << u"Looks like a scam"_s << QStringList{ScamRules::kLink};
        // A link to a clean site still lists the kLink bullet, but the verdict stays clean: a link
        // on its own does not raise the tone.
        QTest::newRow("clean with a link") << u"Notes are on www.orvo.example today"_s << Tone::clean
                                           << u"No obvious red flags"_s << QStringList{ScamRules::kLink};
    }

    void message()
    {
        QFETCH(QString, message);
        QFETCH(Tone, tone);
        QFETCH(QString, title);
        QFETCH(QStringList, bullets);
        // Types into the message tool and checks it. The result is compared by tone, title and the
        // exact ordered list of bullets.
        click(screen->chip(Tool::message));
        QTest::keyClicks(screen->messageInput(), message);
        click(screen->checkButton(Tool::message));
        expectCard(Tool::message, tone, title);
        QCOMPARE(screen->resultCard(Tool::message)->bulletTexts(), bullets);
        shot(u"message_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    void messageWithBackendDown()
    {
        // Link lookups that fail leave the verdict to the rules alone.
        QVERIFY(app.backend().setFault(u"/functions/v1/scan-url"_s, 500, R"({"error": "down"})"));
        click(screen->chip(Tool::message));
        QTest::keyClicks(screen->messageInput(), u"Verify your account at https://malware.orvo-test.example"_s);
        click(screen->checkButton(Tool::message));
        // The rules alone give suspicious, not malicious. With no lookup succeeding, the
        // known-threat-list bullet is absent.
        expectCard(Tool::message, Tone::suspicious, u"Possibly a scam"_s);
        QVERIFY(!screen->resultCard(Tool::message)->bulletTexts().contains(u"A link in this message is on a known threat list"_s));
    }

    void messageCap()
    {
        click(screen->chip(Tool::message));
        QTest::keyClicks(screen->messageInput(), u"short"_s);
        // A short text hides the character count.
        QVERIFY(!screen->messageCount()->isVisible());
        // A huge paste is cut to the cap and says so.
        QApplication::clipboard()->setText(QString(25000, u'a'));
        // Selecting everything first makes the paste replace "short" instead of appending to it.
        // Then 25,000 characters are cut to kMaxMessageLength, which the label shows as 20,000.
        screen->messageInput()->selectAll();
        screen->messageInput()->paste();
        QCOMPARE(screen->messageInput()->toPlainText().size(), ScannerScreen::kMaxMessageLength);
        QVERIFY(screen->messageCount()->isVisible());
        // The count is written with thousands separators and adds a notice that only the first
        // 20,000 characters are used.
        QVERIFY(screen->messageCount()->text().contains(u"20,000 / 20,000"_s));
        QVERIFY(screen->messageCount()->text().contains(u"Only the first 20,000 characters"_s));
        shot(u"message_cap"_s);
        // Text set without a paste is held to the cap too; near the cap the count shows.
        screen->messageInput()->setPlainText(QString(19000, u'b'));
        // 19,000 characters counts as near the cap, so the count shows, without the notice.
        QVERIFY(screen->messageCount()->isVisible());
        QCOMPARE(screen->messageCount()->text(), u"19,000 / 20,000"_s);
        // 30,000 characters set directly are cut to the cap as well.
        screen->messageInput()->setPlainText(QString(30000, u'c'));
        QCOMPARE(screen->messageInput()->toPlainText().size(), ScannerScreen::kMaxMessageLength);
        // A short text hides the count again.
        screen->messageInput()->setPlainText(u"ok"_s);
        QVERIFY(!screen->messageCount()->isVisible());
    }

    void file_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // A harmless file misses the filter. Its text is worded as reassuring but not a guarantee.
        QTest::newRow("clean") << QByteArray("just a harmless tool") << 0 << Tone::clean << u"No known malware"_s
                               << u"This file isn't in the malware database. That's reassuring but not a 100% guarantee."_s;
        // EICAR content hits the local filter, and the backend confirms it with the signature that
        // appears in brackets.
        QTest::newRow("malicious") << eicar() << 0 << Tone::malicious << u"Malware detected"_s
                                   << u"This file matches known malware (EICAR-Test-File). Delete it."_s;
        // A filter hit the backend cannot confirm still counts as malware.
        QTest::newRow("unconfirmed hit") << eicar() << 500 << Tone::malicious << u"Malware detected"_s
                                         << u"This file matches known malware (Known malware). Delete it."_s;
        // An empty file counts as clean. Only the tone and title are checked.
        QTest::newRow("empty file") << QByteArray() << 0 << Tone::clean << u"No known malware"_s << QString();
    }

    void file()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, faultStatus);
        QFETCH(Tone, tone);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // A fault is set only for rows that test a failing confirmation; the other rows get the
        // real backend answer.
        if (faultStatus) QVERIFY(app.backend().setFault(u"/functions/v1/scan-file"_s, faultStatus, R"({"error": "x"})"));
        // Each row overwrites the same file in the work directory.
        const QString path = work.filePath(u"picked.com"_s);
        writeFile(path, content);
        // The fixture's platform returns this path in place of a real file dialog.
        app.platform().pickedFile = path;
        click(screen->chip(Tool::file));
        click(screen->checkButton(Tool::file));
        expectCard(Tool::file, tone, title, text);
        // The label shows only the file name, not the directory.
        QCOMPARE(screen->findChild<QLabel *>(u"checkedFile"_s)->text(), u"Checked: picked.com"_s);
        shot(u"file_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    void fileFailures()
    {
        click(screen->chip(Tool::file));
        // A cancelled dialog changes nothing.
        app.platform().pickedFile.reset();
        // With no picked file, the click does nothing: the tool does not become busy and no card
        // appears.
        click(screen->checkButton(Tool::file));
        QVERIFY(!screen->isBusy(Tool::file));
        QVERIFY(!screen->resultCard(Tool::file)->isVisible());
        // A file that cannot be read cannot be called clean.
        app.platform().pickedFile = work.filePath(u"gone.exe"_s);
        // A path that does not exist gives the unknown card with the retry text, never a clean
        // one.
        click(screen->checkButton(Tool::file));
        expectCard(Tool::file, Tone::unknown, u"Couldn't check"_s, u"Please try again in a moment."_s);
        shot(u"file_couldnt_check"_s);
    }

    void dropsAreChecked()
    {
        // A name with a space, carried as a local file URL.
        const QString path = work.filePath(u"dropped eicar.com"_s);
        writeFile(path, eicar());
        // sendEvent does not take the mime data, so the test deletes it once the check is done.
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        // Dropped anywhere on the page while the link tool shows: checked as a file.
        drop(screen->linkInput(), data);
        // Dropping a local file on the link input switches the screen to the file tool, which
        // checks the file.
        QCOMPARE(screen->tool(), Tool::file);
        expectCard(Tool::file, Tone::malicious, u"Malware detected"_s);
        delete data;

        // A URL that is not a local file goes to the link tool: the link fills the input and is
        // checked.
        auto *link = new QMimeData;
        link->setUrls({QUrl(u"https://malware.orvo-test.example/dl"_s)});
        drop(screen.get(), link);
        QCOMPARE(screen->tool(), Tool::link);
        QCOMPARE(screen->linkInput()->text(), u"https://malware.orvo-test.example/dl"_s);
        expectCard(Tool::link, Tone::malicious, u"Dangerous link"_s);
        delete link;

        // A folder is not a file to check.
        const auto folder = std::make_unique<QMimeData>();
        // A local URL that points to a directory.
        folder->setUrls({QUrl::fromLocalFile(work.path())});
        // Only the enter event is sent, because the screen must refuse it: a directory is not
        // accepted for dropping.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, folder.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen.get(), &enter);
        QVERIFY(!enter.isAccepted());
        // Dropped text goes to the message tool and is checked there.
        const auto text = std::make_unique<QMimeData>();
        // Dropped plain text switches to the message tool and is checked by the rules; the prize
        // and gift card wording makes it suspicious.
        text->setText(u"You won a prize, send a gift card"_s);
        drop(screen.get(), text.get());
        QCOMPARE(screen->tool(), Tool::message);
        expectCard(Tool::message, Tone::suspicious, u"Possibly a scam"_s);
    }

    void closedMidCheck()
    {
        // The 500 ms delay keeps the check running while the screen is destroyed.
        QVERIFY(app.backend().setFault(u"/functions/v1/scan-url"_s, 0, {}, u"application/json"_s, 500));
        checkLink(u"malware.orvo-test.example"_s);
        // The guard confirms the screen is really gone before the answer arrives.
        QPointer<ScannerScreen> guard(screen.get());
        screen.reset();
        QVERIFY(!guard);
        // The answer arrives with nobody to show it to.
        QTest::qWait(1000);
        // A new screen on the same scanner checks the same link normally, after an answer that
        // arrived with no screen to show it.
        open();
        checkLink(u"malware.orvo-test.example"_s);
        expectCard(Tool::link, Tone::malicious, u"Dangerous link"_s);
    }

    void request_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<QString>("linkText");
        QTest::addColumn<QString>("messageText");
        // The percent-encoded value is decoded into the message input, and the message tool is
        // selected.
        QTest::newRow("message") << u"raradad://scan?type=message&value=hello%20there"_s << Tool::message << QString()
                                 << u"hello there"_s;
        // A url value is decoded into the link input, and the link tool is selected.
        QTest::newRow("url") << u"raradad://scan?type=url&value=https%3A%2F%2Fmalware.orvo-test.example%2Fx"_s
                             << Tool::link << u"https://malware.orvo-test.example/x"_s << QString();
        // The file type selects the file tool but fills nothing: the path in the value is never
        // read.
        QTest::newRow("file never read") << u"raradad://scan?type=file&value=%2Fetc%2Fpasswd"_s << Tool::file
                                         << QString() << QString();
        // With no query, or with an unknown type, the scanner opens on the default link tool with
        // both inputs empty.
        QTest::newRow("no query") << u"raradad://scan"_s << Tool::link << QString() << QString();
        QTest::newRow("unknown type") << u"raradad://scan?type=exec&value=x"_s << Tool::link << QString() << QString();
    }

    void request()
    {
        // Through the gate, as a link reaching the running application.
        QFETCH(QString, link);
        QFETCH(Tool, tool);
        QFETCH(QString, linkText);
        QFETCH(QString, messageText);
        // This test opens its own scanner through the gate, so the screen built by init is dropped
        // first.
        screen.reset();
        ui::OrvoNavigator navigator;
        auto *gate = new shell::AuthGate;
        navigator.setRoot(gate);
        navigator.resize(640, 900);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        // Counts how many times the gate opens a scanner. The count must stay at one for the whole
        // test.
        QSignalSpy opened(gate, &shell::AuthGate::scannerOpened);
        // Simulates a link arriving at the running application. Delivery is asynchronous, hence
        // the QTRY wait that follows.
        app.platform().receiveLink(QUrl(link));
        QTRY_COMPARE(opened.size(), 1);
        // The page pushed on top of the gate must be a scanner screen.
        auto *scannerScreen = qobject_cast<ScannerScreen *>(navigator.top());
        QVERIFY(scannerScreen);
        // The tool and both inputs must match the row, with nothing else filled.
        QCOMPARE(scannerScreen->tool(), tool);
        QCOMPARE(scannerScreen->linkInput()->text(), linkText);
        QCOMPARE(scannerScreen->messageInput()->toPlainText(), messageText);
        // Filled in, not checked: the user decides.
        QVERIFY(!scannerScreen->isBusy(tool) && !scannerScreen->result(tool));
        QTest::qWait(100); // let the pushed page settle before the picture
        // Only the message row saves a screenshot of the navigator.
        if (QTest::currentDataTag() == QByteArray("message"))
            QVERIFY(!shell::AppFixture::screenshot(&navigator, u"scanner_from_link"_s).isEmpty());
        // A second link fills the same scanner instead of stacking another.
        app.platform().receiveLink(QUrl(u"raradad://scan?type=message&value=again"_s));
        // The second link refills the message input of the scanner that is already open.
        QTRY_COMPARE(scannerScreen->messageInput()->toPlainText(), u"again"_s);
        // The depth is still two, the gate plus one scanner, and the open signal has not fired
        // again.
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(opened.size(), 1);
        // Other links open nothing.
        app.platform().receiveLink(QUrl(u"orvovpn://scan?type=message&value=x"_s));
        // The link is handed over and given a moment. The stack must still be the same size
        // afterwards, because another scheme with host scan is not a scan link.
        QTest::qWait(50);
        QCOMPARE(navigator.depth(), 2);
        // The navigator resumes a push it pops only through the event loop.
        navigator.popToFirst();
        // Runs the pending events before the navigator goes out of scope at the end of the test.
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        // Dependents go before what they use: the scanner and database before the client they
        // reach through the provider, and the client before the backend stops.
        scanner.reset();
        db.reset();
        client.reset();
        app.stop();
    }
};

// A full QApplication, because the tests use widgets, the clipboard and drag-and-drop events.
QTEST_MAIN(ScannerScreenTest)
#include "scanner_screen_test.moc"
