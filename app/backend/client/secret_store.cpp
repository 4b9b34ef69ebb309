/*
 * Picks the credential store once per preferences. A stored choice of keychain or file is used as
 * it is, and anything else triggers a probe of the credential service whose result is saved and
 * synced at once. The keychain store takes the service name; the file store lives in a credentials
 * folder under the application data location.
 */
#include "app/backend/client/secret_store.h"

#include "app/backend/client/file_secret_store.h"
#include "app/backend/client/keychain_secret_store.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

Q_LOGGING_CATEGORY(lcSecrets, "orvo.backend.secrets")

namespace orvo::backend {

namespace {
const QString kChoiceKey = QStringLiteral("credential-store");
const QString kKeychain = QStringLiteral("keychain");
const QString kFile = QStringLiteral("file");
} // namespace

std::shared_ptr<SecretStore> SecretStore::createDefault(const QString &serviceName, QSettings &preferences)
{
    QString choice = preferences.value(kChoiceKey).toString();
    // Any value other than the two known names counts as undecided and is replaced.
    if (choice != kKeychain && choice != kFile) {
        choice = KeychainSecretStore::serviceAnswers() ? kKeychain : kFile;
        preferences.setValue(kChoiceKey, choice);
        preferences.sync();
        qCInfo(lcSecrets) << "credentials go to the" << choice << "store from now on";
    }
    if (choice == kKeychain)
        return std::make_shared<KeychainSecretStore>(serviceName);
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/credentials");
    return std::make_shared<FileSecretStore>(folder);
}

std::shared_ptr<SecretStore> SecretStore::createDefault(const QString &serviceName)
{
    QSettings preferences;
    return createDefault(serviceName, preferences);
}

} // namespace orvo::backend
