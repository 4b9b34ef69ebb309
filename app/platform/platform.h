#pragma once
// The platform services screens and start-up use: URL launcher, share, file and folder pickers,
// deep links, haptic cues, version information and known folders. One instance per process,
// installed before the backend starts; tests install a recording double.

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvo::platform {

enum class HapticKind { lightImpact, mediumImpact, heavyImpact, selectionClick };

enum class KnownFolder { home, downloads, documents, appSupport, temporary };

struct VersionInfo
{
    QString appName;
    QString version;     // "1.1.0"
    QString buildNumber; // text, as the platform reports it: "26"
};

class Platform : public QObject
{
    Q_OBJECT
public:
    ~Platform() override;

    // The installed services; start-up installs the desktop ones before anything uses them.
    static Platform &instance();
    static bool isInstalled();
    // Installs `platform` (not owned); nullptr removes it.
    static void install(Platform *platform);
    // Names the application for the preferences store and the per-user data folders, which
    // cannot be read or written without an organisation name. A name set already is kept.
    static void identifyApplication();

    // Opens a web page or a mail link outside the app; false when nothing could open it.
    virtual QCoro::Task<bool> launchUrl(const QUrl &url) = 0;
    // Offers `text` to the user's other apps (on the desktop: the clipboard).
    virtual QCoro::Task<bool> share(const QString &text, const QString &subject) = 0;
    // A file chosen by the user, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFile(const QString &title, const QStringList &nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder(const QString &title) = 0;

    // The link the application was started with, if any.
    virtual std::optional<QUrl> initialLink() const = 0;

    virtual void haptic(HapticKind kind) = 0;
    virtual VersionInfo versionInfo() const = 0;
    // The folder's path, or empty when the platform has none.
    virtual QString knownFolder(KnownFolder folder) const = 0;

signals:
    // A link that reached the running application.
    void linkReceived(const QUrl &link);
};

} // namespace orvo::platform
