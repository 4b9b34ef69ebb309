/*
 * Checks DeviceScanService against a local dev backend, without widgets: which files a scan counts
 * or skips, the size and file-count caps, symlinks, the bound on parallel digests, unreadable
 * sub-folders, stopping, a missing filter, backend confirmation, and how the home and Downloads
 * folders are found. init gives every test a fresh database, scanner and service over the source
 * assets. scan waits on scanFolder and can record each progress call. Several tests call
 * underscore-prefixed internals directly to check hashing and matching on a fixed list of files.
 * Two helpers support them: WithoutReadOverride lets a root run meet permission checks, and
 * openFilesUnder counts open file descriptors.
 */
#include "app/threat/device_scan_service.h"
#include "app/threat/malware_db.h"
#include "app/threat/scanner_exception.h"
#include "app/threat/scanner_service.h"

#include "support/dev_backend.h"
#include "threat/threat_fixtures.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace orvo::threat;
using namespace threat_test;

namespace {

// Root reads a folder of mode 000 anyway. For as long as this lives, the calling thread (the one the
// listing runs on) gives up the two capabilities that allow it, so the folder is unreadable as it is
// to any user.
class WithoutReadOverride
{
public:
    // Only root is changed. The current capability sets are read into _saved, both bits are
    // cleared from the effective set of the first data word (both capabilities fall in its low 32
    // bits), and _lowered records whether capset accepted that.
    WithoutReadOverride()
    {
        if (::geteuid() != 0) return;
        // If reading the sets fails, nothing changes, and ok() reports false when running as root.
        if (::syscall(SYS_capget, &_header, _saved) != 0) return;
        __user_cap_data_struct lowered[2] = {_saved[0], _saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        _lowered = ::syscall(SYS_capset, &_header, lowered) == 0;
    }
    // Restores the saved sets only when they were actually lowered.
    ~WithoutReadOverride()
    {
        if (_lowered) ::syscall(SYS_capset, &_header, _saved);
    }
    // True for a non-root user, for whom a mode-000 folder is already unreadable, or for root once
    // the capabilities were dropped.
    bool ok() const { return ::geteuid() != 0 || _lowered; }

private:
    // Version 3 of the capability interface uses two data words, and pid 0 addresses the calling
    // thread.
    __user_cap_header_struct _header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct _saved[2]{};
    bool _lowered = false;
};

// How many of this process's open files lie under `folder`: the digests running right now.
int openFilesUnder(const QString &folder)
{
    // A missing or unlistable /proc leaves the count at zero instead of throwing, because the
    // error_code overloads are used.
    int count = 0;
    std::error_code error;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        // A descriptor closed between the listing and this read fails the read and is simply not
        // counted.
        const auto target = std::filesystem::read_symlink(fd.path(), linkError);
        // The trailing slash keeps a sibling folder whose name starts with the same text from
        // being counted.
        if (!linkError && QFile::decodeName(target.c_str()).startsWith(folder + QLatin1Char('/'))) ++count;
    }
    return count;
}

// Writes head, then extends the file to size with a hole, so large files cost almost no disk space
// and differ in content through their heads.
void makeSparse(const QString &path, qint64 size, const QByteArray &head = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(head);
    QVERIFY(f.resize(size));
}

} // namespace

// Each test runs against one DevBackend and one client; init replaces the database, scanner and
// service, so setProcessorCount and changed assets never carry over from an earlier test.
class DeviceScanTest : public QObject
{
    Q_OBJECT

    QTemporaryDir appData;
    QTemporaryDir work;
    // Started in initTestCase and stopped in cleanupTestCase; tests stage faults on it to shape
    // backend replies.
    DevBackend backend;
    std::unique_ptr<orvo::backend::BackendClient> client;
    std::unique_ptr<MalwareDb> db;
    std::unique_ptr<ScannerService> scanner;
    std::unique_ptr<DeviceScanService> service;

    // The same construction chain as the screen tests, but with no screen to clear and no database
    // kept back.
    void useAssets(const QString &assets)
    {
        auto provider = [this]() -> orvo::backend::BackendClient & { return *client; };
        db = std::make_unique<MalwareDb>(provider);
        db->setAssetsDir(assets);
        scanner = std::make_unique<ScannerService>(*db, provider);
        service = std::make_unique<DeviceScanService>(*db, *scanner);
    }

    // Every (done, total) pair the service reports, in call order.
    struct Progress
    {
        QList<std::pair<int, int>> calls;
    };

    // Waits on scanFolder. Without a Progress, the callback still exists and ignores every call.
    DeviceScanResult scan(const QString &folder, Progress *progress = nullptr)
    {
        return await(service->scanFolder(folder, [progress](int done, int total) {
            if (progress) progress->calls.append({done, total});
        }));
    }

    // Each threat as "name=reason", so tests compare findings as strings.
    static QStringList names(const DeviceScanResult &r)
    {
        QStringList out;
        for (const DeviceThreat &t : r.threats) out << t.name + QLatin1Char('=') + t.reason;
        return out;
    }

private slots:
    void initTestCase()
    {
        isolateAppData(appData);
        QString error;
        QVERIFY2(backend.start(&error), qPrintable(error));
        client = makeClient(backend, work.path());
    }

    // Clears staged faults and rebuilds over the source assets, which hold a filter containing the
    // EICAR digest.
    void init()
    {
        backend.clearFaults();
        useAssets(sourceAssetsDir());
    }

    // checked means the file counted as scanned. A leading-dot file is left out even with .exe,
    // case does not matter, only the last extension counts, and a trailing dot is left out.
    void nameFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checked");
        QTest::newRow("no extension") << "report" << true;
        QTest::newRow("leading dot") << ".profile.exe" << false;
        QTest::newRow("upper-case extension") << "setup.EXE" << true;
        QTest::newRow("photo") << "photo.jpg" << false;
        QTest::newRow("last extension counts") << "invoice.pdf.js" << true;
        QTest::newRow("trailing dot") << "weird." << false;
    }

    // A file left out by its name counts as neither scanned nor skipped, so skipped stays 0 in
    // every row.
    void nameFilter()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        writeFile(dir.filePath(name), "content");
        const DeviceScanResult r = scan(dir.path());
        QTEST(r.scanned == 1, "checked");
        QCOMPARE(r.skipped, 0);
    }

    // An empty file and a file one byte over kMaxFileBytes are skipped, while one of exactly
    // kMaxFileBytes is scanned: 1 scanned, 2 skipped. Its all-zero content matches nothing.
    void sizeLimits()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("empty.exe"), {});
        for (const auto &[name, size] : {std::pair{"limit.bin", DeviceScanService::kMaxFileBytes},
                                         std::pair{"over.bin", DeviceScanService::kMaxFileBytes + 1}}) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size)); // sparse: cheap to make, read as zeros
        }
        const DeviceScanResult r = scan(dir.path());
        QCOMPARE(r.scanned, 1);
        QCOMPARE(r.skipped, 2);
        QVERIFY(r.clean());
    }

    // Neither the file symlink nor the folder symlink is followed, so the EICAR file outside is
    // never read. A file inside a hidden sub-folder is still scanned, unlike a hidden file name.
    void linksAreNotFollowed()
    {
        QTemporaryDir outside, dir;
        writeFile(outside.filePath("eicar.com"), eicar());
        QVERIFY(QFile::link(outside.filePath("eicar.com"), dir.filePath("link.com")));
        QVERIFY(QFile::link(outside.path(), dir.filePath("linked-folder")));
        writeFile(dir.filePath("sub/.hidden/inner.exe"), "x");
        QSignalSpy found(service.get(), &DeviceScanService::malwareFound);
        const DeviceScanResult r = scan(dir.path());
        QCOMPARE(r.scanned, 1); // only the real file inside the hidden sub-folder
        QVERIFY(r.clean());
        QCOMPARE(found.size(), 0);
    }

    // 7000 distinct files plus 300 empty ones. The listing stops at the 6001st non-empty file, and
    // empty files count as skipped while they are listed. So the number of empty files met before
    // that point, in directory order, is the skipped count the service must report; for example,
    // 120 met before it means skipped is 120.
    void capsAtSixThousand()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 7000; ++i) writeFile(dir.filePath(QStringLiteral("f%1.exe").arg(i)), QByteArray::number(i));
        // Empty files are counted as skipped as they are listed: the count tells where the listing stopped.
        for (int i = 0; i < 300; ++i) writeFile(dir.filePath(QStringLiteral("empty%1.exe").arg(i)), {});
        int taken = 0, emptyBeforeStop = 0;
        for (const auto &entry : std::filesystem::directory_iterator(QFile::encodeName(dir.path()).toStdString())) {
            if (entry.file_size() == 0) ++emptyBeforeStop;
            else if (++taken == 6001) break; // the one file past the cap that shows the folder was cut short
        }
        // If all 300 came first, stopping at the cap and listing everything would give the same
        // count.
        QVERIFY2(emptyBeforeStop < 300, "every empty file came before the cap; the count cannot tell");
        Progress progress;
        const DeviceScanResult r = scan(dir.path(), &progress);
        QCOMPARE(r.scanned, 6000);
        QVERIFY(r.limitReached);
        QCOMPARE(r.skipped, emptyBeforeStop);
        // total is the final 6000, not the 7000 files present, and done rises by one on each call.
        QCOMPARE(progress.calls.size(), 6000);
        for (int i = 0; i < progress.calls.size(); ++i) QCOMPARE(progress.calls[i], std::make_pair(i + 1, 6000));
        // Exactly the cap, or more files that are not scannable, is a whole folder.
        for (int i = 0; i < 1000; ++i) QVERIFY(QFile::remove(dir.filePath(QStringLiteral("f%1.exe").arg(i))));
        writeFile(dir.filePath("notes.txt"), "not scannable");
        const DeviceScanResult whole = scan(dir.path());
        QCOMPARE(whole.scanned, 6000);
        QCOMPARE(whole.skipped, 300);
        QVERIFY(!whole.limitReached);
    }

    // For 1 and 3 processors, the number of files open under the folder is sampled every
    // millisecond and on each progress call. Its peak must be at least one and at most
    // _workerCount for that processor count; one processor gives two workers.
    void atMostWorkersDigestsAtOnce()
    {
        QTemporaryDir dir;
        // 24 << 20 makes each file 25,165,824 bytes, slow enough to hash that digests overlap.
        for (int i = 0; i < 16; ++i) makeSparse(dir.filePath(QStringLiteral("big%1.iso").arg(i)), 24 << 20, QByteArray::number(i));
        for (int processors : {1, 3}) {
            service->setProcessorCount(processors);
            const int workers = DeviceScanService::_workerCount(processors);
            int most = 0;
            QTimer sampler;
            // These samples run only while the event loop turns during the wait, which is why the
            // progress callback samples too.
            connect(&sampler, &QTimer::timeout, [&] { most = std::max(most, openFilesUnder(dir.path())); });
            sampler.start(1);
            const DeviceScanResult r = await(service->scanFolder(dir.path(), [&](int, int) {
                most = std::max(most, openFilesUnder(dir.path()));
            }));
            sampler.stop();
            QCOMPARE(r.scanned, 16);
            QVERIFY2(most >= 1 && most <= workers, qPrintable(QStringLiteral("%1 at once, %2 workers").arg(most).arg(workers)));
        }
    }

    // One of three sub-folders is made mode 000. The file in it is neither scanned nor skipped;
    // the folder is counted in unreadableFolders instead, and the files in a and z/deeper are
    // still scanned.
    void unreadableSubFolderIsCounted()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a/one.exe"), "1");
        writeFile(dir.filePath("locked/two.exe"), "2");
        writeFile(dir.filePath("z/deeper/three.exe"), "3");
        const QString locked = dir.filePath("locked");
        QVERIFY(QFile::setPermissions(locked, {}));
        DeviceScanResult r;
        {
            // The listing runs on this thread, so root must give up its read override for as long
            // as the scan lasts.
            WithoutReadOverride asUser;
            QVERIFY2(asUser.ok(), "could not give up the capability to read any folder");
            r = scan(dir.path());
        }
        // Permissions are restored so the rescan can read the folder and the temporary folder can
        // be removed.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The listing goes on past the folder it could not read, and says that it could not.
        QCOMPARE(r.scanned, 2);
        QCOMPARE(r.unreadableFolders, 1);
        QCOMPARE(r.skipped, 0);
        QCOMPARE(scan(dir.path()).unreadableFolders, 0);
    }

    // A file now over the size cap, a symlink to a file outside the tree, and a FIFO are handed
    // straight to the hashing step, as if they had passed listing. Each gets no digest; only
    // plain.exe is hashed. Through _hashAndScan all four count as scanned, and the three without
    // digests as skipped.
    void filesChangedAfterListing()
    {
        // Each file passed the listing's checks, then changed before it was hashed.
        QTemporaryDir outside, dir;
        writeFile(outside.filePath("secret.exe"), "outside the scanned tree");
        makeSparse(dir.filePath("grown.iso"), DeviceScanService::kMaxFileBytes + 1);
        QVERIFY(QFile::link(outside.filePath("secret.exe"), dir.filePath("swapped.exe")));
        const QByteArray pipe = QFile::encodeName(dir.filePath("pipe.exe"));
        QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
        writeFile(dir.filePath("plain.exe"), "plain");
        const QList<QFileInfo> files{QFileInfo(dir.filePath("grown.iso")), QFileInfo(dir.filePath("swapped.exe")),
                                     QFileInfo(dir.filePath("pipe.exe")), QFileInfo(dir.filePath("plain.exe"))};
        // Should a worker block on the pipe, a writer that comes and goes lets the test end and fail.
        bool rescued = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        // A non-blocking open of a FIFO for writing succeeds only while it is open for reading, so
        // rescued shows that a worker was stuck reading it, and the open also releases that
        // worker.
        connect(&rescue, &QTimer::timeout, [&] {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                rescued = true;
                ::close(fd);
            }
        });
        rescue.start(10000);
        service->setProcessorCount(4);
        const QList<std::optional<QString>> digests = await(service->_hashFilesParallel(files, {}));
        QVERIFY2(!rescued, "a worker blocked on a pipe");
        QCOMPARE(digests, (QList<std::optional<QString>>{std::nullopt, std::nullopt, std::nullopt, sha256Hex("plain")}));
        const DeviceScanResult r = await(service->_hashAndScan(files, {}, 0));
        QCOMPARE(r.scanned, 4);
        QCOMPARE(r.skipped, 3);
    }

    // Two processors and 24 slow files. onFile sets the shared stop flag after the first file
    // finishes, so scanned stays between 1 and 1 + 2 * 2 = 5. Progress and onFile fire exactly
    // once per scanned file, and nothing counts as skipped.
    void stopHalfWay()
    {
        // Sparse files: slow to hash, cheap to make.
        QTemporaryDir dir;
        writeFile(dir.filePath("eicar.com"), eicar());
        for (int i = 0; i < 24; ++i) {
            QFile f(dir.filePath(QStringLiteral("big%1.iso").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(i));
            QVERIFY(f.resize(DeviceScanService::kMaxFileBytes));
        }
        service->setProcessorCount(2);
        auto stop = std::make_shared<bool>(false);
        DeviceScanService::Control control;
        control.stop = stop;
        QStringList finished;
        control.onFile = [&](const QString &path) {
            finished << path;
            *stop = true;
        };
        int calls = 0;
        const DeviceScanResult r = await(service->scanFolder(dir.path(), [&](int, int) { ++calls; }, control));
        QVERIFY(r.cancelled);
        QVERIFY(!r.limitReached);
        // Only what was started before the stop was seen: the first file, the one beside it, and at most
        // one more per worker, which each takes the moment it is free rather than waiting for the loop.
        QVERIFY2(r.scanned >= 1 && r.scanned <= 1 + 2 * 2, qPrintable(QString::number(r.scanned)));
        QCOMPARE(calls, r.scanned);
        QCOMPARE(finished.size(), r.scanned);
        QCOMPARE(r.skipped, 0);
        // A stop before anything was listed checks nothing.
        *stop = true;
        const DeviceScanResult none = await(service->scanFolder(dir.path(), {}, control));
        QVERIFY(none.cancelled);
        QCOMPARE(none.scanned, 0);
        QVERIFY(none.clean());
    }

    // With an empty assets folder there is no filter: the EICAR file is scanned yet reported
    // clean, with filterMissing set. Source assets clear the flag again.
    void missingFilterIsReported()
    {
        QTemporaryDir noAssets, dir;
        useAssets(noAssets.path());
        writeFile(dir.filePath("eicar.com"), eicar());
        const DeviceScanResult r = scan(dir.path());
        QCOMPARE(r.scanned, 1);
        QVERIFY(r.filterMissing);
        QVERIFY(r.clean());
        useAssets(sourceAssetsDir());
        QVERIFY(!scan(dir.path()).filterMissing);
    }

    // An empty folder gives zero counts and no progress calls. A missing folder throws a
    // ScannerException with the error folder_not_found instead of returning a result.
    void emptyAndMissingFolders()
    {
        QTemporaryDir dir;
        Progress progress;
        const DeviceScanResult r = scan(dir.path(), &progress);
        QCOMPARE(r.scanned, 0);
        QCOMPARE(r.skipped, 0);
        QVERIFY(r.clean());
        QVERIFY(progress.calls.isEmpty());
        try {
            scan(dir.filePath("nope"));
            QFAIL("scanned a missing folder");
        } catch (const ScannerException &e) {
            QCOMPARE(e.error, QStringLiteral("folder_not_found"));
            QCOMPARE(e.toString(), QStringLiteral("ScannerException(folder_not_found)"));
        }
    }

    // The .txt file is not counted, so 3 files are scanned. Two EICAR copies give one threat and a
    // single malwareFound signal carrying 1. The threat's path is absolute and its name is the
    // file name.
    void findsEicarNamedByBackend()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a/eicar.com"), eicar());
        writeFile(dir.filePath("b/copy-of-eicar.com"), eicar());
        writeFile(dir.filePath("readme.txt"), "not scanned");
        writeFile(dir.filePath("tool.exe"), "harmless");
        Progress progress;
        QSignalSpy found(service.get(), &DeviceScanService::malwareFound);
        const DeviceScanResult r = scan(dir.path(), &progress);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0][0].toInt(), 1);
        QCOMPARE(r.scanned, 3);
        QCOMPARE(progress.calls.size(), 3);
        QCOMPARE(r.threats.size(), 1); // two copies, one finding
        QCOMPARE(r.threats[0].reason, QStringLiteral("EICAR-Test-File"));
        QCOMPARE(QFileInfo(r.threats[0].path).fileName(), r.threats[0].name);
        QVERIFY(QFileInfo(r.threats[0].path).isAbsolute());
        // The listing's order is the file system's; in a fixed order the first copy is the finding.
        const QFileInfo first(dir.filePath("a/eicar.com")), second(dir.filePath("b/copy-of-eicar.com"));
        // The same two files in both orders: whichever comes first in the list is the one
        // reported.
        QCOMPARE(names(await(service->_hashAndScan({first, second}, {}, 0))),
                 QStringList{"eicar.com=EICAR-Test-File"});
        QCOMPARE(names(await(service->_hashAndScan({second, first}, {}, 0))),
                 QStringList{"copy-of-eicar.com=EICAR-Test-File"});
    }

    // A filter built to hold the EICAR digest and the digest of "flagged". A hit the backend gives
    // no name for is reported as "Known malware", and with the backend's scan-file returning 500
    // both hits are still reported under that reason.
    void unknownToBackendAndFailedConfirmation()
    {
        // A filter that also holds a digest the backend does not know.
        QTemporaryDir assets, dir;
        writeFile(assets.filePath("malware/bloom_seed.bin"), makeFilter(7, 4096, 1, {kEicarSha256, sha256Hex("flagged")}));
        useAssets(assets.path());
        writeFile(dir.filePath("flagged.exe"), "flagged");
        QCOMPARE(names(scan(dir.path())), QStringList{"flagged.exe=Known malware"});
        writeFile(dir.filePath("eicar.com"), eicar());
        QVERIFY(backend.setFault("/functions/v1/scan-file", 500, R"({"error": "down"})"));
        const DeviceScanResult r = scan(dir.path());
        QCOMPARE(r.threats.size(), 2);
        for (const DeviceThreat &t : r.threats) QCOMPARE(t.reason, QStringLiteral("Known malware"));
    }

    void pathFragmentWithoutDigest()
    {
        // A file that cannot be read: a known-bad location is still reported, and nothing is sent.
        QTemporaryDir dir;
        const QFileInfo gone(dir.filePath("orvo-known-bad/gone.exe"));
        const QFileInfo unreadable(dir.filePath("other/gone.exe"));
        // Readable and in the filter too: found by its location, so its digest is not sent either.
        writeFile(dir.filePath("orvo-known-bad/eicar.com"), eicar());
        const QFileInfo knownBad(dir.filePath("orvo-known-bad/eicar.com"));
        QVERIFY(backend.setFault("/functions/v1/scan-file", 200, R"({"results": [1]})"));
        // Loading first proves the EICAR digest is in the filter, so the known-bad file is
        // reported by its location, not by its digest.
        awaitVoid(db->ensureLoaded());
        QVERIFY(db->isKnownMalwareHash(kEicarSha256));
        // other/gone.exe does not exist and lies outside the known-bad folder, so it is not
        // reported. All three files still count as scanned.
        const DeviceScanResult r = await(service->_hashAndScan({gone, unreadable, knownBad}, {}, 4));
        QCOMPARE(names(r), (QStringList{"gone.exe=Known-bad location", "eicar.com=Known-bad location"}));
        QCOMPARE(r.scanned, 3);
        QCOMPARE(r.skipped, 5);
        // The fault was not used up: no batch was sent.
        QVERIFY_THROWS_EXCEPTION(std::exception, await(scanner->scanHashes({kEicarSha256})));
    }

    // Nine files of i * 300000 bytes (0 up to 2,400,000) plus one missing file. For 1, 3 and 16
    // processors, digests come back in input order, with nullopt for the missing file. Progress
    // calls run 1 to 10 with total 10, whichever worker finishes first.
    void digestsInOrder()
    {
        QTemporaryDir dir;
        QList<QFileInfo> files;
        QList<std::optional<QString>> expected;
        for (int i = 0; i < 9; ++i) {
            const QByteArray content = QByteArray(i * 300000, char('a' + i));
            writeFile(dir.filePath(QString::number(i)), content);
            files << QFileInfo(dir.filePath(QString::number(i)));
            expected << sha256Hex(content);
        }
        files << QFileInfo(dir.filePath("missing"));
        expected << std::nullopt;
        for (int processors : {1, 3, 16}) {
            service->setProcessorCount(processors);
            int calls = 0;
            QCOMPARE(await(service->_hashFilesParallel(files, [&](int done, int total) {
                         QCOMPARE(total, 10);
                         QCOMPARE(done, ++calls);
                     })),
                     expected);
            QCOMPARE(calls, 10);
        }
    }

    // Processor count to worker count: 1 gives 2, 4 gives 4, 16 gives 8.
    void workerCount_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("workers");
        QTest::newRow("one") << 1 << 2;
        QTest::newRow("four") << 4 << 4;
        QTest::newRow("sixteen") << 16 << 8;
    }

    void workerCount()
    {
        QFETCH(int, processors);
        QTEST(DeviceScanService::_workerCount(processors), "workers");
    }

    // Rows show that HOME wins when set, USERPROFILE is used when HOME is unset, a home path
    // inside a Library/Containers path is cut back to the part before it unless that part is at
    // the very start, an empty HOME with USER set gives /Users/<USER>, and nothing set gives no
    // home.
    void homeAndDownloads_data()
    {
        QTest::addColumn<QStringList>("env"); // HOME, USERPROFILE, USER; "-" means unset
        QTest::addColumn<QString>("home");
        QTest::newRow("home") << QStringList{"/h/ann", "-", "-"} << "/h/ann";
        QTest::newRow("profile when home unset") << QStringList{"-", "C:/Users/ann", "-"} << "C:/Users/ann";
        QTest::newRow("container cut") << QStringList{"/Users/ann/Library/Containers/x/Data", "-", "-"} << "/Users/ann";
        QTest::newRow("container at start kept") << QStringList{"/Library/Containers/x", "-", "-"} << "/Library/Containers/x";
        QTest::newRow("empty home, user") << QStringList{"", "C:/p", "ann"} << "/Users/ann";
        QTest::newRow("nothing") << QStringList{"-", "-", "-"} << "";
    }

    // Sets the three variables, calls _realHome, and restores every variable before comparing, so
    // a failing comparison cannot leave the environment changed for the tests that follow.
    void homeAndDownloads()
    {
        QFETCH(QStringList, env);
        const QByteArray keys[] = {"HOME", "USERPROFILE", "USER"};
        QList<std::optional<QByteArray>> saved;
        for (int i = 0; i < 3; ++i) {
            saved << (qEnvironmentVariableIsSet(keys[i]) ? std::optional(qgetenv(keys[i])) : std::nullopt);
            if (env[i] == "-") qunsetenv(keys[i]);
            else qputenv(keys[i], env[i].toUtf8());
        }
        const auto home = DeviceScanService::_realHome();
        for (int i = 0; i < 3; ++i) {
            if (saved[i]) qputenv(keys[i], *saved[i]);
            else qunsetenv(keys[i]);
        }
        QTEST(home.value_or(QString()), "home");
    }

    // With HOME pointed at an empty temporary folder there is no Downloads path. Once the folder
    // exists, the path is the home folder joined by the native separator to Downloads.
    void downloadsFolder()
    {
        QTemporaryDir home;
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QVERIFY(!DeviceScanService::defaultDownloadsPath());
        QVERIFY(QDir(home.path()).mkdir("Downloads"));
        const auto path = DeviceScanService::defaultDownloadsPath();
        qputenv("HOME", saved);
        QCOMPARE(path.value_or(QString()), home.path() + QDir::separator() + "Downloads");
    }

    // Stops the dev backend started in initTestCase.
    void cleanupTestCase() { backend.stop(); }
};

QTEST_GUILESS_MAIN(DeviceScanTest)
#include "device_scan_test.moc"
