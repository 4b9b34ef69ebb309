#include "app/backend/client/backend_client.h"

#include <QtNetwork/QNetworkAccessManager>

namespace orvo::backend {

BackendClient::BackendClient(Config config, QObject *parent)
    : QObject(parent), _config(std::move(config)), _clock(_config.clock ? *_config.clock : Clock::system())
{
}

BackendClient::~BackendClient() = default;

QCoro::Task<> BackendClient::start() { co_return; }
QCoro::Task<> BackendClient::signInWithPassword(QString, QString) { throw TransportException(QStringLiteral("not ready")); co_return; }
QCoro::Task<> BackendClient::signInWithOtp(QString, bool) { throw TransportException(QStringLiteral("not ready")); co_return; }
QCoro::Task<> BackendClient::verifyOtp(QString, QString) { throw TransportException(QStringLiteral("not ready")); co_return; }
QCoro::Task<> BackendClient::exchangeCodeForSession(QString) { throw TransportException(QStringLiteral("not ready")); co_return; }
QCoro::Task<User> BackendClient::updateUser(QJsonObject) { throw TransportException(QStringLiteral("not ready")); co_return User{}; }
QCoro::Task<> BackendClient::signOut(SignOutScope) { co_return; }
QCoro::Task<bool> BackendClient::handleLink(QUrl) { co_return false; }
QCoro::Task<> BackendClient::refreshSession() { co_return; }
std::optional<User> BackendClient::currentUser() const { return _session ? std::optional<User>(_session->user) : std::nullopt; }
QMetaObject::Connection BackendClient::onAuthStateChange(QObject *context, std::function<void(const AuthState &)> listener)
{
    if (_latest)
        listener(*_latest);
    return connect(this, &BackendClient::authStateChanged, context, listener);
}
QCoro::Task<> BackendClient::insert(QString, QJsonObject) { throw TransportException(QStringLiteral("not ready")); co_return; }
QCoro::Task<std::optional<QJsonObject>> BackendClient::selectMaybeSingle(QString, QString, QString, QString) { throw TransportException(QStringLiteral("not ready")); co_return std::nullopt; }
QCoro::Task<> BackendClient::update(QString, QJsonObject, QString, QString) { throw TransportException(QStringLiteral("not ready")); co_return; }
QCoro::Task<FunctionResult> BackendClient::invoke(QString, QJsonObject) { throw TransportException(QStringLiteral("not ready")); co_return FunctionResult{}; }
QCoro::Task<HttpResponse> BackendClient::get(QUrl, std::chrono::milliseconds, qint64) { throw TransportException(QStringLiteral("not ready")); co_return HttpResponse{}; }
QUrl BackendClient::storageUrl(const QString &, const QString &) const { return {}; }
QUrl BackendClient::websiteUrl(const QString &) const { return {}; }
bool BackendClient::isAllowedUrl(const QUrl &) { return false; }

} // namespace orvo::backend
