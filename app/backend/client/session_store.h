#pragma once
// Where the session lives between runs: its public part in the preferences, its tokens and the
// sign-in link's code verifier in the secret store. A session is never half on disk.

#include "app/backend/client/secret_store.h"
#include "app/backend/client/session.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <memory>
#include <optional>

class QSettings;

namespace orvo::backend {

class SessionStore : public QObject
{
    Q_OBJECT
public:
    // `settingsFile` empty: the application's preferences store.
    SessionStore(QString settingsFile, std::shared_ptr<SecretStore> secrets, QString sessionKey,
                 QObject *parent = nullptr);

    QString sessionKey() const { return _sessionKey; }
    QString verifierKey() const { return _sessionKey + QStringLiteral("-code-verifier"); }
    SecretStore &secrets() const { return *_secrets; }

    // nullopt: nothing stored. Throws SecretStoreException / FormatException when it cannot be decoded.
    QCoro::Task<std::optional<Session>> read();
    // A secret store that refuses the tokens leaves nothing stored: the session lasts for this run.
    QCoro::Task<> store(Session session);
    QCoro::Task<> clear();
    // Removes the stored session only while it still holds `refreshToken`: another process may
    // have stored a newer one.
    QCoro::Task<> clearIf(QString refreshToken);

private:
    std::unique_ptr<QSettings> _settings() const;

    QString _settingsFile;
    std::shared_ptr<SecretStore> _secrets;
    QString _sessionKey;
};

} // namespace orvo::backend
