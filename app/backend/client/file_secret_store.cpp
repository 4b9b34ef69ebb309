/*
 * Stores each secret as one file in a folder, with the key turned into a file name. A write first
 * creates the folder and tightens its rights, then goes through a save file that replaces the old
 * one only on commit. Reads and removals treat a missing file as no entry.
 */
#include "app/backend/client/file_secret_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <utility>

namespace orvo::backend {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyDir = kOwnerOnly | QFileDevice::ExeOwner;
} // namespace

FileSecretStore::FileSecretStore(QString directory) : _directory(std::move(directory)) {}

QString FileSecretStore::_pathFor(const QString &key) const
{
    // Keys are ours, but a key must never name a path outside the folder.
    QString safe;
    // Each character other than a letter, digit, hyphen or underscore becomes an underscore, so
    // "a/../b" maps to "a____b" and stays inside the folder.
    for (const QChar c : key)
        safe += (c.isLetterOrNumber() || c == u'-' || c == u'_') ? c : QChar(u'_');
    return _directory + u'/' + safe;
}

QCoro::Task<std::optional<QByteArray>> FileSecretStore::read(QString key)
{
    QFile file(_pathFor(key));
    // A missing file means no entry; a file that exists but cannot be opened is an error, not
    // absence.
    if (!file.exists())
        co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw SecretStoreException("the credential file cannot be read");
    co_return file.readAll();
}

QCoro::Task<> FileSecretStore::write(QString key, QByteArray value)
{
    if (!QDir().mkpath(_directory) || !QFile::setPermissions(_directory, kOwnerOnlyDir))
        throw SecretStoreException("the credential folder cannot be created");
    QSaveFile file(_pathFor(key));
    // Restrict before the first byte is written, so the secret never sits in a readable file.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(value) != value.size() ||
        !file.commit())
        throw SecretStoreException("the credential file cannot be written");
    co_return;
}

QCoro::Task<> FileSecretStore::remove(QString key)
{
    QFile file(_pathFor(key));
    if (file.exists() && !file.remove())
        throw SecretStoreException("the credential file cannot be removed");
    co_return;
}

} // namespace orvo::backend
