// Answer bodies of the hosted backend, through every reader the client has for them: the function
// body decoder, the session and user records (and their stored halves), the breach summary, hits
// and assets, the connection config, the password check, the scan verdicts and the protection flag
// of a profile row. A reader takes an answer or throws its format error; nothing else.
#include "fuzz_check.h"

#include "app/backend/brain.h"
#include "app/backend/client/backend_client.h"
#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"
#include "app/backend/client/session.h"
#include "app/backend/dwm_summary.h"
#include "app/backend/password_check_result.h"
#include "app/backend/vpn_config.h"
#include "app/threat/scanner_exception.h"
#include "app/threat/scanner_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

using namespace orvo::backend;
using orvo::threat::ScanAnswerTypeError;
using orvo::threat::ScannerException;
using orvo::threat::ScannerService;

namespace {

// A fixed time, so expiry values are the same on every run.
constexpr qint64 kNow = 1765800000;

// Only FormatException is swallowed; any other exception escapes, and the fuzzer reports it.
template <typename Read>
void formatErrorOnly(Read read)
{
    try {
        read();
    } catch (const FormatException &) {
    }
}

// Scan readers may fail with either of these two, and anything else escapes.
template <typename Read>
void scanErrorOnly(Read read)
{
    try {
        read();
    } catch (const ScannerException &) {
    } catch (const ScanAnswerTypeError &) {
    }
}

void readRecords(const QJsonObject &object)
{
    formatErrorOnly([&] {
        const Session session = Session::fromJson(object, kNow);
        FUZZ_CHECK(!session.accessToken.isEmpty() && !session.refreshToken.isEmpty());
        // The result is ignored; the call runs only to exercise the check on every parsed session.
        session.expiresWithin(kNow, 60);
        // What the two stores keep reads back as the same session.
        const Session stored = Session::fromStored(session.publicJson(), session.secretJson());
        FUZZ_CHECK(stored.accessToken == session.accessToken && stored.refreshToken == session.refreshToken);
        FUZZ_CHECK(stored.tokenType == session.tokenType && stored.expiresIn == session.expiresIn);
        FUZZ_CHECK(stored.expiresAt == session.expiresAt && stored.user.id == session.user.id);
        FUZZ_CHECK(stored.user.email == session.user.email && stored.user.raw == session.user.raw);
    });
    // Also reads the input as a stored public half, with its "secret" member as the secret half.
    formatErrorOnly([&] { Session::fromStored(object, object.value(QStringLiteral("secret")).toObject()); });
    formatErrorOnly([&] { User::fromJson(object); });
    formatErrorOnly([&] {
        const DwmSummary summary = DwmSummary::fromJson(object);
        for (const DwmHit &hit : summary.hits) hit.displayTitle();
    });
    formatErrorOnly([&] { DwmHit::fromJson(object); });
    formatErrorOnly([&] { DwmAsset::fromJson(object); });
    formatErrorOnly([&] { VpnConfig::fromJson(object); });
    formatErrorOnly([&] { PasswordCheckResult::fromJson(object); });
    // Every key is tried with each helper, so every value type present in the input reaches them.
    for (auto it = object.begin(); it != object.end(); ++it) {
        formatErrorOnly([&] { json::truncatedInteger(it.value(), it.key()); });
        formatErrorOnly([&] { json::optionalTimestamp(object, it.key()); });
        formatErrorOnly([&] { json::optionalArray(object, it.key()); });
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Discards all Qt log messages during fuzzing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    for (const char *type : {"application/json; charset=utf-8", "text/plain", "application/octet-stream"}) {
        const QString contentType = QString::fromLatin1(type);
        // The false call's result is ignored; the true call may throw, which skips this content
        // type.
        BackendClient::_decodeFunctionBody(contentType, bytes, false);
        FunctionResult result;
        try {
            result = FunctionResult{200, BackendClient::_decodeFunctionBody(contentType, bytes, true)};
        } catch (const FormatException &) {
            continue;
        }
        // Each decoded body is read as both a 200 and a 202 answer.
        for (const int status : {200, 202}) {
            result.status = status;
            scanErrorOnly([&] { ScannerService::_urlAnswer(result); });
            scanErrorOnly([&] { ScannerService::_fileAnswer(result); });
            scanErrorOnly([&] {
                const auto files = ScannerService::_batchAnswer(result);
                // A batch answer must yield one file per element of "results".
                FUZZ_CHECK(result.data.json.toObject().value(QStringLiteral("results")).toArray().size() == files.size());
            });
        }
        // The verdict reader takes only JSON bodies.
        if (result.data.kind == FunctionBody::Kind::json) ScannerService::_verdict(result.data.json);
    }

    formatErrorOnly([&] {
        const std::optional<QJsonObject> row = BackendClient::_maybeSingleRow(bytes, QStringLiteral("profiles"));
        const bool enabled = Brain::_protectionEnabled(row);
        const QJsonValue flag = row ? row->value(QStringLiteral("threat_protection_enabled")) : QJsonValue();
        // Protection counts as enabled unless the flag is an explicit false, including when no row
        // came back.
        FUZZ_CHECK(enabled == !(flag.isBool() && !flag.toBool()));
    });

    QJsonObject object;
    try {
        // Input that is not a JSON object ends the run here.
        object = json::parseObject(bytes, QStringLiteral("answer"));
    } catch (const FormatException &) {
        return 0;
    }
    readRecords(object);
    // A record also arrives nested: the members that are objects, and the objects in arrays.
    for (const QJsonValue &member : object) {
        if (member.isObject()) readRecords(member.toObject());
        for (const QJsonValue &element : member.toArray())
            if (element.isObject()) readRecords(element.toObject());
    }
    return 0;
}
