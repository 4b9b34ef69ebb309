#include "app/backend/client/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>
#include <qt6keychain/keychain.h>
#include <utility>

#ifndef Q_OS_WIN
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#endif

namespace orvo::backend {

namespace {

// Runs one job and waits for it at most `bound`; a job that does not answer is abandoned (it deletes
// itself whenever it finishes) and reported as an unreadable store.
QCoro::Task<QKeychain::Error> runBounded(QKeychain::Job *job, std::chrono::milliseconds bound)
{
    job->setAutoDelete(true);
    // Never the library's own fallback, which keeps the secret in a plain settings file.
    job->setInsecureFallback(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, bound);
    if (!finished)
        throw SecretStoreException("the credential store did not answer in time");
    co_return (*finished)->error();
}

// A locked keyring answers "no such entry" for what it holds; that must not read as "nothing stored",
// or the session would be dropped for good.
bool defaultCollectionLocked()
{
#ifdef Q_OS_WIN
    return false;
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 5000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    return answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
#endif
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString serviceName, std::chrono::milliseconds bound)
    : _serviceName(std::move(serviceName)), _bound(bound)
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_serviceName);
    job->setKey(key);
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    const QKeychain::Error error = co_await runBounded(job, _bound);
    if (error == QKeychain::EntryNotFound) {
        if (defaultCollectionLocked())
            throw SecretStoreException("the credential store is locked");
        co_return std::nullopt;
    }
    if (error != QKeychain::NoError || !guard)
        throw SecretStoreException("the credential store refused the read");
    co_return guard->binaryData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(_serviceName);
    job->setKey(key);
    job->setBinaryData(value);
    if (co_await runBounded(job, _bound) != QKeychain::NoError)
        throw SecretStoreException("the credential store refused the write");
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(_serviceName);
    job->setKey(key);
    const QKeychain::Error error = co_await runBounded(job, _bound);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw SecretStoreException("the credential store refused the removal");
}

bool KeychainSecretStore::serviceAnswers()
{
#ifdef Q_OS_WIN
    return true; // the Credential Manager is part of the system
#else
    // Asks the bus to start the service: an on-demand Secret Service owns no name until its first
    // call. Starting it does not unlock it, so no prompt is waited for here.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("StartServiceByName"));
    ask << QStringLiteral("org.freedesktop.secrets") << 0u;
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 5000);
    // 1: started now, 2: ran already.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    const uint result = answer.arguments().constFirst().toUInt();
    return result == 1 || result == 2;
#endif
}

} // namespace orvo::backend
