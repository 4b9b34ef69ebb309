/*
 * Scans a folder tree for malware by listing candidate files, hashing them in parallel and
 * checking the digests against the local malware database. scanFolder loads the database, walks
 * the tree without following links, counts skipped files and unreadable folders, and stops at
 * kMaxFiles. _hashAndScan then hashes through _hashFilesParallel, flags files by path indicator or
 * known digest, and asks the scanner service to name the digest hits; a failed lookup keeps the
 * generic reason. A Control can stop the walk or the hashing, and the result is then marked
 * cancelled.
 */
#include "app/threat/device_scan_service.h"

#include "app/threat/digest_workers.h"
#include "app/threat/file_digest.h"
#include "app/threat/malware_db.h"
#include "app/threat/scanner_exception.h"
#include "app/threat/scanner_service.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

#include <filesystem>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace orvo::threat {
namespace {

const QString kKnownBadLocation = QStringLiteral("Known-bad location");
const QString kKnownMalware = QStringLiteral("Known malware");

// Turns any std::exception from hashing into no digest; _hashAndScan counts such files as skipped
// unless their path matches an indicator.
std::optional<QString> hashOrNone(const QString &path)
{
    try {
        return DeviceScanService::_hashFileStream(path);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace fs = std::filesystem;

// Converts between std::filesystem paths and QString using wide strings on Windows and Qt's file
// name encoding elsewhere.
QString fromPath(const fs::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(path.native().c_str());
#endif
}

fs::path toPath(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// A path such as a root has an empty file name; the whole path is shown then.
QString displayName(const QFileInfo &file)
{
    const QString name = file.fileName();
    return name.isEmpty() ? file.filePath() : name;
}

} // namespace

DeviceScanService &DeviceScanService::instance()
{
    // A single shared instance, built on the first call from the process-wide database and scanner
    // service.
    static DeviceScanService service(MalwareDb::instance(), ScannerService::instance());
    return service;
}

DeviceScanService::DeviceScanService(MalwareDb &db, ScannerService &scanner)
    : _db(db)
    , _scanner(scanner)
{
}

bool DeviceScanService::_isScannable(const QString &name)
{
    static const QSet<QString> extensions{
        "exe", "dll", "scr", "com", "sys", "msi", "bat", "cmd", "ps1", "vbs", "js", "jse", "wsf",
        "hta", "jar", "app", "apk", "elf", "dmg", "pkg", "dylib", "so", "bin", "command", "sh", "py",
        "pl", "rb", "php", "zip", "rar", "7z", "gz", "tar", "cab", "iso", "ace", "doc", "docm", "dot",
        "dotm", "xls", "xlsm", "xlsb", "xlt", "ppt", "pptm", "pdf", "rtf"};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is always scanned; "setup.EXE" matches through lower-casing,
    // "notes.txt" does not.
    if (dot < 0) return true;
    return extensions.contains(name.mid(dot + 1).toLower());
}

int DeviceScanService::_workerCount(int processors)
{
    // Example: 1 processor gives 2 workers, 4 gives 4, 16 gives 8.
    return std::clamp(processors, 2, 8);
}

QString DeviceScanService::_hashFileStream(const QString &path)
{
    // The listing's checks are a snapshot: by now the file may have grown, or become a link or a pipe.
    return FileDigest::sha256Hex(path, FileDigest::Options{kMaxFileBytes, false});
}

QCoro::Task<DeviceScanResult> DeviceScanService::scanFolder(QString path, Progress onProgress, Control control)
{
    co_await _db.ensureLoaded();
    // A missing path, or one that is a file, throws instead of returning an empty result.
    if (!QFileInfo(path).isDir()) throw ScannerException(QStringLiteral("folder_not_found"));

    int skipped = 0;
    int unreadable = 0;
    QList<QFileInfo> files;
    bool full = false;
    bool limitReached = false;
    // Links are never followed: a link inside the folder may point anywhere on the disk. A sub-folder
    // that cannot be read is passed over and counted, and the listing goes on with the rest.
    std::vector<fs::path> folders{toPath(path)};
    // Counts entries since the last yield; the walk yields once every 512 entries.
    int sinceYield = 0;
    // Depth-first with an explicit stack: the folder pushed last is listed next.
    while (!folders.empty() && !limitReached) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        // The error_code overloads keep a failing folder from throwing; an error on opening or
        // advancing ends that folder's loop and counts it as unreadable below.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            // A large tree is listed in slices so the screen keeps drawing.
            if (++sinceYield == 512) {
                sinceYield = 0;
                co_await QCoro::sleepFor(0ms);
            }
            // A stop during listing returns an empty cancelled result with every count at zero,
            // discarding what was listed so far.
            if (control.stopped()) {
                DeviceScanResult stopped;
                stopped.cancelled = true;
                co_return stopped;
            }
            std::error_code entryError;
            // symlink_status looks at the entry itself, so a link to a folder is neither descended
            // into nor hashed.
            const fs::file_status status = it->symlink_status(entryError);
            if (entryError) continue; // gone since it was listed
            if (fs::is_directory(status)) {
#ifdef Q_OS_WIN
                // Junctions are skipped as well, so the walk never leaves the tree through one.
                if (QFileInfo(fromPath(it->path())).isJunction()) continue;
#endif
                folders.push_back(it->path());
                continue;
            }
            if (!fs::is_regular_file(status)) continue; // links, pipes, sockets and devices
            const QString name = fromPath(it->path().filename());
            // Hidden names and non-candidate extensions are passed over without counting as
            // skipped.
            if (name.startsWith(QLatin1Char('.')) || !_isScannable(name)) continue;
            const std::uintmax_t size = it->file_size(entryError);
            // Empty files, files above kMaxFileBytes and files whose size cannot be read are not
            // hashed.
            const bool take = !entryError && size > 0 && size <= std::uintmax_t(kMaxFileBytes);
            if (full) {
                // Past the cap only one more file is looked for: it tells that the cap cut the folder short.
                if (!take) continue;
                // Ends the inner loop at once; limitReached also ends the outer one.
                limitReached = true;
                break;
            }
            // Before the cap, such files count as skipped.
            if (!take) {
                ++skipped;
                continue;
            }
            files.append(QFileInfo(fromPath(it->path())));
            // Example: once kMaxFiles files are listed, one further hashable file sets
            // limitReached; if none follows, the cap was exact and the result says nothing was
            // cut.
            full = files.size() == kMaxFiles;
        }
        if (error && !limitReached) ++unreadable;
    }
    DeviceScanResult result = co_await _hashAndScan(std::move(files), std::move(onProgress), skipped, std::move(control));
    // A cancelled hashing run never reports the cap, even if the listing hit it.
    result.limitReached = limitReached && !result.cancelled;
    result.unreadableFolders = unreadable;
    // The signal carries the number of findings; DesktopIntegration turns it into a notification.
    if (!result.threats.isEmpty()) emit malwareFound(int(result.threats.size()));
    co_return result;
}

QCoro::Task<QList<std::optional<QString>>> DeviceScanService::_hashFilesParallel(QList<QFileInfo> files,
                                                                                  Progress onProgress, Control control)
{
    // A positive _processors overrides the detected thread count.
    const int processors = _processors > 0 ? _processors : QThread::idealThreadCount();
    const int workers = _workerCount(processors);
    // An already stopped control yields no digests, which _hashAndScan reads as cancelled.
    if (control.stopped()) co_return QList<std::optional<QString>>{};
    QStringList paths;
    paths.reserve(files.size());
    for (const QFileInfo &file : files) paths.append(file.filePath());
    const int total = int(paths.size());
    int done = 0;
    // The callbacks run on this loop, one per finished file, while this coroutine waits.
    auto onDigest = [&, paths](int index) {
        ++done;
        if (control.onFile) control.onFile(paths[index]);
        if (onProgress) onProgress(done, total);
        return control.stopped();
    };
    QList<std::optional<QString>> digests = co_await DigestWorkers::run(paths, workers, hashOrNone, onDigest);
    co_return digests;
}

QCoro::Task<DeviceScanResult> DeviceScanService::_hashAndScan(QList<QFileInfo> files, Progress onProgress,
                                                             int skipped, Control control)
{
    const QList<std::optional<QString>> digests =
        co_await _hashFilesParallel(files, std::move(onProgress), std::move(control));
    // Fewer digests than files marks a stopped run; the file list is cut to the digests' length,
    // so indexes keep matching and scanned counts only those files.
    const bool cancelled = digests.size() < files.size();
    if (cancelled) files.resize(digests.size());

    struct Hit
    {
        QFileInfo file;
        QString sha256;
        bool byPath;
    };
    // Looked up in one batch, so the filter's memory is fetched ahead of each digest.
    QList<QStringView> views;
    views.reserve(digests.size());
    // Files without a digest get an empty view, so each entry of known lines up with its file.
    for (const std::optional<QString> &digest : digests) views.append(digest ? QStringView(*digest) : QStringView());
    const QList<bool> known = _db.areKnownMalwareHashes(views);
    QSet<QString> seen;
    QList<Hit> hits;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::optional<QString> &digest = digests[i];
        // A path indicator match is a finding whether or not the file could be hashed, and even
        // for a repeated digest.
        if (_db.matchedPathIndicator(files[i].filePath())) {
            hits.append(Hit{files[i], digest.value_or(QString()), true});
        } else if (!digest) {
            // Unhashable files with no path match join the skipped count from the listing.
            ++skipped;
        } else if (!seen.contains(*digest)) {
            // Only the first of several copies of one content can become a finding.
            seen.insert(*digest);
            if (known[i]) hits.append(Hit{files[i], *digest, false});
        }
    }

    DeviceScanResult result;
    result.scanned = int(files.size());
    result.skipped = skipped;
    result.cancelled = cancelled;
    // Set when the database has no bloom filter loaded at all.
    result.filterMissing = !_db.bloom();
    if (hits.isEmpty()) co_return result;

    QStringList confirm;
    for (const Hit &hit : hits) {
        // Only digest hits are sent to the scanner service for names; path hits keep their fixed
        // reason.
        if (!hit.byPath && !hit.sha256.isEmpty()) confirm.append(hit.sha256);
    }
    QHash<QString, FileScanResult> answers;
    if (!confirm.isEmpty()) {
        try {
            const QList<FileScanResult> named = co_await _scanner.scanHashes(confirm);
            for (const FileScanResult &answer : named) {
                // Answers without a digest cannot be matched to a hit and are dropped.
                if (answer.sha256) answers.insert(*answer.sha256, answer);
            }
        } catch (const std::exception &) {
            // The findings stand; they only lose the backend's names.
        }
    }
    for (const Hit &hit : hits) {
        QString reason = kKnownBadLocation;
        if (!hit.byPath) {
            const auto answer = answers.constFind(hit.sha256);
            // Example: a hit the service names with a signature takes that name; one it does not
            // answer, or answers without a signature, reads "Known malware".
            reason = answer != answers.constEnd() && answer->signature ? *answer->signature : kKnownMalware;
        }
        result.threats.append(DeviceThreat{displayName(hit.file), reason, hit.file.absoluteFilePath()});
    }
    co_return result;
}

std::optional<QString> DeviceScanService::_realHome()
{
    QString home;
    // HOME takes precedence over USERPROFILE; set records whether either was present, even when
    // empty.
    bool set = qEnvironmentVariableIsSet("HOME");
    if (set) {
        home = qEnvironmentVariable("HOME");
    } else if (qEnvironmentVariableIsSet("USERPROFILE")) {
        set = true;
        home = qEnvironmentVariable("USERPROFILE");
    }
    // A sandboxed process sees its container as home; the user's own folder is above it.
    const qsizetype container = home.indexOf(QLatin1String("/Library/Containers/"));
    // Example: "/Users/me/Library/Containers/x/Data" becomes "/Users/me"; a match at index 0 is
    // left as it is.
    if (container > 0) home.truncate(container);
    if (!set || home.isEmpty()) {
        const QString user = qEnvironmentVariable("USER");
        // Last resort when neither variable gave a home: "/Users/" followed by USER.
        if (!user.isEmpty()) home = QStringLiteral("/Users/") + user;
    }
    if (home.isEmpty()) return std::nullopt;
    return home;
}

std::optional<QString> DeviceScanService::defaultDownloadsPath()
{
    const auto home = _realHome();
    if (!home) return std::nullopt;
    const QString downloads = *home + QDir::separator() + QStringLiteral("Downloads");
    // Returns none rather than a path that is not an existing folder.
    if (!QFileInfo(downloads).isDir()) return std::nullopt;
    return downloads;
}

} // namespace orvo::threat
