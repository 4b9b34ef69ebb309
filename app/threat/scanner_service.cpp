/*
 * Runs the checks that need the backend: it sends links and SHA-256 digests to the "scan-url" and
 * "scan-file" functions and turns their JSON answers into result records, throwing when an answer
 * has the wrong shape. scanText combines the offline ScamRules with up to five link lookups.
 * scanFile hashes the file on a worker thread, then scanFileHash checks the local malware filter
 * and asks the backend only to confirm a hit. The backend client is fetched again through the
 * provider for each request, and the malware database is shared across all of these calls.
 */
#include "app/threat/scanner_service.h"

#include "app/backend/brain.h"
#include "app/threat/file_digest.h"
#include "app/threat/malware_db.h"
#include "app/threat/scam_rules.h"
#include "app/threat/scanner_exception.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

namespace orvo::threat {
namespace {

using orvo::backend::FunctionBody;
using orvo::backend::FunctionResult;

const QString kScanFailed = QStringLiteral("scan_failed");

// Only status 200 together with a JSON object body counts as an answer; every other response goes
// through answerError or becomes scan_failed.
std::optional<QJsonObject> objectAnswer(const FunctionResult &result)
{
    if (result.status == 200 && result.data.kind == FunctionBody::Kind::json && result.data.json.isObject())
        return result.data.json.toObject();
    return std::nullopt;
}

// A key the wire shape allows to be text, null or absent.
std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Null and absent both give nullopt, but any other non-text value, such as "category": 7,
    // throws.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) throw ScanAnswerTypeError(std::string("\"") + key + "\" is not a text");
    return value.toString();
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // With 'g' and 17 digits, 429 prints as "429" and 0.1 as "0.10000000000000001", so a
        // numeric error code keeps its full value.
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Array:
        // Arrays and objects are passed on as compact JSON text, for example {"code":3}.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return kScanFailed;
    }
}

// The failure of a 2xx answer that is not a 200 object: the body's own "error" when it has one.
ScannerException answerError(const FunctionResult &result)
{
    if (result.data.kind == FunctionBody::Kind::json && result.data.json.isObject()) {
        const QJsonValue error = result.data.json.toObject().value(QLatin1String("error"));
        // A false or 0 error still counts as present and becomes the text "false" or "0".
        if (!error.isUndefined() && !error.isNull()) return ScannerException(valueText(error));
    }
    return ScannerException(kScanFailed);
}

FileScanResult fileResult(const QJsonObject &body, bool withDigest)
{
    // This makes a non-text firstSeen fail the whole answer with ScanAnswerTypeError.
    optionalText(body, "firstSeen"); // read for its type only
    FileScanResult result;
    // Only a JSON true counts as found; the string "true" or the number 1 gives false.
    result.found = body.value(QLatin1String("found")) == QJsonValue(true);
    result.signature = optionalText(body, "signature");
    result.fileType = optionalText(body, "fileType");
    // Only batch items carry the digest; a single-file answer leaves sha256 empty.
    if (withDigest) result.sha256 = optionalText(body, "sha256");
    return result;
}

// Carries the worker's outcome back as a plain value: a non-empty error means hashing threw and
// hex is not used.
struct DigestOutcome
{
    QString hex;
    std::string error;
};

} // namespace

ScannerService &ScannerService::instance()
{
    // Created on first call and tied to the process-wide MalwareDb for the life of the program.
    static ScannerService service(MalwareDb::instance());
    return service;
}

ScannerService::ScannerService(MalwareDb &db, ClientProvider client)
    : _db(db)
    , _client(client ? std::move(client) : ClientProvider([]() -> orvo::backend::BackendClient & {
        return orvo::backend::Brain::instance().client();
    }))
{
}

ScanVerdict ScannerService::_verdict(const QJsonValue &value)
{
    // The comparison is exact and case-sensitive, so "Malicious", a number or an unrecognized word
    // all give unknown.
    if (!value.isString()) return ScanVerdict::unknown;
    const QString text = value.toString();
    if (text == QLatin1String("malicious")) return ScanVerdict::malicious;
    if (text == QLatin1String("suspicious")) return ScanVerdict::suspicious;
    if (text == QLatin1String("clean")) return ScanVerdict::clean;
    return ScanVerdict::unknown;
}

QCoro::Task<ScamScanResult> ScannerService::scanText(QString text)
{
    const ScamRules rules = ScamRules::analyse(text);
    QList<UrlScanResult> urlResults;
    // Only the first five links, in order of first appearance, are looked up; a message with 8
    // links gets 5 lookups, each awaited before the next starts.
    const qsizetype lookups = std::min<qsizetype>(rules.urls.size(), kMaxLinkLookups);
    for (qsizetype i = 0; i < lookups; ++i) {
        try {
            urlResults.append(co_await scanUrl(rules.urls[i]));
        } catch (const std::exception &) {
            // One failed lookup only loses that link's result.
        }
    }
    // The reasons come only from the offline rules; the lookup verdicts change only the verdict.
    co_return ScamScanResult{rules.escalateWith(urlResults), rules.reasons, urlResults};
}

QCoro::Task<UrlScanResult> ScannerService::scanUrl(QString url)
{
    QJsonObject request{{QStringLiteral("url"), url}};
    const FunctionResult result = co_await _client().invoke(QStringLiteral("scan-url"), request);
    co_return _urlAnswer(result);
}

UrlScanResult ScannerService::_urlAnswer(const FunctionResult &result)
{
    const auto body = objectAnswer(result);
    // A response that is not a 200 object throws, using the body's own "error" text when it has
    // one.
    if (!body) throw answerError(result);
    optionalText(*body, "host"); // read for its type only
    // A missing or unrecognized verdict gives unknown, and a missing category gives nullopt.
    return UrlScanResult{_verdict(body->value(QLatin1String("verdict"))), optionalText(*body, "category")};
}

QCoro::Task<FileScanResult> ScannerService::scanFile(QString path)
{
    // Hashed off the main loop so a large file does not freeze the screen.
    QFuture<DigestOutcome> future = QtConcurrent::run([path] {
        try {
            return DigestOutcome{FileDigest::sha256Hex(path), {}};
        } catch (const std::exception &error) {
            return DigestOutcome{{}, error.what()};
        }
    });
    const DigestOutcome outcome = co_await future;
    // The worker's exception text is thrown again here as a FileReadError, on the coroutine's
    // side.
    if (!outcome.error.empty()) throw FileReadError(outcome.error);
    const QString name = QFileInfo(path).fileName();
    // Arguments in named variables: GCC 12 mishandles temporaries inside a co_await expression.
    const std::optional<QString> fileName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    FileScanResult result = co_await scanFileHash(outcome.hex, fileName);
    co_return result;
}

QCoro::Task<FileScanResult> ScannerService::scanFileHash(QString sha256, std::optional<QString> name)
{
    // The filter must be loaded before it can be asked about a digest.
    co_await _db.ensureLoaded();
    // With no filter, every file goes online, and lookup failures reach the caller.
    if (!_db.bloom()) co_return co_await _onlineFileLookup(sha256, name);
    // A filter miss ends the check with "not found" and no network call; only filter hits are sent
    // online.
    if (!_db.isKnownMalwareHash(sha256)) co_return FileScanResult{};

    bool confirmed = false;
    FileScanResult result;
    try {
        // If the backend answers a filter hit with found = false, that answer stands and the file
        // ends as not found.
        result = co_await _onlineFileLookup(sha256, name);
        confirmed = true;
    } catch (const std::exception &) {
        // A filter hit that cannot be confirmed counts as malware.
    }
    if (!confirmed) result = FileScanResult{true, QStringLiteral("Known malware"), std::nullopt, std::nullopt};
    co_return result;
}

QCoro::Task<FileScanResult> ScannerService::_onlineFileLookup(QString sha256, std::optional<QString> name)
{
    Q_UNUSED(name); // only the digest leaves the device
    QJsonObject request{{QStringLiteral("sha256"), sha256}};
    const FunctionResult result = co_await _client().invoke(QStringLiteral("scan-file"), request);
    co_return _fileAnswer(result);
}

FileScanResult ScannerService::_fileAnswer(const FunctionResult &result)
{
    const auto body = objectAnswer(result);
    if (!body) throw answerError(result);
    // The single-file reader ignores sha256 even when the answer contains it.
    return fileResult(*body, false);
}

QCoro::Task<QList<FileScanResult>> ScannerService::scanHashes(QStringList hashes)
{
    // The batch uses the same "scan-file" function as a single lookup, but sends a "hashes" array
    // instead.
    QJsonObject request{{QStringLiteral("hashes"), QJsonArray::fromStringList(hashes)}};
    const FunctionResult result = co_await _client().invoke(QStringLiteral("scan-file"), request);
    co_return _batchAnswer(result);
}

QList<FileScanResult> ScannerService::_batchAnswer(const FunctionResult &result)
{
    const auto body = objectAnswer(result);
    // Unlike the single-file readers, this one never uses the body's "error" text; every rejected
    // answer becomes scan_failed.
    if (!body) throw ScannerException(kScanFailed);

    const QJsonValue items = body->value(QLatin1String("results"));
    // An absent or null "results" gives an empty list.
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        throw ScanAnswerTypeError("\"results\" is not an array");
    QList<FileScanResult> results;
    for (const QJsonValue &item : items.toArray()) {
        // One malformed item fails the whole batch.
        if (!item.isObject()) throw ScanAnswerTypeError("a \"results\" item is not an object");
        results.append(fileResult(item.toObject(), true));
    }
    return results;
}

} // namespace orvo::threat
