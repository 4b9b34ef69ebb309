// The published index (latest.json) and the digests the filter is asked about: the index's stamp
// and filter address are read leniently from any text, a digest is exactly 64 hex digits.
#include "fuzz_check.h"

#include "app/backend/client/backend_client.h"
#include "app/threat/malware_db.h"

#include <QString>
#include <QUrl>

#include <cstdint>

using orvo::threat::MalwareDb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 stamp = MalwareDb::_intField(body);
    FUZZ_CHECK(stamp >= 0);
    const QString address = MalwareDb::_strField(body);
    FUZZ_CHECK(!address.contains(u'"'));
    if (!address.isEmpty()) {
        const QUrl url(address, QUrl::StrictMode);
        if (url.isValid()) orvo::backend::BackendClient::isAllowedUrl(url);
    }

    const auto digest = MalwareDb::_hexToBytes(body);
    if (digest) {
        FUZZ_CHECK(body.size() == 64);
        QString hex;
        for (const auto byte : *digest) hex += QString::asprintf("%02x", byte);
        FUZZ_CHECK(hex.compare(body, Qt::CaseInsensitive) == 0);
    }
    return 0;
}
