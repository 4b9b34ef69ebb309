#pragma once
// Reads the web site's version manifest and compares it with our own build number. The
// application never updates itself: every prompt ends by opening a download page.

#include "app/update/update_status.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>

namespace orvo::backend {
class BackendClient;
}

namespace orvo::update {

class UpdateService
{
public:
    static constexpr std::chrono::milliseconds kTimeout{6000};
    static constexpr qint64 kMaxManifestBytes = 64 * 1024;

    // The service the application uses, over Brain's client (valid once Brain is initialised).
    static UpdateService &instance();
    // Tests hand in a client of their own; null means Brain's.
    explicit UpdateService(orvo::backend::BackendClient *client = nullptr);

    // Never fails: any failure on the way answers the no-update status.
    QCoro::Task<UpdateStatus> check();

    // The verdict for one manifest body and build number; exposed for the check and its tests.
    static UpdateStatus evaluate(const QByteArray &manifest, qint64 ownBuild, const QString &platform,
                                 const QString &defaultUrl);

    // Opens the download page in the browser; false (and nothing opened) unless it is a well-formed
    // https address, or loopback http in development builds.
    static QCoro::Task<bool> _openDownload(QString url);
    static bool isOpenableDownload(const QUrl &url, bool developmentBuild);

private:
    orvo::backend::BackendClient &client() const;

    orvo::backend::BackendClient *_client = nullptr;
};

} // namespace orvo::update
