/*
 * Implements the test platform: the constructor installs the object as the global Platform, each
 * call records its request in a public list, and answers come from fields a test sets beforehand.
 * The destructor uninstalls it only while it is still the installed instance, so a platform
 * installed after it stays in place.
 */
#include "platform/support/recording_platform.h"

#include <QDir>
#include <QStandardPaths>

namespace orvo::platform {

RecordingPlatform::RecordingPlatform()
{
    Platform::install(this);
}

RecordingPlatform::~RecordingPlatform()
{
    if (Platform::isInstalled() && &Platform::instance() == this) Platform::install(nullptr);
}

QCoro::Task<bool> RecordingPlatform::launchUrl(const QUrl &url)
{
    launched.append(url);
    // The result follows launchSucceeds, so a test can script a failed launch.
    co_return launchSucceeds;
}

QCoro::Task<bool> RecordingPlatform::share(const QString &text, const QString &)
{
    shared.append(text);
    co_return true;
}

QCoro::Task<std::optional<QString>> RecordingPlatform::pickFile(const QString &, const QStringList &)
{
    // Copies: the task's promise moves from any lvalue handed to co_return, so a second pick would be empty.
    std::optional<QString> picked = pickedFile;
    co_return picked;
}

QCoro::Task<std::optional<QString>> RecordingPlatform::pickFolder(const QString &)
{
    std::optional<QString> picked = pickedFolder;
    co_return picked;
}

QString RecordingPlatform::knownFolder(KnownFolder folder) const
{
    // With no folderRoot the real system locations are returned.
    if (folderRoot.isEmpty()) {
        switch (folder) {
        case KnownFolder::home: return QDir::homePath();
        case KnownFolder::downloads: return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        case KnownFolder::documents: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        case KnownFolder::appSupport: return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        case KnownFolder::temporary: return QDir::tempPath();
        }
        return {};
    }
    // The array is indexed by the enum's value, so the names must stay in the enum's order.
    static const char *const names[] = {"home", "Downloads", "Documents", "support", "tmp"};
    return QDir(folderRoot).filePath(QString::fromLatin1(names[int(folder)]));
}

} // namespace orvo::platform
