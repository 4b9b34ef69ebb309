/*
 * Runs the dev backend binary as a child process and talks to it over plain HTTP for tests. start
 * launches it on port 0 with a temporary data folder, then reads its standard output until it has
 * printed base_url and anon_key (and dev_token in dev mode); every request helper depends on those
 * values. request is the single path to the server: the JSON, mailbox, fault, clock and user
 * helpers each build a body, call it and read the Reply. stop terminates the child and drops the
 * QProcess but keeps the data folder, so a later start finds the same database.
 */
#include "tests/support/dev_backend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>

namespace {

// The start timeout bounds both waitForStarted and the wait for the address lines; the stop
// timeout is waited once after terminate and again after kill.
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kRequestTimeoutSeconds = 10;

} // namespace

QJsonValue DevBackend::Reply::json() const
{
    QJsonParseError error{};
    // Wrapping lets scalars and arrays through the object-or-array parser.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // For example, body 42 becomes [42] and answers 42; an empty body becomes [] with no element,
    // and 1,2 gives two elements, so both answer Undefined.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

DevBackend::DevBackend() = default;

DevBackend::~DevBackend()
{
    // Destroying the object ends the child through the same terminate-then-kill path as stop.
    stop();
}

void DevBackend::setExtraArguments(const QStringList &arguments)
{
    extraArguments_ = arguments;
}

QString DevBackend::binaryPath() const
{
    // ORVO_DEVBACKEND_BINARY, when set and non-empty, wins over the build-tree location.
    const QString explicitPath = qEnvironmentVariable("ORVO_DEVBACKEND_BINARY");
    if (!explicitPath.isEmpty())
        return explicitPath;
    return qEnvironmentVariable("ORVO_TEST_BINARY_DIR") + QStringLiteral("/devbackend/orvo-devbackend");
}

void DevBackend::setDevMode(bool on)
{
    devMode_ = on;
}

bool DevBackend::start(QString *error)
{
    // Every failure goes through stop(), so a child started before a later failure is not left
    // running; error may be null.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    // Already running: answers true without applying changed extra arguments or dev mode.
    if (isRunning())
        return true;
    const QString binary = binaryPath();
    if (!QFileInfo(binary).isExecutable())
        return fail(QStringLiteral("dev backend binary not found at ") + binary
                    + QStringLiteral(" (is ORVO_TEST_BINARY_DIR set?)"));
    // The folder is created once per object, which is why a restart reuses it.
    if (!dir_) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            return fail(QStringLiteral("cannot create a temporary data folder"));
    }

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A suite killed at its time limit must not leave its backend running.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Port 0 lets the server pick a free port, which it then reports in its base_url line.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                          dir_->path()};
    if (devMode_)
        arguments << QStringLiteral("--dev");
    // Every request of a suite comes from loopback, so the per-address limit of failed sign-ins
    // would let one suite's refusal cases lock out its later cases; a suite that tests the limit
    // sets its own (the last value given wins).
    arguments << QStringLiteral("--failed-attempts") << QStringLiteral("0");
    arguments += extraArguments_;
    process_->start(binary, arguments, QIODevice::ReadOnly);
    if (!process_->waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("dev backend did not start: ") + process_->errorString());

    // Cleared so values from a previous run can't satisfy the loop below.
    baseUrl_.clear();
    anonKey_.clear();
    devToken_.clear();
    tlsUrl_.clear();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // dev_token is waited for only in dev mode; tls_url is taken if printed but never waited for.
    while (baseUrl_.isEmpty() || anonKey_.isEmpty() || (devMode_ && devToken_.isEmpty())) {
        if (deadline.hasExpired())
            return fail(QStringLiteral("dev backend printed no base_url/anon_key lines in time"));
        if (process_->state() != QProcess::Running)
            return fail(QStringLiteral("dev backend exited early with code %1").arg(process_->exitCode()));
        if (!process_->canReadLine())
            process_->waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
        while (process_->canReadLine()) {
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            // The offsets are the prefix lengths: "base_url: " and "anon_key: " are 10 characters,
            // "dev_token: " is 11, "tls_url: " is 9.
            if (line.startsWith(QLatin1String("base_url: ")))
                baseUrl_ = QUrl(line.mid(10));
            else if (line.startsWith(QLatin1String("anon_key: ")))
                anonKey_ = line.mid(10);
            else if (line.startsWith(QLatin1String("dev_token: ")))
                devToken_ = line.mid(11);
            else if (line.startsWith(QLatin1String("tls_url: ")))
                tlsUrl_ = QUrl(line.mid(9));
        }
    }
    return true;
}

void DevBackend::stop()
{
    if (!process_)
        return;
    // terminate first, and kill only if the child hasn't finished within 5 s.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(kStopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(kStopTimeoutMs);
        }
    }
    // Dropping the QProcess makes isRunning false and makes the next start create a fresh one;
    // dir_ stays.
    process_.reset();
}

bool DevBackend::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

QUrl DevBackend::baseUrl() const
{
    return baseUrl_;
}

QString DevBackend::anonKey() const
{
    return anonKey_;
}

QString DevBackend::dataDir() const
{
    return dir_ ? dir_->path() : QString();
}

void DevBackend::exportEnvironment() const
{
    const QByteArray url = baseUrl_.toString(QUrl::StripTrailingSlash).toUtf8();
    qputenv("ORVO_BACKEND_URL", url);
    qputenv("ORVO_WEBSITE_URL", url);
    qputenv("ORVO_ANON_KEY", anonKey_.toUtf8());
}

DevBackend::Reply DevBackend::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                      const QList<std::pair<QByteArray, QByteArray>> &headers) const
{
    Reply reply;
    // Without a base URL, as before any start, or without any answer below, the Reply keeps status
    // 0.
    if (baseUrl_.isEmpty())
        return reply;
    httplib::Client client(baseUrl_.host().toStdString(), baseUrl_.port());
    client.set_connection_timeout(kRequestTimeoutSeconds, 0);
    client.set_read_timeout(kRequestTimeoutSeconds, 0);
    client.set_write_timeout(kRequestTimeoutSeconds, 0);
    httplib::Headers httpHeaders;
    bool hasContentType = false;
    // A caller's own X-Dev-Token, matched case-insensitively, replaces the run's token instead of
    // being sent beside it.
    const bool ownToken = std::any_of(headers.begin(), headers.end(), [](const auto &header) {
        return header.first.compare("x-dev-token", Qt::CaseInsensitive) == 0;
    });
    if (!devToken_.isEmpty() && !ownToken)
        httpHeaders.emplace("X-Dev-Token", devToken_.toStdString());
    for (const auto &[name, value] : headers) {
        httpHeaders.emplace(name.toStdString(), value.toStdString());
        hasContentType = hasContentType || name.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    const std::string target = path.toStdString();
    const std::string payload = body.toStdString();
    // application/json is the default content type only when the caller gave no Content-Type
    // header.
    const std::string contentType = hasContentType ? std::string() : std::string("application/json");
    // Methods other than GET, DELETE, PATCH and PUT are sent as POST; GET sends no body.
    httplib::Result result = [&] {
        if (method == "GET")
            return client.Get(target, httpHeaders);
        if (method == "DELETE")
            return client.Delete(target, httpHeaders, payload, contentType);
        if (method == "PATCH")
            return client.Patch(target, httpHeaders, payload, contentType);
        if (method == "PUT")
            return client.Put(target, httpHeaders, payload, contentType);
        return client.Post(target, httpHeaders, payload, contentType);
    }();
    if (!result)
        return reply;
    reply.status = result->status;
    reply.body = QByteArray::fromStdString(result->body);
    reply.contentType = QString::fromStdString(result->get_header_value("Content-Type"));
    return reply;
}

QByteArray DevBackend::get(const QString &path) const
{
    return request("GET", path).body;
}

QJsonValue DevBackend::post(const QString &path, const QJsonValue &body) const
{
    // Anything other than an object or array, Undefined included, is sent as an empty object.
    const QByteArray payload = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                               : body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                                : QByteArray("{}");
    return request("POST", path, payload).json();
}

QJsonArray DevBackend::mailbox(const QString &email) const
{
    // The email is percent-encoded so that characters such as @ (sent as %40) stay inside one path
    // segment.
    return request("GET", QStringLiteral("/_dev/mailbox/") + QString::fromUtf8(QUrl::toPercentEncoding(email)))
        .json()
        .toArray();
}

QString DevBackend::latestCode(const QString &email) const
{
    const QJsonArray messages = mailbox(email);
    // The last entry is the newest, since the mailbox lists oldest first; no messages or no code
    // field answers an empty string.
    return messages.isEmpty() ? QString() : messages.last().toObject().value(QLatin1String("code")).toString();
}

bool DevBackend::setFault(const QString &endpoint, int status, const QByteArray &body, const QString &contentType,
                          int delayMs, int count) const
{
    const QJsonObject fault{{QStringLiteral("endpoint"), endpoint},
                            {QStringLiteral("status"), status},
                            {QStringLiteral("body"), QString::fromUtf8(body)},
                            {QStringLiteral("content_type"), contentType},
                            {QStringLiteral("delay_ms"), delayMs},
                            {QStringLiteral("count"), count}};
    // true only for a 200 answer; no answer at all leaves status 0 and counts as failure.
    return request("POST", QStringLiteral("/_dev/faults"), QJsonDocument(fault).toJson(QJsonDocument::Compact))
               .status
           == 200;
}

void DevBackend::clearFaults() const
{
    request("DELETE", QStringLiteral("/_dev/faults"));
}

long long DevBackend::requestCount(const QString &key) const
{
    // A key the server has not counted, or no answer, reads as 0.
    return qint64(request("GET", QStringLiteral("/_dev/requests")).json().toObject().value(key).toDouble());
}

bool DevBackend::setClockOffset(qint64 seconds) const
{
    const QJsonObject body{{QStringLiteral("offset_seconds"), seconds}};
    return request("POST", QStringLiteral("/_dev/clock"), QJsonDocument(body).toJson(QJsonDocument::Compact)).status
           == 200;
}

QString DevBackend::addUser(const QString &email, const QString &password) const
{
    QJsonObject user{{QStringLiteral("email"), email}};
    // An empty password is left out of the request, which gives a code-only account.
    if (!password.isEmpty())
        user.insert(QStringLiteral("password"), password);
    return post(QStringLiteral("/_dev/users"), user).toObject().value(QLatin1String("id")).toString();
}
