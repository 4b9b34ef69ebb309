// Links handed to the application from outside: any text, parsed as the gate parses it, goes to
// both of its readers. A scan link ("raradad://scan…") is taken, anything else ignored; the sign-in
// callback reader refuses token links and, with no sign-in pending, every code link.
#include "fuzz_check.h"

#include "app/backend/client/backend_client.h"
#include "app/backend/client/file_secret_store.h"
#include "app/threat/shared_scan.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>

using orvo::threat::SharedScan;

namespace {

orvo::backend::BackendClient *client = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir home;
    orvo::backend::BackendClient::Config config;
    config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    config.websiteUrl = config.baseUrl;
    config.settingsFile = home.filePath(QStringLiteral("settings.ini"));
    config.secrets = std::make_shared<orvo::backend::FileSecretStore>(home.filePath(QStringLiteral("secrets")));
    client = new orvo::backend::BackendClient(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QUrl::ParsingMode mode : {QUrl::TolerantMode, QUrl::StrictMode}) {
        const QUrl uri(text, mode);
        const bool scan = SharedScan::isScanLink(uri);
        if (scan) FUZZ_CHECK(uri.scheme() == QLatin1String("raradad") && uri.host() == QLatin1String("scan"));
        FUZZ_CHECK(SharedScan::handleLink(uri) == scan);
        auto signIn = client->handleLink(uri);
        QCoreApplication::processEvents();
        FUZZ_CHECK(signIn.isReady());
    }
    QCoreApplication::processEvents();
    return 0;
}
