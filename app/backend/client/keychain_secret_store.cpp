#include "app/backend/client/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>
#include <qt6keychain/keychain.h>
#include <utility>

#ifndef Q_OS_WIN
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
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
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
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
    // Only a Secret Service that already runs: activating one may block on an unlock prompt.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.freedesktop.secrets");
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 2000);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().toBool();
#endif
}

} // namespace orvo::backend
