#pragma once
// The client of the hosted backend: authentication with PKCE, the persisted and self-refreshing
// session, authentication events, table access, function calls and plain GETs.

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/backend_transport.h"
#include "app/backend/client/secret_store.h"
#include "app/backend/client/session.h"
#include "app/backend/client/session_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvo::ui {
class OrvoTimer;
}

namespace orvo::backend {

struct FunctionResult
{
    int status = 0;
    FunctionBody data;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QString contentType;
};

enum class SignOutScope { global, local, others };

class BackendClient : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QUrl baseUrl; // https, or http for a loopback host
        QString anonKey;
        QUrl websiteUrl;
        QString extraCaFile;                  // PEM certificates trusted in addition to the system's
        QString settingsFile;                 // empty: the application's preferences store
        std::shared_ptr<SecretStore> secrets; // null: the platform default
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    };

    // Throws TransportException for a base URL that is not https on a non-loopback host.
    explicit BackendClient(Config config, QObject *parent = nullptr);
    ~BackendClient() override;

    // Restores the stored session, publishes the initial-session event and starts the refresh tick;
    // an expired restored session is refreshed in the background.
    QCoro::Task<> start();

    // --- authentication (failures: AuthException, TransportException, FormatException)
    QCoro::Task<> signInWithPassword(QString email, QString password);
    // Sends a fresh S256 challenge; the verifier replaces the stored one.
    QCoro::Task<> signInWithOtp(QString email, bool createUser);
    QCoro::Task<> verifyOtp(QString email, QString token);
    QCoro::Task<> exchangeCodeForSession(QString authCode);
    // {"email": …} or {"password": …}; without a session: AuthException::sessionMissing().
    QCoro::Task<User> updateUser(QJsonObject attributes);
    // Never fails: drops the local session and verifier, publishes signed out, then tells the server.
    QCoro::Task<> signOut(SignOutScope scope);
    // A link that opened the application: a `code` with a stored verifier is exchanged (true);
    // anything else is ignored (false). A fragment `access_token` is never adopted.
    QCoro::Task<bool> handleLink(QUrl link);
    // Refreshes now unless a refresh runs already, in which case it waits for that one.
    QCoro::Task<> refreshSession();

    std::optional<Session> currentSession() const { return _session; }
    std::optional<User> currentUser() const;
    // The latest published event, once there is one.
    std::optional<AuthState> latestAuthState() const { return _latest; }
    // Calls `listener` with the latest event at once (when there is one), then with every later event,
    // until `context` is destroyed.
    QMetaObject::Connection onAuthStateChange(QObject *context, std::function<void(const AuthState &)> listener);

    QString sessionKey() const { return _store->sessionKey(); }
    QString verifierKey() const { return _store->verifierKey(); }

    // --- tables (failures: TableException, TransportException, FormatException)
    QCoro::Task<> insert(QString table, QJsonObject row);
    // Rows whose `column` equals `value`; at most one is expected (more is a FormatException).
    QCoro::Task<std::optional<QJsonObject>> selectMaybeSingle(QString table, QString columns, QString column,
                                                              QString value);
    QCoro::Task<> update(QString table, QJsonObject values, QString column, QString value);

    // --- functions: a non-2xx status throws FunctionException
    QCoro::Task<FunctionResult> invoke(QString function, QJsonObject body);

    // --- plain GET without credentials; TransportException on time-out, failure, a body over
    // maxBytes or an insecure URL. Any status is returned.
    QCoro::Task<HttpResponse> get(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes);

    QUrl baseUrl() const { return _config.baseUrl; }
    QUrl storageUrl(const QString &bucket, const QString &path) const;
    QUrl websiteUrl(const QString &path) const;

    // https, or http to a loopback host.
    static bool isAllowedUrl(const QUrl &url) { return BackendTransport::isAllowedUrl(url); }
    // localhost (and names under it) or a loopback address, bracketed or not.
    static bool isLoopbackHost(const QString &host) { return BackendTransport::isLoopbackHost(host); }

    // The readers of answer bodies, exposed for their tests. `strict`: a JSON answer that does not
    // parse is an error; for an error answer it is kept as text.
    static FunctionBody _decodeFunctionBody(const QString &contentType, const QByteArray &bytes, bool strict);
    // The rows of a single-row select: none, or the one object; throws FormatException.
    static std::optional<QJsonObject> _maybeSingleRow(const QByteArray &body, const QString &table);

Q_SIGNALS:
    void authStateChanged(const orvo::backend::AuthState &state);

private:
    using Headers = BackendTransport::Headers;

    // One HTTP exchange. `bearer` empty: no credentials at all (plain GETs).
    QCoro::Task<RawReply> _send(QByteArray verb, QUrl url, Headers headers, QByteArray body, QString bearer,
                                std::chrono::milliseconds timeout, qint64 maxBytes);
    // The access token to send, waiting for a refresh that runs or is due; the anonymous key when
    // signed out.
    QCoro::Task<QString> _bearerToken();
    QCoro::Task<RawReply> _authRequest(QByteArray verb, QString pathAndQuery, QJsonObject body, QString bearer);
    QCoro::Task<RawReply> _restRequest(QByteArray verb, QString table, QString query, QByteArray body);
    QCoro::Task<> _adoptSessionAnswer(RawReply reply, AuthEvent event);
    QCoro::Task<> _refreshOnce();
    // Suspends until the refresh that runs has ended (or the client closes). Resumed directly, never
    // through a queued event, so that closing the client ends every waiter at once.
    struct RefreshEnded
    {
        BackendClient *client;
        bool await_ready() const noexcept { return !client->_refreshing; }
        void await_suspend(std::coroutine_handle<> waiter) { client->_refreshWaiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    void _resumeRefreshWaiters();
    // Session changes write the store one at a time, in the order they happened, so a sign-out
    // during a slow keychain write never ends with the older session on disk.
    struct PersistTurn
    {
        BackendClient *client;
        bool await_ready() noexcept
        {
            if (client->_persisting) return false;
            client->_persisting = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { client->_persistWaiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    void _endPersistTurn();
    // The one way the session changes: takes `next` at once, persists it (written, or removed when
    // none) and publishes `event` (when given) unless a later change overtook this one: one event
    // per change.
    QCoro::Task<> _commitSession(std::optional<Session> next, std::optional<AuthEvent> event, bool persist = true,
                                 bool dropVerifier = false);
    void _onTick();
    void _scheduleRetry();
    void _publish(AuthEvent event);
    QUrl _endpoint(const QString &path, const QString &query = {}) const;
    static qint64 _nowMs();
    static qint64 _nowSeconds();
    static void _checkOpen(const QPointer<BackendClient> &self);

    Config _config;
    std::shared_ptr<SecretStore> _secrets;
    BackendTransport *_transport = nullptr;
    SessionStore *_store = nullptr;
    std::optional<Session> _session;
    std::optional<AuthState> _latest;
    ui::OrvoTimer *_tick = nullptr;
    ui::OrvoTimer *_retry = nullptr;
    bool _refreshing = false;
    std::vector<std::coroutine_handle<>> _refreshWaiters;
    bool _persisting = false;
    std::deque<std::coroutine_handle<>> _persistWaiters;
    quint64 _sessionChange = 0;
    int _failedRefreshes = 0;
    qint64 _retryNotBeforeMs = 0;
    bool _closing = false;
};

} // namespace orvo::backend
