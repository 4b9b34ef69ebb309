#pragma once
// Secrets as files readable only by the user (folder 0700, files 0600), replaced atomically.

#include "app/backend/client/secret_store.h"

namespace orvo::backend {

class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString directory);
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;
    QString name() const override { return QStringLiteral("file"); }
    QString directory() const { return _directory; }

private:
    QString _pathFor(const QString &key) const;
    QString _directory;
};

} // namespace orvo::backend
