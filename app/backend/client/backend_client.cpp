/*
 * Keeps the backend client's signed-in session: restores it at start, obtains it by password,
 * one-time code or code exchange, refreshes it before it lapses, and publishes every change as an
 * auth state. Requests get their bearer from _bearerToken, which joins or starts a refresh.
 * refreshSession lets only one refresh run and parks the other callers until it ends.
 * _commitSession changes the in-memory session at once, queues writes to the session store so they
 * run one after another, and drops its event when a later commit overtook it. Most awaits are
 * followed by _checkOpen on a QPointer, because the destructor resumes every parked coroutine with
 * _closing set.
 */
#include "app/backend/client/backend_client.h"

#include "app/backend/client/answer_readers.h"
#include "app/backend/client/json_read.h"
#include "app/backend/client/pkce.h"
#include "app/ui/orvo_clock.h"
#include "app/ui/orvo_timer.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QUrlQuery>
#include <algorithm>

Q_LOGGING_CATEGORY(lcBackend, "orvo.backend")

namespace orvo::backend {

using namespace std::chrono_literals;

namespace {

// Period of the repeating timer that checks whether the session is about to expire.
constexpr auto kTick = 10s;
// Refresh when less than this is left, so no request goes out with a token about to lapse.
constexpr qint64 kRefreshMarginSeconds = 30;
// The retry delay doubles from this value: 2s, 4s, 8s, and so on, up to kLongestRetry.
constexpr auto kFirstRetry = 2s;
constexpr auto kLongestRetry = 5min;
// Auth error codes that mean the refresh token can no longer be used. Together with status 400,
// these end the session instead of scheduling a retry.
bool isRefreshRefusal(const QString &code)
{
    return code == u"refresh_token_not_found" || code == u"refresh_token_already_used" ||
           code == u"session_not_found" || code == u"session_expired";
}

} // namespace

using answers::compact;
using answers::kBackendMaxBytes;

BackendClient::BackendClient(Config config, QObject *parent) : QObject(parent), _config(std::move(config))
{
    // Construction fails with TransportException for an invalid address, an address without a
    // host, or an address that isAllowedUrl rejects.
    if (!_config.baseUrl.isValid() || _config.baseUrl.host().isEmpty() || !isAllowedUrl(_config.baseUrl))
        throw TransportException(QStringLiteral("the backend address must be https (plain http only on this machine)"));
    if (_config.secrets) {
        _secrets = _config.secrets;
    } else {
        // With no injected store, the default secret store is built from the application's
        // QSettings, or from the given INI file when settingsFile is set.
        std::unique_ptr<QSettings> preferences =
            _config.settingsFile.isEmpty() ? std::make_unique<QSettings>()
                                           : std::make_unique<QSettings>(_config.settingsFile, QSettings::IniFormat);
        _secrets = SecretStore::createDefault(QStringLiteral("Orvo VPN"), *preferences);
    }
    // The key uses the first label of the host, so the host "abc.example.com" gives
    // "orvo-abc-auth-token".
    const QString sessionKey =
        QStringLiteral("orvo-") + _config.baseUrl.host().section(u'.', 0, 0) + QStringLiteral("-auth-token");
    _store = new SessionStore(_config.settingsFile, _secrets, sessionKey, this);
    _transport = new BackendTransport(_config.extraCaFile, this);

    // The tick repeats; _publish starts it once a session exists, and _onTick ignores ticks while
    // signed out.
    _tick = new ui::OrvoTimer(this);
    _tick->setInterval(kTick);
    connect(_tick, &ui::OrvoTimer::timeout, this, &BackendClient::_onTick);
    // The one-shot retry fires after the backoff delay set by _scheduleRetry, and does nothing if
    // the session has ended by then.
    _retry = new ui::OrvoTimer(this);
    _retry->setSingleShot(true);
    connect(_retry, &ui::OrvoTimer::timeout, this, [this] {
        if (_session) refreshSession();
    });
}

BackendClient::~BackendClient()
{
    // An awaiting coroutine would otherwise never resume; each one sees `_closing` and gives up.
    _closing = true;
    _transport->close();
    _resumeRefreshWaiters(); // requests that wait for a refresh end too
    // The queue is swapped out first, so a resumed coroutine cannot change the container being
    // iterated.
    std::deque<std::coroutine_handle<>> persisting;
    persisting.swap(_persistWaiters);
    for (std::coroutine_handle<> waiter : persisting)
        waiter.resume();
}

// Persistence turns are handed over in FIFO order; _persisting is cleared only when no one is
// waiting, so a newcomer cannot slip in between two turns.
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

// The in-memory session changes before any await, so requests see it at once. Storage writes are
// serialised by the persist turn. Store failures are only logged.
QCoro::Task<> BackendClient::_commitSession(std::optional<Session> next, std::optional<AuthEvent> event, bool persist,
                                            bool dropVerifier)
{
    QPointer<BackendClient> self(this);
    _session = next;
    // Counter used to tell whether a later commit happened during this one's awaits.
    const quint64 change = ++_sessionChange;
    // Signing out also resets the refresh backoff, so the next session starts with no retry delay.
    if (!next) {
        _failedRefreshes = 0;
        _retryNotBeforeMs = 0;
    }
    if (persist || dropVerifier) {
        co_await PersistTurn{this};
        _checkOpen(self);
        try {
            if (persist && next)
                co_await _store->store(*next);
            else if (persist)
                co_await _store->clear();
            if (dropVerifier && self) co_await _secrets->remove(verifierKey());
        } catch (const std::exception &) {
            qCWarning(lcBackend) << "the stored session could not be updated completely";
        }
        _checkOpen(self);
        _endPersistTurn();
    }
    // Example: commit A takes change 5 and waits on the store; commit B takes 6 and publishes.
    // When A resumes, 5 ≠ 6, so A's stale event is dropped.
    if (event && change == _sessionChange) _publish(*event);
}

void BackendClient::_resumeRefreshWaiters()
{
    // Swapped out before resuming, because a resumed waiter may start a new refresh and register
    // again.
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(_refreshWaiters);
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

void BackendClient::_checkOpen(const QPointer<BackendClient> &self)
{
    // Throws for a destroyed client as well as one being destroyed. Callers take their QPointer
    // before an await and pass it here afterwards.
    if (!self || self->_closing) throw TransportException(QStringLiteral("the backend client was closed"));
}

qint64 BackendClient::_nowMs()
{
    return ui::OrvoClock::instance().msecsSinceEpoch();
}

qint64 BackendClient::_nowSeconds()
{
    return _nowMs() / 1000;
}

QUrl BackendClient::_endpoint(const QString &path, const QString &query) const
{
    QUrl url = _config.baseUrl;
    // Trailing slashes are stripped so a base path of "/api/" joined with "/rest/v1/x" gives
    // "/api/rest/v1/x" and not a double slash.
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path, QUrl::StrictMode);
    // The query is expected to be percent-encoded already; StrictMode keeps it as given.
    if (!query.isEmpty()) url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl BackendClient::storageUrl(const QString &bucket, const QString &path) const
{
    QStringList segments;
    // Empty segments are dropped and each segment is encoded on its own, so a path such as "a//b
    // c" becomes "a/b%20c" while its slashes stay separators.
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts))
        segments.append(answers::percent(segment));
    return _endpoint(QStringLiteral("/storage/v1/object/public/") + answers::percent(bucket) + u'/' +
                     segments.join(u'/'));
}

QUrl BackendClient::websiteUrl(const QString &path) const
{
    QString base = _config.websiteUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    // "help" and "/help" both give base + "/help"; an empty path gives the bare base.
    return QUrl(base + (path.startsWith(u'/') || path.isEmpty() ? path : u'/' + path), QUrl::TolerantMode);
}

std::optional<User> BackendClient::currentUser() const
{
    return _session ? std::optional<User>(_session->user) : std::nullopt;
}

QMetaObject::Connection BackendClient::onAuthStateChange(QObject *context,
                                                         std::function<void(const AuthState &)> listener)
{
    // The last state is replayed synchronously before connecting, so a late listener sees it
    // first. The connection ends when context is destroyed.
    if (_latest) listener(*_latest);
    return connect(this, &BackendClient::authStateChanged, context, std::move(listener));
}

void BackendClient::_publish(AuthEvent event)
{
    // The snapshot pairs the event with the session as it is now, not the session the event began
    // with.
    _latest = AuthState{event, _session};
    if (_session)
        _tick->start();
    else
        _retry->stop();
    emit authStateChanged(*_latest);
}

// ---------------------------------------------------------------------------------------------------
// HTTP

QCoro::Task<RawReply> BackendClient::_send(QByteArray verb, QUrl url, Headers headers, QByteArray body, QString bearer,
                                           std::chrono::milliseconds timeout, qint64 maxBytes)
{
    // The key goes only with a bearer: a plain GET carries no credentials of ours.
    const QByteArray apiKey = bearer.isEmpty() ? QByteArray() : _config.anonKey.toUtf8();
    QPointer<BackendClient> self(this);
    RawReply raw = co_await _transport->send(std::move(verb), std::move(url), std::move(headers), std::move(body),
                                             apiKey, std::move(bearer), timeout, maxBytes);
    _checkOpen(self);
    co_return raw;
}

QCoro::Task<QString> BackendClient::_bearerToken()
{
    QPointer<BackendClient> self(this);
    // A refresh is awaited if one is running, or if the token has expired and the backoff has
    // elapsed. During backoff an expired token is sent anyway.
    if (_refreshing || (_session && _session->expiresWithin(_nowSeconds(), 0) && _nowMs() >= _retryNotBeforeMs))
        co_await refreshSession();
    _checkOpen(self);
    // A named copy: the task's promise moves from any lvalue handed to co_return, which emptied the key.
    QString token = _session ? _session->accessToken : _config.anonKey;
    co_return token;
}

// ---------------------------------------------------------------------------------------------------
// Authentication

QCoro::Task<RawReply> BackendClient::_authRequest(QByteArray verb, QString pathAndQuery, QJsonObject body,
                                                  QString bearer)
{
    // "/token?grant_type=password" splits into the path "/token" and the query
    // "grant_type=password"; without a '?' the query is empty.
    const QString path = pathAndQuery.section(u'?', 0, 0);
    const QString query = pathAndQuery.section(u'?', 1);
    Headers headers{{"Content-Type", "application/json"}};
    // An empty logout POST sends no body; any other empty object is sent as "{}".
    const QByteArray payload = body.isEmpty() && verb == "POST" && path == u"/logout" ? QByteArray() : compact(body);
    const RawReply raw = co_await _send(verb, _endpoint(QStringLiteral("/auth/v1") + path, query), headers, payload,
                                        bearer, _config.requestTimeout, kBackendMaxBytes);
    // Non-2xx answers become AuthException with code and message read from the body or the
    // error-code header.
    if (raw.status < 200 || raw.status > 299)
        throw answers::authError(raw.status, raw.reasonPhrase, raw.errorCodeHeader, raw.body);
    co_return raw;
}

QCoro::Task<> BackendClient::_adoptSessionAnswer(RawReply reply, AuthEvent event)
{
    // Parsing throws before any state changes, so a malformed answer leaves the session and
    // backoff untouched. Expiry is computed against the current clock.
    const Session session =
        Session::fromJson(json::parseObject(reply.body, QStringLiteral("the session answer")), _nowSeconds());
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
    // A fresh PKCE verifier is made for each request; only its challenge is sent.
    const QString verifier = pkce::newVerifier();
    // The verifier of an earlier request is replaced: only the newest link may be exchanged.
    try {
        // A failed write is logged and not thrown, so the e-mail still goes out.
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
    // Without a stored verifier the exchange cannot work, so it is refused locally with status 0.
    if (!verifier || verifier->isEmpty())
        throw AuthException(0, QStringLiteral("pkce_verifier_missing"), QStringLiteral("No code verifier is stored"));
    const QJsonObject body{{QStringLiteral("auth_code"), authCode},
                           {QStringLiteral("code_verifier"), QString::fromLatin1(*verifier)}};
    RawReply reply = co_await _authRequest("POST", QStringLiteral("/token?grant_type=pkce"), body, _config.anonKey);
    _checkOpen(self);
    co_await _adoptSessionAnswer(std::move(reply), AuthEvent::signedIn);
    _checkOpen(self);
    // Runs only after the session was adopted; a failed removal is only logged.
    try {
        co_await _secrets->remove(verifierKey());
    } catch (const SecretStoreException &) {
        qCWarning(lcBackend) << "the used code verifier could not be removed";
    }
}

QCoro::Task<User> BackendClient::updateUser(QJsonObject attributes)
{
    // Checked twice: the session can end while _bearerToken waits on a refresh.
    if (!_session) throw AuthException::sessionMissing();
    QPointer<BackendClient> self(this);
    const QString token = co_await _bearerToken();
    _checkOpen(self);
    if (!_session) throw AuthException::sessionMissing();
    const RawReply reply = co_await _authRequest("PUT", QStringLiteral("/user"), attributes, token);
    _checkOpen(self);
    const User user = User::fromJson(json::parseObject(reply.body, QStringLiteral("the user answer")));
    // A sign-out or another account while the call ran: nothing to update.
    if (!_session || _session->user.id != user.id) co_return user;
    // Keeps the tokens and replaces only the user, then publishes userUpdated.
    Session updated = *_session;
    updated.user = user;
    co_await _commitSession(std::move(updated), AuthEvent::userUpdated);
    co_return user;
}

QCoro::Task<> BackendClient::signOut(SignOutScope scope)
{
    QPointer<BackendClient> self(this);
    // The token is captured before the commit clears the session; the server logout below uses it.
    const std::optional<QString> token = _session ? std::optional<QString>(_session->accessToken) : std::nullopt;
    // Signed out already and told so (a refused refresh, an earlier sign-out): nothing changes, so
    // no second event; what is stored goes all the same.
    const bool announced = !_session && _latest && _latest->event == AuthEvent::signedOut;
    // Local state is cleared first, both the stored session and the PKCE verifier, so the device
    // is signed out even if the network call fails.
    try {
        co_await _commitSession(std::nullopt, announced ? std::nullopt : std::optional(AuthEvent::signedOut), true,
                                true);
    } catch (const std::exception &) {
        co_return; // closed meanwhile
    }
    // With no prior session there is nothing to revoke on the server.
    if (!self || self->_closing || !token) co_return;
    const QString scopeName = scope == SignOutScope::global  ? QStringLiteral("global")
                              : scope == SignOutScope::local ? QStringLiteral("local")
                                                             : QStringLiteral("others");
    try {
        // The captured access token authorises its own revocation.
        co_await _authRequest("POST", QStringLiteral("/logout?scope=") + scopeName, {}, *token);
    } catch (const std::exception &) {
        // The device is signed out; the server ends the session on its own when it cannot be told.
    }
}

QCoro::Task<bool> BackendClient::handleLink(QUrl link)
{
    const QUrlQuery query(link);
    // The fragment is parsed as a query, so "#access_token=..." is detected like a query item.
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
    // Only the query carries the code; a code in the fragment is ignored.
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) co_return false;
    QPointer<BackendClient> self(this);
    try {
        const std::optional<QByteArray> verifier = co_await _secrets->read(verifierKey());
        // With no stored verifier the link is declined quietly, instead of logging the exchange's
        // pkce_verifier_missing error.
        if (!verifier || !self) co_return false;
        co_await exchangeCodeForSession(code);
    } catch (const std::exception &error) {
        qCWarning(lcBackend) << "a sign-in link could not be exchanged:" << describe(error);
        co_return false;
    }
    co_return true;
}

// ---------------------------------------------------------------------------------------------------
// Start-up and refresh

QCoro::Task<> BackendClient::start()
{
    // A missing or unreadable store still ends in one initialSession event, with or without a
    // session.
    QPointer<BackendClient> self(this);
    std::optional<Session> stored;
    bool undecodable = false;
    try {
        // SecretStoreException keeps the stored data for a later run; any other error means the
        // data is corrupt and it is cleared below.
        stored = co_await _store->read();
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
            // A failed clear is ignored; the client simply starts signed out.
            co_await _store->clear();
        } catch (const std::exception &) {
        }
        _checkOpen(self);
    }
    // Not persisted, since the session came from the store.
    co_await _commitSession(stored, AuthEvent::initialSession, false);
    // With the 30-second margin, a session expiring in 20 seconds is refreshed at once.
    if (_session && _session->expiresWithin(_nowSeconds(), kRefreshMarginSeconds))
        refreshSession(); // in the background: start-up does not wait for the network
}

void BackendClient::_onTick()
{
    // Skipped while a refresh runs or the backoff window is open.
    if (!_session || _refreshing || _nowMs() < _retryNotBeforeMs) return;
    if (_session->expiresWithin(_nowSeconds(), kRefreshMarginSeconds)) refreshSession();
}

void BackendClient::_scheduleRetry()
{
    ++_failedRefreshes;
    // The exponent is capped at 16 to keep the shift in range; the delay is capped at 5 minutes
    // anyway. Failures 1, 2 and 5 wait 2s, 4s and 32s; from the 9th on, 300s.
    const auto exponent = std::min(_failedRefreshes - 1, 16);
    const std::chrono::milliseconds delay =
        std::min<std::chrono::milliseconds>(kFirstRetry * (1 << exponent), kLongestRetry);
    _retryNotBeforeMs = _nowMs() + delay.count();
    _retry->start(delay);
}

// Only one refresh runs at a time; a concurrent caller parks until it ends and returns without
// learning the outcome. Failures are logged and retried with backoff, never thrown to callers.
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
    // When closed, the destructor has already resumed the waiters, so no member is touched here.
    if (!self || self->_closing) co_return;
    _refreshing = false;
    _resumeRefreshWaiters();
}

QCoro::Task<> BackendClient::_refreshOnce()
{
    QPointer<BackendClient> self(this);
    if (!_session) co_return;

    // Another process of the application may have rotated the refresh token already.
    std::optional<Session> stored;
    try {
        // An unreadable store counts as having no stored session.
        stored = co_await _store->read();
    } catch (const std::exception &) {
        stored.reset();
    }
    _checkOpen(self);
    if (!_session) co_return;
    // Same user but a different refresh token means another process refreshed first. That session
    // is adopted if it is still fresh; otherwise it is refreshed itself.
    if (stored && stored->user.id == _session->user.id && stored->refreshToken != _session->refreshToken) {
        if (!stored->expiresWithin(_nowSeconds(), kRefreshMarginSeconds)) {
            _failedRefreshes = 0;
            _retryNotBeforeMs = 0;
            co_await _commitSession(stored, AuthEvent::tokenRefreshed, false);
            co_return;
        }
        _session = stored; // newer, but due as well: refresh from it
    }

    // The sent token identifies this refresh. If the session's token differs afterwards, a
    // sign-out, new sign-in or adoption overtook it.
    const QString sentToken = _session->refreshToken;
    const QJsonObject body{{QStringLiteral("refresh_token"), sentToken}};
    RawReply reply;
    bool refused = false;
    try {
        reply = co_await _authRequest("POST", QStringLiteral("/token?grant_type=refresh_token"), body, _config.anonKey);
    } catch (const AuthException &refusal) {
        // Errors that arrive after the session was replaced are dropped, not retried.
        if (!self || self->_closing || !_session || _session->refreshToken != sentToken) co_return;
        // Other statuses and codes propagate to refreshSession, which schedules a retry.
        if (refusal.status != 400 || !isRefreshRefusal(refusal.code)) throw;
        qCInfo(lcBackend) << "the backend refused the session refresh:" << refusal.code;
        refused = true;
    }
    _checkOpen(self);
    // Signed out or signed in again while the refresh ran: its answer belongs to nobody.
    if (!_session || _session->refreshToken != sentToken) co_return;
    if (refused) {
        // Another process may have spent the same token a moment earlier and stored what it got.
        std::optional<Session> winner;
        try {
            winner = co_await _store->read();
        } catch (const std::exception &) {
            winner.reset();
        }
        _checkOpen(self);
        if (!_session || _session->refreshToken != sentToken) co_return;
        // A stored session for the same user with a different token came from another process and
        // is adopted instead of signing out.
        if (winner && winner->user.id == _session->user.id && winner->refreshToken != sentToken) {
            _failedRefreshes = 0;
            _retryNotBeforeMs = 0;
            co_await _commitSession(winner, AuthEvent::tokenRefreshed, false);
            co_return;
        }
        // Signed out in memory without persisting. The stored copy is then cleared through clearIf
        // with the refused token, and failures there are ignored.
        co_await _commitSession(std::nullopt, AuthEvent::signedOut, false);
        _checkOpen(self);
        try {
            co_await _store->clearIf(sentToken);
        } catch (const std::exception &) {
        }
        co_return;
    }
    // Success: the new session is adopted, and the backoff counters reset.
    co_await _adoptSessionAnswer(std::move(reply), AuthEvent::tokenRefreshed);
}

} // namespace orvo::backend
