#pragma once
// Secrets in the platform credential store (Windows Credential Manager, Secret Service), each job
// bounded in time because a locked keyring may wait for an unlock prompt that never comes.

#include "app/backend/client/secret_store.h"

#include <chrono>

namespace orvo::backend {

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString serviceName, std::chrono::milliseconds bound = std::chrono::seconds(10));
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;
    QString name() const override { return QStringLiteral("keychain"); }

    // Whether a credential service is there to answer, asked without waiting long.
    static bool serviceAnswers();

private:
    QString _serviceName;
    std::chrono::milliseconds _bound;
};

} // namespace orvo::backend
