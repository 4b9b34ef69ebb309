#include "app/backend/client/backend_client.h"

#include "app/backend/client/json_read.h"
#include "app/backend/client/pkce.h"
#include "app/ui/orvo_clock.h"
#include "app/ui/orvo_timer.h"

#include <QCoro/QCoroNetworkReply>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslError>
#include <algorithm>

Q_LOGGING_CATEGORY(lcBackend, "orvo.backend")

namespace orvo::backend {

using namespace std::chrono_literals;

namespace {

constexpr auto kTick = 10s;
// Refresh when less than this is left, so no request goes out with a token about to lapse.
constexpr qint64 kRefreshMarginSeconds = 30;
constexpr auto kFirstRetry = 2s;
constexpr auto kLongestRetry = 5min;
// Backend answers are small; anything larger is not an answer we understand.
constexpr qint64 kBackendMaxBytes = 16 * 1024 * 1024;

const char kTooLarge[] = "orvoTooLarge";
const char kTimedOut[] = "orvoTimedOut";
const char kBadRedirect[] = "orvoBadRedirect";
const char kCertificateProblems[] = "orvoCertificateProblems";

bool isRefreshRefusal(const QString &code)
{
    return code == u"refresh_token_not_found" || code == u"refresh_token_already_used" ||
           code == u"session_not_found" || code == u"session_expired";
}

// Whether the error only reports the HTTP status of a complete answer (a 400 shows as an invalid
// operation, a 404 as content not found …), rather than a failed connection or a broken exchange.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const bool networkLayer = error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError;
    return !networkLayer && error != QNetworkReply::ProtocolFailure;
}

// A declared length counts the bytes on the wire, so it is compared only for an unencoded body.
bool matchesDeclaredLength(const QNetworkReply &reply, const QByteArray &body)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return true;
    const QByteArray declared = reply.rawHeader("Content-Length").trimmed();
    if (declared.isEmpty())
        return true;
    bool ok = false;
    const qint64 length = declared.toLongLong(&ok);
    return ok && length == body.size();
}

QString mediaType(const QString &contentType)
{
    return contentType.section(u';', 0, 0).trimmed().toLower();
}

// Any JSON value, scalars included (the document parser takes only objects and arrays).
std::optional<QJsonValue> parseJsonValue(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QJsonObject lenientObject(const QByteArray &bytes)
{
    const std::optional<QJsonValue> value = parseJsonValue(bytes);
    return value && value->isObject() ? value->toObject() : QJsonObject{};
}

QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString percent(const QString &text, const QByteArray &keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

BackendClient::BackendClient(Config config, QObject *parent)
    : QObject(parent), _config(std::move(config))
{
    if (!_config.baseUrl.isValid() || _config.baseUrl.host().isEmpty() || !isAllowedUrl(_config.baseUrl))
        throw TransportException(QStringLiteral("the backend address must be https (plain http only on this machine)"));
    _secrets = _config.secrets ? _config.secrets : SecretStore::createDefault(QStringLiteral("Orvo VPN"), *_settings());
    _sessionKey = QStringLiteral("orvo-") + _config.baseUrl.host().section(u'.', 0, 0) + QStringLiteral("-auth-token");

    _ssl = QSslConfiguration::defaultConfiguration();
    _ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!_config.extraCaFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(_config.extraCaFile, QSsl::Pem);
        if (extra.isEmpty())
            qCWarning(lcBackend) << "no certificates in the extra CA file" << _config.extraCaFile;
        _ssl.addCaCertificates(extra);
    }

    _network = new QNetworkAccessManager(this);
    _tick = new ui::OrvoTimer(this);
    _tick->setInterval(kTick);
    connect(_tick, &ui::OrvoTimer::timeout, this, &BackendClient::_onTick);
    _retry = new ui::OrvoTimer(this);
    _retry->setSingleShot(true);
    connect(_retry, &ui::OrvoTimer::timeout, this, [this] {
        if (_session)
            refreshSession();
    });
}

BackendClient::~BackendClient()
{
    // An awaiting coroutine would otherwise never resume; each one sees `_closing` and gives up.
    _closing = true;
    const QSet<QNetworkReply *> replies = _inFlight;
    for (QNetworkReply *reply : replies)
        reply->abort();
    _resumeRefreshWaiters(); // requests that wait for a refresh end too
    std::deque<std::coroutine_handle<>> persisting;
    persisting.swap(_persistWaiters);
    for (std::coroutine_handle<> waiter : persisting)
        waiter.resume();
}

void BackendClient::_endPersistTurn()
{
    if (_persistWaiters.empty()) {
        _persisting = false;
        return;
    }
    // The turn passes straight to the next waiter, which resumes now.
    const std::coroutine_handle<> next = _persistWaiters.front();
    _persistWaiters.pop_front();
    next.resume();
}

QCoro::Task<> BackendClient::_commitSession(std::optional<Session> next, std::optional<AuthEvent> event, bool persist,
                                            bool dropVerifier)
{
    QPointer<BackendClient> self(this);
    _session = next;
    const quint64 change = ++_sessionChange;
    if (!next) {
        _failedRefreshes = 0;
        _retryNotBeforeMs = 0;
    }
    if (persist || dropVerifier) {
        co_await PersistTurn{this};
        _checkOpen(self);
        try {
            if (persist && next)
                co_await _storeSession(*next);
            else if (persist)
                co_await _clearStoredSession();
            if (dropVerifier && self)
                co_await _secrets->remove(verifierKey());
        } catch (const std::exception &) {
            qCWarning(lcBackend) << "the stored session could not be updated completely";
        }
        _checkOpen(self);
        _endPersistTurn();
    }
    if (event && change == _sessionChange)
        _publish(*event);
}

void BackendClient::_resumeRefreshWaiters()
{
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(_refreshWaiters);
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

void BackendClient::_checkOpen(const QPointer<BackendClient> &self)
{
    if (!self || self->_closing)
        throw TransportException(QStringLiteral("the backend client was closed"));
}

bool BackendClient::isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    if (lower == u"localhost" || lower.endsWith(u".localhost"))
        return true;
    const QHostAddress address(lower.startsWith(u'[') ? lower.mid(1, lower.size() - 2) : lower);
    return !address.isNull() && address.isLoopback();
}

bool BackendClient::isAllowedUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty())
        return false;
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host()));
}

qint64 BackendClient::_nowMs()
{
    return ui::OrvoClock::instance().msecsSinceEpoch();
}

qint64 BackendClient::_nowSeconds()
{
    return _nowMs() / 1000;
}

std::unique_ptr<QSettings> BackendClient::_settings() const
{
    if (_config.settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(_config.settingsFile, QSettings::IniFormat);
}

QUrl BackendClient::_endpoint(const QString &path, const QString &query) const
{
    QUrl url = _config.baseUrl;
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl BackendClient::storageUrl(const QString &bucket, const QString &path) const
{
    QStringList segments;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts))
        segments.append(percent(segment));
    return _endpoint(QStringLiteral("/storage/v1/object/public/") + percent(bucket) + u'/' + segments.join(u'/'));
}

QUrl BackendClient::websiteUrl(const QString &path) const
{
    QString base = _config.websiteUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + (path.startsWith(u'/') || path.isEmpty() ? path : u'/' + path), QUrl::TolerantMode);
}

std::optional<User> BackendClient::currentUser() const
{
    return _session ? std::optional<User>(_session->user) : std::nullopt;
}

QMetaObject::Connection BackendClient::onAuthStateChange(QObject *context, std::function<void(const AuthState &)> listener)
{
    if (_latest)
        listener(*_latest);
    return connect(this, &BackendClient::authStateChanged, context, std::move(listener));
}

void BackendClient::_publish(AuthEvent event)
{
    _latest = AuthState{event, _session};
    if (_session)
        _tick->start();
    else
        _retry->stop();
    emit authStateChanged(*_latest);
}

// ---------------------------------------------------------------------------------------------------
// HTTP

QCoro::Task<BackendClient::RawReply> BackendClient::_send(QByteArray verb, QUrl url, Headers headers, QByteArray body,
                                                          QString bearer, std::chrono::milliseconds timeout,
                                                          qint64 maxBytes)
{
    if (!isAllowedUrl(url))
        throw TransportException(QStringLiteral("refused a plain http address outside this machine"));
    if (_closing)
        throw TransportException(QStringLiteral("the backend client was closed"));

    QNetworkRequest request(url);
    // The failure rule reads the reason phrase, which HTTP/2 answers lack.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect would carry the bearer, the key and the body to wherever it points: calls with
    // credentials follow none (the 3xx reaches the caller as a failure with its status).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         bearer.isEmpty() ? QNetworkRequest::UserVerifiedRedirectPolicy
                                          : QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(_ssl);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!bearer.isEmpty()) {
        request.setRawHeader("apikey", _config.anonKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    }

    QNetworkReply *reply = _network->sendCustomRequest(request, verb, body);
    _inFlight.insert(reply);
    QPointer<BackendClient> self(this);

    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    timer->start(timeout);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowedUrl(target)) {
            emit reply->redirectAllowed();
        } else {
            reply->setProperty(kBadRedirect, true);
            reply->abort();
        }
    });
    // Kept for the error: "handshake failed" alone does not tell the user what was wrong.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts.append(error.errorString());
        reply->setProperty(kCertificateProblems, texts.join(QStringLiteral("; ")));
    });
    if (maxBytes >= 0) {
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
            if (received > maxBytes || total > maxBytes) {
                reply->setProperty(kTooLarge, true);
                reply->abort();
            }
        });
    }

    // Awaiting the reply itself resumes on `finished` directly, so an abort from the destructor ends
    // the exchange at once; the wait helper would resume on a queued event that may never run.
    co_await reply;
    reply->deleteLater();
    _checkOpen(self);
    _inFlight.remove(reply);

    if (reply->property(kTimedOut).toBool())
        throw TransportException(QStringLiteral("no answer in time from ") + url.host());
    if (reply->property(kTooLarge).toBool())
        throw TransportException(QStringLiteral("the answer from ") + url.host() + QStringLiteral(" is too large"));
    if (reply->property(kBadRedirect).toBool())
        throw TransportException(QStringLiteral("refused a redirect to an insecure address"));

    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        const QString problems = reply->property(kCertificateProblems).toString();
        throw TransportException(QStringLiteral("refused the certificate of ") + url.host() + QStringLiteral(": ") +
                                 (problems.isEmpty() ? reply->errorString() : problems));
    }

    RawReply raw;
    raw.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status is an answer; any other error (a connection closed mid-answer, a broken
    // protocol) means the body cannot be trusted, whatever status came first.
    if (raw.status == 0 || !isStatusError(reply->error()))
        throw TransportException(QStringLiteral("the answer from ") + url.host() +
                                 QStringLiteral(" was cut off or failed: ") + reply->errorString());
    raw.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    raw.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    raw.errorCodeHeader = reply->rawHeader("x-error-code");
    raw.body = reply->readAll();
    if (maxBytes >= 0 && raw.body.size() > maxBytes)
        throw TransportException(QStringLiteral("the answer from ") + url.host() + QStringLiteral(" is too large"));
    if (!matchesDeclaredLength(*reply, raw.body))
        throw TransportException(QStringLiteral("the answer from ") + url.host() + QStringLiteral(" was cut off"));
    co_return raw;
}

QCoro::Task<QString> BackendClient::_bearerToken()
{
    QPointer<BackendClient> self(this);
    if (_refreshing || (_session && _session->expiresWithin(_nowSeconds(), 0) && _nowMs() >= _retryNotBeforeMs))
        co_await refreshSession();
    _checkOpen(self);
    // A named copy: the task's promise moves from any lvalue handed to co_return, which emptied the key.
    QString token = _session ? _session->accessToken : _config.anonKey;
    co_return token;
}

QCoro::Task<HttpResponse> BackendClient::get(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes)
{
    const RawReply raw = co_await _send("GET", url, {}, {}, {}, timeout, maxBytes);
    co_return HttpResponse{raw.status, raw.body, raw.contentType};
}

// ---------------------------------------------------------------------------------------------------
// Authentication

namespace {

AuthException authError(int status, const QString &reasonPhrase, const QByteArray &errorCodeHeader,
                        const QByteArray &body)
{
    const QJsonObject object = lenientObject(body);
    QString message = firstText(object, {"message", "msg", "error_description", "error"});
    QString code = firstText(object, {"code", "error_code"});
    if (code.isEmpty())
        code = QString::fromUtf8(errorCodeHeader);
    if (message.isEmpty())
        message = reasonPhrase.isEmpty() ? QStringLiteral("HTTP ") + QString::number(status) : reasonPhrase;
    return AuthException(status, code, message);
}

} // namespace

QCoro::Task<BackendClient::RawReply> BackendClient::_authRequest(QByteArray verb, QString pathAndQuery,
                                                                 QJsonObject body, QString bearer)
{
    const QString path = pathAndQuery.section(u'?', 0, 0);
    const QString query = pathAndQuery.section(u'?', 1);
    Headers headers{{"Content-Type", "application/json"}};
    const QByteArray payload = body.isEmpty() && verb == "POST" && path == u"/logout" ? QByteArray() : compact(body);
    const RawReply raw = co_await _send(verb, _endpoint(QStringLiteral("/auth/v1") + path, query), headers, payload,
                                        bearer, _config.requestTimeout, kBackendMaxBytes);
    if (raw.status < 200 || raw.status > 299)
        throw authError(raw.status, raw.reasonPhrase, raw.errorCodeHeader, raw.body);
    co_return raw;
}

QCoro::Task<> BackendClient::_adoptSessionAnswer(RawReply reply, AuthEvent event)
{
    const Session session = Session::fromJson(json::parseObject(reply.body, QStringLiteral("the session answer")),
                                              _nowSeconds());
    _failedRefreshes = 0;
    _retryNotBeforeMs = 0;
    co_await _commitSession(session, event);
}

QCoro::Task<> BackendClient::signInWithPassword(QString email, QString password)
{
    QPointer<BackendClient> self(this);
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    RawReply reply = co_await _authRequest("POST", QStringLiteral("/token?grant_type=password"), body, _config.anonKey);
    _checkOpen(self);
    co_await _adoptSessionAnswer(std::move(reply), AuthEvent::signedIn);
}

QCoro::Task<> BackendClient::signInWithOtp(QString email, bool createUser)
{
    QPointer<BackendClient> self(this);
    const QString verifier = pkce::newVerifier();
    // The verifier of an earlier request is replaced: only the newest link may be exchanged.
    try {
        co_await _secrets->write(verifierKey(), verifier.toLatin1());
    } catch (const SecretStoreException &) {
        // The code in the e-mail still works without it; only a link could not be exchanged.
        qCWarning(lcBackend) << "the code verifier could not be stored";
    }
    _checkOpen(self);
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("create_user"), createUser},
                           {QStringLiteral("data"), QJsonObject{}},
                           {QStringLiteral("code_challenge"), pkce::challengeFor(verifier)},
                           {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    co_await _authRequest("POST", QStringLiteral("/otp"), body, _config.anonKey);
}

QCoro::Task<> BackendClient::verifyOtp(QString email, QString token)
{
    QPointer<BackendClient> self(this);
    const QJsonObject body{{QStringLiteral("type"), QStringLiteral("email")},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("token"), token}};
    RawReply reply = co_await _authRequest("POST", QStringLiteral("/verify"), body, _config.anonKey);
    _checkOpen(self);
    co_await _adoptSessionAnswer(std::move(reply), AuthEvent::signedIn);
}

QCoro::Task<> BackendClient::exchangeCodeForSession(QString authCode)
{
    QPointer<BackendClient> self(this);
    const std::optional<QByteArray> verifier = co_await _secrets->read(verifierKey());
    _checkOpen(self);
    if (!verifier || verifier->isEmpty())
        throw AuthException(0, QStringLiteral("pkce_verifier_missing"), QStringLiteral("No code verifier is stored"));
    const QJsonObject body{{QStringLiteral("auth_code"), authCode},
                           {QStringLiteral("code_verifier"), QString::fromLatin1(*verifier)}};
    RawReply reply = co_await _authRequest("POST", QStringLiteral("/token?grant_type=pkce"), body, _config.anonKey);
    _checkOpen(self);
    co_await _adoptSessionAnswer(std::move(reply), AuthEvent::signedIn);
    _checkOpen(self);
    try {
        co_await _secrets->remove(verifierKey());
    } catch (const SecretStoreException &) {
        qCWarning(lcBackend) << "the used code verifier could not be removed";
    }
}

QCoro::Task<User> BackendClient::updateUser(QJsonObject attributes)
{
    if (!_session)
        throw AuthException::sessionMissing();
    QPointer<BackendClient> self(this);
    const QString token = co_await _bearerToken();
    _checkOpen(self);
    if (!_session)
        throw AuthException::sessionMissing();
    const RawReply reply = co_await _authRequest("PUT", QStringLiteral("/user"), attributes, token);
    _checkOpen(self);
    const User user = User::fromJson(json::parseObject(reply.body, QStringLiteral("the user answer")));
    // A sign-out or another account while the call ran: nothing to update.
    if (!_session || _session->user.id != user.id)
        co_return user;
    Session updated = *_session;
    updated.user = user;
    co_await _commitSession(std::move(updated), AuthEvent::userUpdated);
    co_return user;
}

QCoro::Task<> BackendClient::signOut(SignOutScope scope)
{
    QPointer<BackendClient> self(this);
    const std::optional<QString> token = _session ? std::optional<QString>(_session->accessToken) : std::nullopt;
    // Signed out already and told so (a refused refresh, an earlier sign-out): nothing changes, so
    // no second event; what is stored goes all the same.
    const bool announced = !_session && _latest && _latest->event == AuthEvent::signedOut;
    try {
        co_await _commitSession(std::nullopt, announced ? std::nullopt : std::optional(AuthEvent::signedOut), true,
                                true);
    } catch (const std::exception &) {
        co_return; // closed meanwhile
    }
    if (!self || self->_closing || !token)
        co_return;
    const QString scopeName = scope == SignOutScope::global ? QStringLiteral("global")
                              : scope == SignOutScope::local ? QStringLiteral("local")
                                                             : QStringLiteral("others");
    try {
        co_await _authRequest("POST", QStringLiteral("/logout?scope=") + scopeName, {}, *token);
    } catch (const std::exception &) {
        // The device is signed out; the server ends the session on its own when it cannot be told.
    }
}

QCoro::Task<bool> BackendClient::handleLink(QUrl link)
{
    const QUrlQuery query(link);
    const QUrlQuery fragment(link.fragment(QUrl::FullyEncoded));
    if (fragment.hasQueryItem(QStringLiteral("access_token"))) {
        // Any web page could craft such a link to sign this device into an account of its choosing.
        qCWarning(lcBackend) << "ignored a sign-in link that carries tokens instead of a code";
        co_return false;
    }
    for (const QUrlQuery *part : {&query, &fragment}) {
        if (part->hasQueryItem(QStringLiteral("error_description"))) {
            qCWarning(lcBackend) << "sign-in link reports an error:"
                                 << part->queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
            co_return false;
        }
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        co_return false;
    QPointer<BackendClient> self(this);
    try {
        const std::optional<QByteArray> verifier = co_await _secrets->read(verifierKey());
        if (!verifier || !self)
            co_return false;
        co_await exchangeCodeForSession(code);
    } catch (const std::exception &error) {
        qCWarning(lcBackend) << "a sign-in link could not be exchanged:" << describe(error);
        co_return false;
    }
    co_return true;
}

// ---------------------------------------------------------------------------------------------------
// Session persistence and refresh

QCoro::Task<std::optional<Session>> BackendClient::_readStoredSession()
{
    QString text;
    {
        const std::unique_ptr<QSettings> settings = _settings();
        settings->sync();
        text = settings->value(_sessionKey).toString();
    }
    if (text.isEmpty())
        co_return std::nullopt;
    const QJsonObject publicPart = json::parseObject(text.toUtf8(), QStringLiteral("the stored session"));
    const std::optional<QByteArray> secret = co_await _secrets->read(_sessionKey);
    if (!secret)
        throw FormatException(QStringLiteral("the stored session has no credential entry"));
    co_return Session::fromStored(publicPart, json::parseObject(*secret, QStringLiteral("the stored credentials")));
}

QCoro::Task<> BackendClient::_storeSession(Session session)
{
    QPointer<BackendClient> self(this);
    try {
        co_await _secrets->write(_sessionKey, compact(session.secretJson()));
    } catch (const SecretStoreException &) {
        // Never a session half on disk: without its tokens the entry could not be restored anyway.
        qCWarning(lcBackend) << "the session could not be saved; it lasts until the application quits";
        if (self)
            _settings()->remove(_sessionKey);
        co_return;
    }
    if (!self)
        co_return;
    const std::unique_ptr<QSettings> settings = _settings();
    settings->setValue(_sessionKey, QString::fromUtf8(compact(session.publicJson())));
    settings->sync();
}

QCoro::Task<> BackendClient::_clearStoredSession()
{
    {
        const std::unique_ptr<QSettings> settings = _settings();
        settings->remove(_sessionKey);
        settings->sync();
    }
    co_await _secrets->remove(_sessionKey);
}

QCoro::Task<> BackendClient::_clearStoredSessionIf(QString refreshToken)
{
    std::optional<Session> stored;
    try {
        stored = co_await _readStoredSession();
    } catch (const SecretStoreException &) {
        co_return; // what it holds is unknown: leave it
    } catch (const std::exception &) {
        stored.reset(); // undecodable: nothing anybody could restore
    }
    if (stored && stored->refreshToken != refreshToken)
        co_return;
    co_await _clearStoredSession();
}

QCoro::Task<> BackendClient::start()
{
    QPointer<BackendClient> self(this);
    std::optional<Session> stored;
    bool undecodable = false;
    try {
        stored = co_await _readStoredSession();
    } catch (const SecretStoreException &error) {
        // A locked or absent keyring is no reason to lose the session: signed out for this run only.
        qCWarning(lcBackend) << "the stored session cannot be read now; it is kept for a later start:"
                             << describe(error);
    } catch (const std::exception &error) {
        qCWarning(lcBackend) << "dropped a stored session that cannot be decoded:" << describe(error);
        undecodable = true;
    }
    _checkOpen(self);
    if (undecodable) {
        try {
            co_await _clearStoredSession();
        } catch (const std::exception &) {
        }
        _checkOpen(self);
    }
    co_await _commitSession(stored, AuthEvent::initialSession, false);
    if (_session && _session->expiresWithin(_nowSeconds(), kRefreshMarginSeconds))
        refreshSession(); // in the background: start-up does not wait for the network
}

void BackendClient::_onTick()
{
    if (!_session || _refreshing || _nowMs() < _retryNotBeforeMs)
        return;
    if (_session->expiresWithin(_nowSeconds(), kRefreshMarginSeconds))
        refreshSession();
}

void BackendClient::_scheduleRetry()
{
    ++_failedRefreshes;
    const auto exponent = std::min(_failedRefreshes - 1, 16);
    const std::chrono::milliseconds delay = std::min<std::chrono::milliseconds>(kFirstRetry * (1 << exponent), kLongestRetry);
    _retryNotBeforeMs = _nowMs() + delay.count();
    _retry->start(delay);
}

QCoro::Task<> BackendClient::refreshSession()
{
    QPointer<BackendClient> self(this);
    if (_refreshing) {
        co_await RefreshEnded{this};
        co_return;
    }
    _refreshing = true;
    try {
        co_await _refreshOnce();
    } catch (const std::exception &error) {
        if (self && !self->_closing) {
            qCInfo(lcBackend) << "session refresh failed; trying again later:" << describe(error);
            _scheduleRetry();
        }
    }
    if (!self || self->_closing)
        co_return;
    _refreshing = false;
    _resumeRefreshWaiters();
}

QCoro::Task<> BackendClient::_refreshOnce()
{
    QPointer<BackendClient> self(this);
    if (!_session)
        co_return;

    // Another process of the application may have rotated the refresh token already.
    std::optional<Session> stored;
    try {
        stored = co_await _readStoredSession();
    } catch (const std::exception &) {
        stored.reset();
    }
    _checkOpen(self);
    if (!_session)
        co_return;
    if (stored && stored->user.id == _session->user.id && stored->refreshToken != _session->refreshToken) {
        if (!stored->expiresWithin(_nowSeconds(), kRefreshMarginSeconds)) {
            _failedRefreshes = 0;
            _retryNotBeforeMs = 0;
            co_await _commitSession(stored, AuthEvent::tokenRefreshed, false);
            co_return;
        }
        _session = stored; // newer, but due as well: refresh from it
    }

    const QString sentToken = _session->refreshToken;
    const QJsonObject body{{QStringLiteral("refresh_token"), sentToken}};
    RawReply reply;
    bool refused = false;
    try {
        reply = co_await _authRequest("POST", QStringLiteral("/token?grant_type=refresh_token"), body, _config.anonKey);
    } catch (const AuthException &refusal) {
        if (!self || self->_closing || !_session || _session->refreshToken != sentToken)
            co_return;
        if (refusal.status != 400 || !isRefreshRefusal(refusal.code))
            throw;
        qCInfo(lcBackend) << "the backend refused the session refresh:" << refusal.code;
        refused = true;
    }
    _checkOpen(self);
    // Signed out or signed in again while the refresh ran: its answer belongs to nobody.
    if (!_session || _session->refreshToken != sentToken)
        co_return;
    if (refused) {
        // Another process may have spent the same token a moment earlier and stored what it got.
        std::optional<Session> winner;
        try {
            winner = co_await _readStoredSession();
        } catch (const std::exception &) {
            winner.reset();
        }
        _checkOpen(self);
        if (!_session || _session->refreshToken != sentToken)
            co_return;
        if (winner && winner->user.id == _session->user.id && winner->refreshToken != sentToken) {
            _failedRefreshes = 0;
            _retryNotBeforeMs = 0;
            co_await _commitSession(winner, AuthEvent::tokenRefreshed, false);
            co_return;
        }
        co_await _commitSession(std::nullopt, AuthEvent::signedOut, false);
        _checkOpen(self);
        try {
            co_await _clearStoredSessionIf(sentToken);
        } catch (const std::exception &) {
        }
        co_return;
    }
    co_await _adoptSessionAnswer(std::move(reply), AuthEvent::tokenRefreshed);
}

// ---------------------------------------------------------------------------------------------------
// Tables

namespace {

TableException tableError(int status, const QString &reasonPhrase, const QByteArray &body)
{
    const QJsonObject object = lenientObject(body);
    QString message = firstText(object, {"message"});
    if (message.isEmpty())
        message = reasonPhrase.isEmpty() ? QStringLiteral("HTTP ") + QString::number(status) : reasonPhrase;
    return TableException(status, firstText(object, {"code"}), message, firstText(object, {"details"}),
                          firstText(object, {"hint"}));
}

} // namespace

QCoro::Task<BackendClient::RawReply> BackendClient::_restRequest(QByteArray verb, QString table, QString query,
                                                                 QByteArray body)
{
    QPointer<BackendClient> self(this);
    const QString token = co_await _bearerToken();
    _checkOpen(self);
    Headers headers;
    if (verb == "GET") {
        headers.append(std::pair<QByteArray, QByteArray>("Accept-Profile", "public"));
    } else {
        headers.append(std::pair<QByteArray, QByteArray>("Content-Profile", "public"));
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        headers.append(std::pair<QByteArray, QByteArray>("Prefer", "return=minimal"));
    }
    const RawReply raw = co_await _send(verb, _endpoint(QStringLiteral("/rest/v1/") + percent(table), query), headers,
                                        body, token, _config.requestTimeout, kBackendMaxBytes);
    if (raw.status < 200 || raw.status > 299)
        throw tableError(raw.status, raw.reasonPhrase, raw.body);
    co_return raw;
}

QCoro::Task<> BackendClient::insert(QString table, QJsonObject row)
{
    co_await _restRequest("POST", table, {}, compact(row));
}

QCoro::Task<std::optional<QJsonObject>> BackendClient::selectMaybeSingle(QString table, QString columns,
                                                                         QString column, QString value)
{
    const QString query = QStringLiteral("select=") + percent(columns, ",") + u'&' + percent(column) +
                          QStringLiteral("=eq.") + percent(value);
    const RawReply raw = co_await _restRequest("GET", table, query, {});
    co_return _maybeSingleRow(raw.body, table);
}

std::optional<QJsonObject> BackendClient::_maybeSingleRow(const QByteArray &body, const QString &table)
{
    const std::optional<QJsonValue> rows = parseJsonValue(body);
    if (!rows || !rows->isArray())
        throw FormatException(QStringLiteral("the rows of \"") + table + QStringLiteral("\" are not a JSON array"));
    const QJsonArray array = rows->toArray();
    if (array.isEmpty())
        return std::nullopt;
    if (array.size() > 1 || !array.first().isObject())
        throw FormatException(QStringLiteral("expected at most one row of \"") + table + u'"');
    return array.first().toObject();
}

QCoro::Task<> BackendClient::update(QString table, QJsonObject values, QString column, QString value)
{
    co_await _restRequest("PATCH", table, percent(column) + QStringLiteral("=eq.") + percent(value), compact(values));
}

// ---------------------------------------------------------------------------------------------------
// Functions

FunctionBody BackendClient::_decodeFunctionBody(const QString &contentType, const QByteArray &bytes, bool strict)
{
    FunctionBody body;
    const QString media = mediaType(contentType);
    if (media == u"application/json") {
        if (bytes.trimmed().isEmpty()) {
            body.kind = FunctionBody::Kind::text;
            return body;
        }
        if (const std::optional<QJsonValue> value = parseJsonValue(bytes)) {
            body.kind = FunctionBody::Kind::json;
            body.json = *value;
            return body;
        }
        if (strict)
            throw FormatException(QStringLiteral("the function answered malformed JSON"));
    } else if (media == u"application/octet-stream") {
        body.kind = FunctionBody::Kind::bytes;
        body.bytes = bytes;
        return body;
    }
    body.kind = FunctionBody::Kind::text;
    body.text = QString::fromUtf8(bytes);
    return body;
}

QCoro::Task<FunctionResult> BackendClient::invoke(QString function, QJsonObject body)
{
    QPointer<BackendClient> self(this);
    const QString token = co_await _bearerToken();
    _checkOpen(self);
    const Headers headers{{"Content-Type", "application/json"}};
    const RawReply raw = co_await _send("POST", _endpoint(QStringLiteral("/functions/v1/") + percent(function)),
                                        headers, compact(body), token, _config.requestTimeout, kBackendMaxBytes);
    if (raw.status < 200 || raw.status > 299)
        throw FunctionException(raw.status, _decodeFunctionBody(raw.contentType, raw.body, false), raw.reasonPhrase);
    co_return FunctionResult{raw.status, _decodeFunctionBody(raw.contentType, raw.body, true)};
}

} // namespace orvo::backend
