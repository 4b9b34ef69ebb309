#pragma once

#include "app/threat/scan_results.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvo::backend {
class BackendClient;
struct FunctionResult;
}

namespace orvo::threat {

class MalwareDb;

// The one entry point for checking a link, a message, a file or a batch of file digests.
// Only links and digests leave the device.
class ScannerService
{
public:
    using ClientProvider = std::function<orvo::backend::BackendClient &()>;

    static constexpr int kMaxLinkLookups = 5;

    static ScannerService &instance();
    // Tests make their own; the defaults are MalwareDb::instance() and Brain's client.
    explicit ScannerService(MalwareDb &db, ClientProvider client = {});

    // Never fails.
    QCoro::Task<ScamScanResult> scanText(QString text);
    // Fails with ScannerException, ScanAnswerTypeError or the backend client's own errors.
    QCoro::Task<UrlScanResult> scanUrl(QString url);
    // Also fails with FileReadError when the file cannot be read.
    QCoro::Task<FileScanResult> scanFile(QString path);
    QCoro::Task<FileScanResult> scanFileHash(QString sha256, std::optional<QString> name);
    QCoro::Task<QList<FileScanResult>> scanHashes(QStringList hashes);

    QCoro::Task<FileScanResult> _onlineFileLookup(QString sha256, std::optional<QString> name);
    static ScanVerdict _verdict(const QJsonValue &value);
    // The readers of the "scan-url" and "scan-file" answers; each throws ScannerException or
    // ScanAnswerTypeError for an answer it cannot take.
    static UrlScanResult _urlAnswer(const orvo::backend::FunctionResult &result);
    static FileScanResult _fileAnswer(const orvo::backend::FunctionResult &result);
    static QList<FileScanResult> _batchAnswer(const orvo::backend::FunctionResult &result);

private:
    MalwareDb &_db;
    ClientProvider _client;
};

} // namespace orvo::threat
