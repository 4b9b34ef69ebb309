#pragma once
// Platform services for tests: records what the app asked of the platform (URLs launched,
// haptic cues, shares) and answers pickers and links with what the test scripted.

#include "app/platform/platform.h"

#include <QList>

namespace orvo::platform {

class RecordingPlatform final : public Platform
{
    Q_OBJECT
public:
    // Installs itself; the destructor removes it.
    RecordingPlatform();
    ~RecordingPlatform() override;

    QCoro::Task<bool> launchUrl(const QUrl &url) override;
    QCoro::Task<bool> share(const QString &text, const QString &subject) override;
    QCoro::Task<std::optional<QString>> pickFile(const QString &title, const QStringList &nameFilters) override;
    QCoro::Task<std::optional<QString>> pickFolder(const QString &title) override;
    std::optional<QUrl> initialLink() const override { return startLink; }
    void haptic(HapticKind kind) override { haptics.append(kind); }
    VersionInfo versionInfo() const override { return version; }
    QString knownFolder(KnownFolder folder) const override;

    // Sends a link as if it reached the running application.
    void receiveLink(const QUrl &link) { emit linkReceived(link); }

    // What the app did.
    QList<QUrl> launched;
    QList<HapticKind> haptics;
    QStringList shared;
    int initialLinkQueries = 0;

    // What the platform answers.
    std::optional<QUrl> startLink;
    bool launchSucceeds = true;
    std::optional<QString> pickedFile;
    std::optional<QString> pickedFolder;
    VersionInfo version{QStringLiteral("Orvo VPN"), QStringLiteral("1.1.0"), QStringLiteral("26")};
    QString folderRoot; // known folders live under it; empty: the system's
};

} // namespace orvo::platform
