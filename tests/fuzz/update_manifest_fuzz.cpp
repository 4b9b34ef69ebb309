// The web site's version manifest: any body gives a verdict, never an exception, and a verdict
// that asks for an update names a download page; the page check takes any text.
#include "fuzz_check.h"

#include "app/update/update_service.h"

#include <QUrl>

#include <cstdint>

using orvo::update::UpdateKind;
using orvo::update::UpdateService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray manifest(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fallback = QStringLiteral("https://orvo.example/#download");
    for (const int ownBuild : {0, 26, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        for (const char *platform : {"linux", "windows"}) {
            const auto status = UpdateService::evaluate(manifest, ownBuild, QString::fromLatin1(platform), fallback);
            FUZZ_CHECK(!status.url.isEmpty());
            if (status.kind == UpdateKind::none) FUZZ_CHECK(status.url == fallback);
            const QUrl page(status.url.trimmed(), QUrl::StrictMode);
            UpdateService::isOpenableDownload(page, true);
            UpdateService::isOpenableDownload(page, false);
        }
    }
    const QUrl raw(QString::fromUtf8(manifest), QUrl::StrictMode);
    if (UpdateService::isOpenableDownload(raw, false)) FUZZ_CHECK(raw.scheme().toLower() == QLatin1String("https"));
    return 0;
}
