#pragma once

#include "app/threat/device_scan_result.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvo::threat {

class MalwareDb;
class ScannerService;

// Scans a folder and its sub-folders for known malware: names and sizes pick the files, digests are
// computed on background workers, and only the filter's hits are sent to the backend.
class DeviceScanService : public QObject
{
    Q_OBJECT
public:
    using Progress = std::function<void(int done, int total)>;
    // What a caller may add to a scan, both used on the main loop only. `stop`: set it to true and
    // no further file is started, those being hashed finish, and the result covers the files checked
    // so far. `onFile`: the path of each finished file, just before its progress call.
    struct Control
    {
        std::shared_ptr<const bool> stop;
        std::function<void(const QString &path)> onFile;

        bool stopped() const { return stop && *stop; }
    };

    static constexpr int kMaxFiles = 6000;
    static constexpr qint64 kMaxFileBytes = 100 * 1024 * 1024;

    static DeviceScanService &instance();
    // Tests make their own; the defaults are the process-wide database and scanner.
    DeviceScanService(MalwareDb &db, ScannerService &scanner);

    // Fails only with ScannerException("folder_not_found").
    QCoro::Task<DeviceScanResult> scanFolder(QString path, Progress onProgress, Control control = {});
    static std::optional<QString> defaultDownloadsPath();

    // The processor count the hashing workers follow; tests pin it. 0 means the machine's.
    void setProcessorCount(int processors) { _processors = processors; }
    static int _workerCount(int processors);

    static std::optional<QString> _realHome();
    QCoro::Task<DeviceScanResult> _hashAndScan(QList<QFileInfo> files, Progress onProgress, int skipped,
                                               Control control = {});
    // One digest per file, in order; none where hashing failed. A stopped run answers only the
    // files it started, so the list may be shorter than `files`.
    QCoro::Task<QList<std::optional<QString>>> _hashFilesParallel(QList<QFileInfo> files, Progress onProgress,
                                                                  Control control = {});
    static QString _hashFileStream(const QString &path);
    static bool _isScannable(const QString &name);

signals:
    // A finished scan (stopped ones included) found known malware: the desktop tells a user who
    // looked away while it ran.
    void malwareFound(int files);

private:
    MalwareDb &_db;
    ScannerService &_scanner;
    int _processors = 0;
};

} // namespace orvo::threat
