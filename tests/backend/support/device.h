#pragma once
// One installation of the application for tests: its own preferences file and owner-only credential
// folder, so no test touches the developer's real settings or keychain. Two clients built from one
// Device share a store like two processes of the app, or one process restarted.

#include "app/backend/client/backend_client.h"
#include "app/backend/client/file_secret_store.h"
#include "support/dev_backend.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <memory>

namespace backend_test {

struct Device {
    QTemporaryDir dir;
    std::shared_ptr<orvo::backend::FileSecretStore> secrets =
        std::make_shared<orvo::backend::FileSecretStore>(dir.filePath(QStringLiteral("credentials")));

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }

    orvo::backend::BackendClient::Config config(const DevBackend &backend) const
    {
        orvo::backend::BackendClient::Config config;
        config.baseUrl = backend.baseUrl();
        config.anonKey = backend.anonKey();
        config.websiteUrl = backend.baseUrl();
        config.secrets = secrets;
        config.settingsFile = settingsFile();
        config.requestTimeout = std::chrono::seconds(5);
        return config;
    }

    std::unique_ptr<orvo::backend::BackendClient> client(const DevBackend &backend) const
    {
        return std::make_unique<orvo::backend::BackendClient>(config(backend));
    }

    QString storedSetting(const QString &key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString();
    }
};

} // namespace backend_test
