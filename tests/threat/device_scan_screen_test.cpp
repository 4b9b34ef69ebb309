// The device scan screen against the dev backend: Downloads and picked folders, progress, a known
// hit with "Show in folder", an empty filter, the file cap, a scan stopped half-way, a screen
// closed mid-scan, a dropped folder.

#include "app/threat/device_scan_service.h"
#include "app/threat/malware_db.h"
#include "app/threat/scanner_service.h"
#include "app/threat/screens/device_scan_screen.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_navigator.h"
#include "shell/support/app_fixture.h"
#include "threat/threat_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QtTest>

#include <vector>

using namespace orvo;
using namespace Qt::StringLiterals;
using namespace orvo::threat;
using namespace threat_test;
using Tone = VerdictCard::Tone;

// Drives one DeviceScanScreen at a time through the shared app fixture and its fake platform. init
// builds a fresh screen, cleanup destroys it, and cleanupTestCase tears down the object chain from
// screen to client, newest first.
class DeviceScanScreenTest : public QObject
{
    Q_OBJECT

    shell::AppFixture app;
    // Holds the folders the tests create, the fake platform's folder root under root, and the
    // directory handed to makeClient.
    QTemporaryDir work;
    // Passed to isolateAppData in initTestCase, so that app data written during the run lands in
    // this temporary folder.
    QTemporaryDir appData;
    std::unique_ptr<backend::BackendClient> client;
    // Replaced by useAssets; the previous database moves to retired instead of being destroyed,
    // because a background refresh may still reach it.
    std::unique_ptr<MalwareDb> db;
    std::unique_ptr<ScannerService> scanner;
    std::unique_ptr<DeviceScanService> service;
    // Destroyed after every test and before useAssets replaces the service, so a screen never
    // outlives the service and database it was given.
    std::unique_ptr<DeviceScanScreen> screen;
    // Databases of earlier tests: a screen's background refresh may still be using one.
    std::vector<std::unique_ptr<MalwareDb>> retired;

    // Rebuilds the database, scanner and service over an assets folder, each built on the one
    // before it. The screen goes first, so that no live screen points at a service that is about
    // to be replaced.
    void useAssets(const QString &assets)
    {
        screen.reset();
        if (db) retired.push_back(std::move(db));
        // The provider looks up client each time it is called, so every database and scanner
        // shares the one client, and the client must outlive all of them.
        auto provider = [this]() -> backend::BackendClient & { return *client; };
        db = std::make_unique<MalwareDb>(provider);
        db->setAssetsDir(assets);
        scanner = std::make_unique<ScannerService>(*db, provider);
        service = std::make_unique<DeviceScanService>(*db, *scanner);
    }

    // Embedded screens have no back button (checked in idle); pushedHasBack builds a non-embedded
    // one instead. Waiting for exposure lets the synthetic mouse clicks that follow reach the
    // widgets.
    void open(bool embedded = true)
    {
        screen = std::make_unique<DeviceScanScreen>(embedded, nullptr, service.get(), db.get());
        screen->resize(640, 1000);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    // A screenshot named device_scan_<name>; an empty returned path fails the test.
    void shot(const QString &name) { QVERIFY(!shell::AppFixture::screenshot(screen.get(), u"device_scan_"_s + name).isEmpty()); }

    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Polls isScanning until it turns false, for up to 60 seconds by default; limitReached passes
    // 120 seconds for thousands of files.
    void waitDone(int ms = 60000) { QTRY_VERIFY_WITH_TIMEOUT(!screen->isScanning(), ms); }

    // Wipes anything an earlier test left under this name, so each test scans exactly the files it
    // writes.
    QString folder(const QString &name)
    {
        const QString path = work.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    // Files that take a while to hash without taking disk space: sparse, read as zeros.
    void sparseFiles(const QString &dir, int count)
    {
        // Each file is resized to exactly kMaxFileBytes, the largest size the service still
        // checks, so all of them are hashed and none is skipped for size.
        for (int i = 0; i < count; ++i) {
            QFile file(QDir(dir).filePath(QStringLiteral("big%1.iso").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each its own content, so that none counts as a copy of another.
            file.write(QByteArray::number(i));
            QVERIFY(file.resize(DeviceScanService::kMaxFileBytes));
        }
    }

private slots:
    // The fixture must be running before app data is isolated and before a client is made against
    // its backend.
    void initTestCase()
    {
        QString error;
        QVERIFY2(app.start(&error), qPrintable(error));
        isolateAppData(appData);
        client = makeClient(app.backend(), work.path());
    }

    // Each test starts with no backend faults, an empty folder root, no picked folder (so the
    // picker behaves as cancelled), no launched URLs, source assets and a freshly shown screen.
    void init()
    {
        app.backend().clearFaults();
        app.platform().folderRoot = work.filePath(u"root"_s);
        app.platform().pickedFolder.reset();
        app.platform().launched.clear();
        QDir(app.platform().folderRoot).removeRecursively();
        QDir().mkpath(app.platform().folderRoot);
        useAssets(sourceAssetsDir());
        open();
    }

    // Destroys the screen even when a test fails half-way, so the next init starts without an old
    // screen or a scan still attached to the service.
    void cleanup() { screen.reset(); }

    // The state a freshly opened embedded screen must show before any scan.
    void idle()
    {
        QVERIFY(screen->hero()->isVisible());
        QVERIFY(!screen->progressCard()->isVisible());
        QVERIFY(!screen->resultCard()->isVisible());
        QCOMPARE(screen->scanButton()->text(), u"Scan now"_s);
        QVERIFY(!screen->backButton());
        QCOMPARE(screen->findChild<QLabel *>(u"heroTitle"_s)->text(), u"Scan this computer for malware"_s);
        shot(u"idle"_s);
    }

    // Of four files, eicar.com and tool.exe are checked (2), the zero-byte empty.pdf is skipped
    // (1), and photo.jpg counts as neither, which is why scanned is 2 and skipped is 1.
    void downloadsWithAKnownHit()
    {
        const QString downloads = app.platform().knownFolder(platform::KnownFolder::downloads);
        writeFile(downloads + u"/setup/eicar.com"_s, eicar());
        writeFile(downloads + u"/tool.exe"_s, "harmless");
        writeFile(downloads + u"/empty.pdf"_s, {});
        writeFile(downloads + u"/photo.jpg"_s, "not scanned");
        click(screen->scanButton());
        // The scan is already running when the click returns, before any event-loop turn.
        QVERIFY(screen->isScanning());
        QCOMPARE(screen->progressTitle()->text(), u"Scanning Downloads\u2026"_s);
        QVERIFY(screen->progressCard()->isVisible());
        QVERIFY(!screen->hero()->isVisible());
        waitDone();
        QVERIFY(!screen->failed());
        QCOMPARE(screen->result()->scanned, 2);
        QCOMPARE(screen->result()->skipped, 1);
        QCOMPARE(screen->resultCard()->tone(), Tone::malicious);
        QCOMPARE(screen->resultCard()->title(), u"1 threat found"_s);
        QCOMPARE(screen->resultCard()->text(),
                 u"We checked 2 files (1 skipped) and matched the following against known malware. Delete or quarantine them."_s);
        // One bullet per threat: the file's name, then the reason the backend gave for it.
        QCOMPARE(screen->resultCard()->bulletTexts(), QStringList{u"eicar.com \u2014 EICAR-Test-File"_s});
        QCOMPARE(screen->scanButton()->text(), u"Scan again"_s);
        shot(u"threat_found"_s);
        // "Show in folder" opens the file manager at the file's folder.
        auto *show = screen->resultCard()->findChild<ui::OrvoButton *>(u"bulletAction"_s);
        QVERIFY(show);
        QCOMPARE(show->text(), u"Show in folder"_s);
        click(show);
        // Polled, since the launch need not happen within the click. The URL it opens is the setup
        // folder, not the file itself.
        QTRY_COMPARE(app.platform().launched.size(), 1);
        QCOMPARE(app.platform().launched.first(), QUrl::fromLocalFile(QDir(downloads + u"/setup"_s).absolutePath()));
    }

    // Three files at the size cap make hashing slow enough for progress to show. Each progress-bar
    // change records the counts and the label text, so the final "3 of 3" text can be checked
    // after the scan ends.
    void progressCounts()
    {
        const QString downloads = app.platform().knownFolder(platform::KnownFolder::downloads);
        QVERIFY(QDir().mkpath(downloads));
        sparseFiles(downloads, 3);
        QList<std::pair<int, int>> seen;
        QStringList texts;
        connect(screen->progressBar(), &QProgressBar::valueChanged, this, [&] {
            seen.append({screen->done(), screen->total()});
            texts << screen->progressText()->text();
        });
        click(screen->scanButton());
        // Before listing finishes, the text shows the listing phase rather than a count.
        QCOMPARE(screen->progressText()->text(), u"Finding files\u2026"_s);
        // A fast machine may finish before any file is counted, so the mid-scan checks and the
        // progress screenshot run only while a scan is still going.
        QTRY_VERIFY_WITH_TIMEOUT(screen->done() >= 1 || !screen->isScanning(), 60000);
        if (screen->isScanning()) {
            QVERIFY(!screen->currentFile()->text().isEmpty());
            shot(u"progress"_s);
        }
        waitDone();
        QVERIFY(texts.contains(u"3 of 3 files checked"_s));
        QCOMPARE(screen->resultCard()->title(), u"No malware found"_s);
        QCOMPARE(screen->resultCard()->text(),
                 u"Checked 3 files. Nothing matched known malware \u2014 that's reassuring, though no scan is a 100% guarantee."_s);
        shot(u"clean"_s);
    }

    // init left no Downloads folder and no picked folder, so the scan button falls back to the
    // picker, the picker returns nothing, and the screen stays idle.
    void noDownloadsFolderFallsBackToPicker()
    {
        // No Downloads folder: the button asks for a folder; cancelling changes nothing.
        click(screen->scanButton());
        QVERIFY(!screen->isScanning());
        QVERIFY(!screen->result() && !screen->failed());
        QCOMPARE(screen->scanButton()->text(), u"Scan now"_s);
        // A picked folder is "this folder".
        const QString picked = folder(u"picked"_s);
        writeFile(picked + u"/one.exe"_s, "one");
        // Zero-byte archives count as skipped, giving "Checked 1 file (3 skipped)" once one.exe is
        // scanned.
        writeFile(picked + u"/a.zip"_s, {});
        writeFile(picked + u"/b.zip"_s, {});
        writeFile(picked + u"/c.zip"_s, {});
        app.platform().pickedFolder = picked;
        click(screen->scanButton());
        QCOMPARE(screen->progressTitle()->text(), u"Scanning this folder\u2026"_s);
        waitDone();
        QCOMPARE(screen->resultCard()->text(),
                 u"Checked 1 file (3 skipped). Nothing matched known malware \u2014 that's reassuring, though no scan is a 100% guarantee."_s);
        // The folder link picks too.
        app.platform().pickedFolder = folder(u"empty"_s);
        // The folder link goes straight to the picker; here the picked folder is empty, giving a
        // zero-file result.
        click(screen->folderLink());
        QCOMPARE(screen->progressTitle()->text(), u"Scanning this folder\u2026"_s);
        waitDone();
        QVERIFY(screen->resultCard()->text().startsWith(u"Checked 0 files."_s));
    }

    // Scans a path that was never created, bypassing the picker. The result is failed rather than
    // a result card, and the button goes back to "Scan now", not "Scan again".
    void failedScan()
    {
        // The folder is gone by the time the scan starts.
        screen->_scanPath(u"this folder"_s, work.filePath(u"vanished"_s));
        waitDone();
        QVERIFY(screen->failed());
        QCOMPARE(screen->resultCard()->tone(), Tone::unknown);
        QCOMPARE(screen->resultCard()->title(), u"Couldn't finish the scan"_s);
        QCOMPARE(screen->resultCard()->text(), u"Please try again in a moment."_s);
        QCOMPARE(screen->scanButton()->text(), u"Scan now"_s);
        shot(u"failed"_s);
    }

    // A temporary assets folder with nothing in it, plus backend faults on both storage objects,
    // leaves no filter at all. Both files are then reported as unchecked, with a warning rather
    // than a clean card.
    void emptyFilterIsNotClean()
    {
        // No seed, no cache, and the refresh finds nothing: nothing can be checked by digest.
        QTemporaryDir noAssets;
        for (const char *object : {"latest.json", "indicators.json"})
            QVERIFY(app.backend().setFault(u"/storage/v1/object/public/malware-db/"_s + QLatin1String(object), 404,
                                           R"({"error": "not found"})", u"application/json"_s, 0, 10));
        // Replaces the screen, service and database after the faults are staged, so the new
        // database's refresh meets the faults.
        useAssets(noAssets.path());
        open();
        const QString picked = folder(u"unchecked"_s);
        writeFile(picked + u"/eicar.com"_s, eicar());
        writeFile(picked + u"/tool.exe"_s, "tool");
        app.platform().pickedFolder = picked;
        click(screen->folderLink());
        waitDone();
        QVERIFY(screen->result()->filterMissing);
        QCOMPARE(screen->resultCard()->tone(), Tone::warning);
        QCOMPARE(screen->resultCard()->title(), u"Couldn't check for malware"_s);
        QVERIFY(screen->resultCard()->text().contains(u"2 files"_s));
        shot(u"no_filter"_s);
    }

    // kMaxFiles + 5 files yield exactly kMaxFiles scanned and limitReached set. After five are
    // deleted, exactly kMaxFiles files give the same count without limitReached and a plain clean
    // title.
    void limitReached()
    {
        const QString big = folder(u"big"_s);
        for (int i = 0; i < DeviceScanService::kMaxFiles + 5; ++i)
            writeFile(big + QStringLiteral("/f%1.exe").arg(i), QByteArray::number(i));
        app.platform().pickedFolder = big;
        click(screen->folderLink());
        waitDone(120000);
        QCOMPARE(screen->result()->scanned, DeviceScanService::kMaxFiles);
        QVERIFY(screen->result()->limitReached);
        QCOMPARE(screen->resultCard()->tone(), Tone::warning);
        QCOMPARE(screen->resultCard()->title(), u"No malware in the first 6,000 files"_s);
        QVERIFY(screen->resultCard()->text().contains(u"at most 6,000 files"_s));
        shot(u"limit"_s);
        // Exactly the cap is a whole folder.
        for (int i = 0; i < 5; ++i) QVERIFY(QFile::remove(big + QStringLiteral("/f%1.exe").arg(i)));
        QCOMPARE(QDir(big).entryList(QDir::Files).size(), DeviceScanService::kMaxFiles);
        // Rescans the same folder directly, without going through the picker again.
        screen->_scanPath(u"this folder"_s, big);
        QVERIFY(screen->isScanning());
        waitDone(120000);
        QCOMPARE(screen->result()->scanned, DeviceScanService::kMaxFiles);
        QVERIFY(!screen->result()->limitReached);
        QCOMPARE(screen->resultCard()->title(), u"No malware found"_s);
    }

    // One EICAR file among 40 slow sparse files. Stopping after the first counted file leaves
    // between 1 and 40 of the 41 scanned. Which card appears depends on whether the EICAR file was
    // among those hashed.
    void cancelHalfWay()
    {
        const QString picked = folder(u"slow"_s);
        writeFile(picked + u"/000-eicar.com"_s, eicar());
        sparseFiles(picked, 40);
        app.platform().pickedFolder = picked;
        click(screen->folderLink());
        QTRY_VERIFY_WITH_TIMEOUT(screen->done() >= 1, 60000);
        QVERIFY(screen->cancelButton()->isVisible());
        shot(u"progress_counting"_s);
        click(screen->cancelButton());
        // Once clicked, cancel shows a stopping state and stays disabled until the running workers
        // end.
        QCOMPARE(screen->cancelButton()->text(), u"Stopping\u2026"_s);
        QVERIFY(!screen->cancelButton()->isEnabled());
        waitDone(30000);
        QVERIFY(screen->result()->cancelled);
        QVERIFY(screen->result()->scanned >= 1);
        QVERIFY(screen->result()->scanned < 41);
        const QString checked = QString::number(screen->result()->scanned);
        if (screen->result()->clean()) {
            QCOMPARE(screen->resultCard()->title(), u"Scan stopped"_s);
            QVERIFY(screen->resultCard()->text().startsWith(u"Checked "_s + checked));
        } else {
            QVERIFY(screen->resultCard()->text().contains(u"You stopped the scan"_s));
        }
        shot(u"cancelled"_s);
    }

    // Destroys the screen while files are still being hashed, then checks that a new screen over
    // the same service scans a one-file folder and reports exactly 1, with nothing carried over
    // from the abandoned scan.
    void closedMidScan()
    {
        const QString picked = folder(u"closing"_s);
        sparseFiles(picked, 12);
        app.platform().pickedFolder = picked;
        click(screen->folderLink());
        QTRY_VERIFY_WITH_TIMEOUT(screen->done() >= 1, 60000);
        QPointer<DeviceScanScreen> guard(screen.get());
        screen.reset();
        // The QPointer confirms the widget is really gone, not just hidden.
        QVERIFY(!guard);
        // The workers stop starting files; what they finish reaches nobody.
        QTest::qWait(4000);
        // The service is free for the next screen.
        open();
        const QString small = folder(u"small"_s);
        writeFile(small + u"/x.exe"_s, "x");
        app.platform().pickedFolder = small;
        click(screen->folderLink());
        waitDone();
        QCOMPARE(screen->result()->scanned, 1);
    }

    // A dragged folder URL is accepted on enter, and the drop starts a scan at once. The two
    // identical EICAR copies produce a single threat.
    void droppedFolder()
    {
        const QString dropped = folder(u"dropped"_s);
        writeFile(dropped + u"/eicar.com"_s, eicar());
        writeFile(dropped + u"/also-eicar.com"_s, eicar());
        // The events only borrow the mime data, so it is kept alive for as long as they are sent.
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(dropped)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen.get(), &drop);
        QVERIFY(screen->isScanning());
        QCOMPARE(screen->progressTitle()->text(), u"Scanning this folder\u2026"_s);
        waitDone();
        QCOMPARE(screen->resultCard()->title(), u"1 threat found"_s);
        // A dropped file is not a folder to scan.
        auto file = std::make_unique<QMimeData>();
        file->setUrls({QUrl::fromLocalFile(dropped + u"/eicar.com"_s)});
        QDragEnterEvent fileEnter(QPoint(20, 20), Qt::CopyAction, file.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen.get(), &fileEnter);
        // A file URL is refused already at drag enter, so no drop follows.
        QVERIFY(!fileEnter.isAccepted());
    }

    // Each row gives scanned and threat counts, the expected title, the text's start, an
    // unreadable-folder count and a note the text must contain. For example, 5 scanned with 2
    // threats gives the plural "2 threats found".
    void resultTexts_data()
    {
        QTest::addColumn<int>("scanned");
        QTest::addColumn<int>("threats");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("textStart");
        QTest::addColumn<int>("unreadable");
        QTest::addColumn<QString>("note");
        QTest::newRow("one of one") << 1 << 1 << u"1 threat found"_s << u"We checked 1 file and"_s << 0 << QString();
        QTest::newRow("two") << 5 << 2 << u"2 threats found"_s << u"We checked 5 files and"_s << 0 << QString();
        QTest::newRow("none") << 1 << 0 << u"No malware found"_s << u"Checked 1 file."_s << 0 << QString();
        // Files in a folder that could not be read went unchecked: the result must not read as all clear.
        QTest::newRow("unreadable folder") << 1 << 0 << u"No malware in the folders we could read"_s
                                           << u"Checked 1 file and"_s << 1
                                           << u"1 sub-folder couldn't be read, so the files in it weren't checked."_s;
        QTest::newRow("unreadable folders, threat") << 2 << 1 << u"1 threat found"_s << u"We checked 2 files and"_s << 3
                                                    << u"3 sub-folders couldn't be read"_s;
    }

    // Builds a DeviceScanResult by hand and passes it to the static _resultView, so the wording is
    // checked without any scan or widget.
    void resultTexts()
    {
        QFETCH(int, scanned);
        QFETCH(int, threats);
        DeviceScanResult result;
        result.scanned = scanned;
        QFETCH(int, unreadable);
        result.unreadableFolders = unreadable;
        // Every threat uses the same path and reason; only their number matters to the wording.
        for (int i = 0; i < threats; ++i) result.threats << DeviceThreat{u"f"_s, u"Known malware"_s, {}};
        const auto view = DeviceScanScreen::_resultView(result);
        QTEST(view.title, "title");
        QFETCH(QString, textStart);
        QVERIFY2(view.text.startsWith(textStart), qPrintable(view.text));
        QFETCH(QString, note);
        QVERIFY2(view.text.contains(note), qPrintable(view.text));
    }

    // Destroys the fixture's screen, then pushes a non-embedded screen onto a navigator. The
    // screen gains a back button; clicking it pops back to the root and the page is deleted, which
    // is polled because it need not happen at once.
    void pushedHasBack()
    {
        screen.reset();
        ui::OrvoNavigator navigator;
        navigator.setRoot(new QWidget);
        navigator.resize(640, 900);
        navigator.show();
        auto *page = new DeviceScanScreen(false, nullptr, service.get(), db.get());
        navigator.push(page);
        QVERIFY(page->backButton());
        QVERIFY(!shell::AppFixture::screenshot(&navigator, u"device_scan_pushed"_s).isEmpty());
        QPointer<DeviceScanScreen> guard(page);
        click(page->backButton());
        QCOMPARE(navigator.depth(), 1);
        QTRY_VERIFY(!guard);
    }

    // Runs in dependency order: the screen first, a pause for background refreshes, then service,
    // scanner, the current and retired databases, and the client last, since the providers
    // dereference it.
    void cleanupTestCase()
    {
        screen.reset();
        // Background refreshes against the local backend end within moments.
        QTest::qWait(1500);
        service.reset();
        scanner.reset();
        db.reset();
        retired.clear();
        client.reset();
        app.stop();
    }
};

QTEST_MAIN(DeviceScanScreenTest)
#include "device_scan_screen_test.moc"
