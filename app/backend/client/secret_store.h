#pragma once
// Where the session tokens and the code verifier live: the platform credential store, or a file only
// the user can read when no credential service answers.

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace orvo::backend {

class SecretStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // No entry: nullopt. An entry that cannot be read: SecretStoreException.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QByteArray value) = 0;
    // Removing a missing entry is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QString name() const = 0;

    // The platform's credential store when its service answers (or can be started), else the file
    // fallback in the application's data folder. The first run decides and `preferences` remembers
    // it, so the choice never flips between runs (which would strand the session in the other one).
    static std::shared_ptr<SecretStore> createDefault(const QString &serviceName, QSettings &preferences);
    // The same with the application's preferences store.
    static std::shared_ptr<SecretStore> createDefault(const QString &serviceName);
};

} // namespace orvo::backend
