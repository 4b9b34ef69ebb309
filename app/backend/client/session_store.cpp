/*
 * Keeps a session in two places under one key: the public half as compact JSON text in QSettings,
 * and the tokens in the SecretStore. store writes the secret first and the settings second, clear
 * removes them in the opposite order, and read needs both. Each coroutine copies the shared store
 * pointer before awaiting. Where it touches settings after an await, it checks a QPointer to
 * itself.
 */
#include "app/backend/client/session_store.h"

#include "app/backend/client/backend_errors.h"
#include "app/backend/client/json_read.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QSettings>

Q_LOGGING_CATEGORY(lcSessionStore, "orvo.backend.session")

namespace orvo::backend {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

SessionStore::SessionStore(QString settingsFile, std::shared_ptr<SecretStore> secrets, QString sessionKey,
                           QObject *parent)
    : QObject(parent), _settingsFile(std::move(settingsFile)), _secrets(std::move(secrets)),
      _sessionKey(std::move(sessionKey))
{
}

std::unique_ptr<QSettings> SessionStore::_settings() const
{
    // An empty file name selects the application's default settings; any other name selects an INI
    // file at that path.
    if (_settingsFile.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(_settingsFile, QSettings::IniFormat);
}

QCoro::Task<std::optional<Session>> SessionStore::read()
{
    QString text;
    {
        const std::unique_ptr<QSettings> settings = _settings();
        // sync reloads first, so a value written through another QSettings instance is seen.
        settings->sync();
        text = settings->value(_sessionKey).toString();
    }
    if (text.isEmpty()) co_return std::nullopt;
    const QJsonObject publicPart = json::parseObject(text.toUtf8(), QStringLiteral("the stored session"));
    // Kept alive across the await, whatever happens to this object meanwhile.
    const std::shared_ptr<SecretStore> secrets = _secrets;
    const std::optional<QByteArray> secret = co_await secrets->read(_sessionKey);
    // Public text without its secret entry is a format error rather than no session, unlike a
    // missing public entry.
    if (!secret) throw FormatException(QStringLiteral("the stored session has no credential entry"));
    co_return Session::fromStored(publicPart, json::parseObject(*secret, QStringLiteral("the stored credentials")));
}

QCoro::Task<> SessionStore::store(Session session)
{
    QPointer<SessionStore> self(this);
    const std::shared_ptr<SecretStore> secrets = _secrets;
    try {
        co_await secrets->write(_sessionKey, compact(session.secretJson()));
    } catch (const SecretStoreException &) {
        // Never a session half on disk: without its tokens the entry could not be restored anyway.
        qCWarning(lcSessionStore) << "the session could not be saved; it lasts until the application quits";
        // Removing the public entry makes read report no session, instead of pairing an old public
        // half with whatever secret is left.
        if (self) _settings()->remove(_sessionKey);
        co_return;
    }
    if (!self) co_return;
    const std::unique_ptr<QSettings> settings = _settings();
    settings->setValue(_sessionKey, QString::fromUtf8(compact(session.publicJson())));
    settings->sync();
}

QCoro::Task<> SessionStore::clear()
{
    {
        const std::unique_ptr<QSettings> settings = _settings();
        settings->remove(_sessionKey);
        settings->sync();
    }
    const std::shared_ptr<SecretStore> secrets = _secrets;
    co_await secrets->remove(_sessionKey);
}

QCoro::Task<> SessionStore::clearIf(QString refreshToken)
{
    QPointer<SessionStore> self(this);
    std::optional<Session> stored;
    try {
        // read can throw FormatException from parsing as well as SecretStoreException from the
        // store; only the latter leaves the entries in place.
        stored = co_await read();
    } catch (const SecretStoreException &) {
        co_return; // what it holds is unknown: leave it
    } catch (const std::exception &) {
        stored.reset(); // undecodable: nothing anybody could restore
    }
    // Only a stored session with a different refresh token survives; no session, or an undecodable
    // one, is cleared.
    if (!self || (stored && stored->refreshToken != refreshToken)) co_return;
    co_await clear();
}

} // namespace orvo::backend
