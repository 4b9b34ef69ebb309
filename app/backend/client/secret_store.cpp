#include "app/backend/client/secret_store.h"

#include "app/backend/client/file_secret_store.h"
#include "app/backend/client/keychain_secret_store.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>

Q_LOGGING_CATEGORY(lcSecrets, "orvo.backend.secrets")

namespace orvo::backend {

std::shared_ptr<SecretStore> SecretStore::createDefault(const QString &serviceName)
{
    if (KeychainSecretStore::serviceAnswers())
        return std::make_shared<KeychainSecretStore>(serviceName);
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/credentials");
    qCInfo(lcSecrets) << "no credential service answers; keeping secrets in an owner-only folder";
    return std::make_shared<FileSecretStore>(folder);
}

} // namespace orvo::backend
