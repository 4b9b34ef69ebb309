#pragma once
// The desktop's platform services: the browser and mail client through the desktop, the
// clipboard as share sheet, the file dialogs (opened without a nested event loop), links from the
// command line, no haptics.

#include "app/platform/platform.h"

namespace orvo::platform {

class DesktopPlatform final : public Platform
{
    Q_OBJECT
public:
    // `arguments` are the entry arguments; the first that parses as a "raradad:" link is the
    // start link.
    explicit DesktopPlatform(const QStringList &arguments);

    QCoro::Task<bool> launchUrl(const QUrl &url) override;
    QCoro::Task<bool> share(const QString &text, const QString &subject) override;
    QCoro::Task<std::optional<QString>> pickFile(const QString &title, const QStringList &nameFilters) override;
    QCoro::Task<std::optional<QString>> pickFolder(const QString &title) override;
    std::optional<QUrl> initialLink() const override { return startLink; }
    void haptic(HapticKind) override {}
    VersionInfo versionInfo() const override;
    QString knownFolder(KnownFolder folder) const override;

    // Hands a link that arrived while running to the listeners.
    void deliverLink(const QUrl &link);

    // The start link among `arguments`: the first argument that is a well-formed link of our
    // scheme. Anything else (options, junk, other schemes) is ignored.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);

private:
    std::optional<QUrl> startLink;
};

} // namespace orvo::platform
