#pragma once
// Secrets in the platform credential store (Windows Credential Manager, Secret Service), each job
// bounded in time because a locked keyring may wait for an unlock prompt that never comes; the bound
// leaves a person a minute to answer a real prompt.

#include "app/backend/client/secret_store.h"

#include <chrono>

namespace orvo::backend {

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString serviceName, std::chrono::milliseconds bound = std::chrono::minutes(1));
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;
    QString name() const override { return QStringLiteral("keychain"); }

    // Whether a credential service runs or can be started, asked without waiting long.
    static bool serviceAnswers();

private:
    QString _serviceName;
    std::chrono::milliseconds _bound;
};

} // namespace orvo::backend
