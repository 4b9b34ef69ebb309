/*
 * Provides the platform services through Qt desktop facilities: the desktop URL handler, the
 * clipboard, file dialogs awaited as coroutines and the standard locations. The start link is
 * parsed once from the arguments at construction. Links arriving later go out through the signal
 * emitted by deliverLink.
 */
#include "app/platform/desktop_platform.h"

#include "orvo/build_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

namespace orvo::platform {

DesktopPlatform::DesktopPlatform(const QStringList &arguments) : startLink(linkFromArguments(arguments)) {}

std::optional<QUrl> DesktopPlatform::linkFromArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // Links are short; anything huge is not one of ours.
        if (argument.size() > 8192) continue;
        const QUrl url(argument, QUrl::StrictMode);
        // The scheme must match case-insensitively. The first argument that passes wins, and later
        // ones are not looked at.
        if (url.isValid() && url.scheme().compare(QLatin1String("raradad"), Qt::CaseInsensitive) == 0) return url;
    }
    return std::nullopt;
}

void DesktopPlatform::deliverLink(const QUrl &link)
{
    emit linkReceived(link);
}

QCoro::Task<bool> DesktopPlatform::launchUrl(const QUrl &url)
{
    // Invalid or scheme-less URLs are refused here instead of being handed to the desktop.
    if (!url.isValid() || url.scheme().isEmpty()) co_return false;
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> DesktopPlatform::share(const QString &text, const QString &)
{
    // The subject is unused. The text replaces the clipboard contents, and true means only that a
    // clipboard existed.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
        co_return true;
    }
    co_return false;
}

namespace {

QCoro::Task<std::optional<QString>> runDialog(QFileDialog *dialog)
{
    QPointer guard(dialog);
    // open() shows the dialog without a nested event loop, and the coroutine resumes on finished.
    // The dialog deletes itself once closed, so the guard checks it still exists before its
    // selection is read.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int code = co_await qCoro(dialog, &QDialog::finished);
    // Cancelling or an empty selection yields no value.
    if (!guard || code != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return dialog->selectedFiles().first();
}

} // namespace

QCoro::Task<std::optional<QString>> DesktopPlatform::pickFile(const QString &title, const QStringList &nameFilters)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Filters are set only when given, so an empty list keeps the dialog's default.
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> DesktopPlatform::pickFolder(const QString &title)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    co_return co_await runDialog(dialog);
}

VersionInfo DesktopPlatform::versionInfo() const
{
    return {QStringLiteral("Orvo VPN"), QString::fromLatin1(build::kVersion), QString::number(build::kBuildNumber)};
}

QString DesktopPlatform::knownFolder(KnownFolder folder) const
{
    switch (folder) {
    case KnownFolder::home: return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    case KnownFolder::downloads: return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    case KnownFolder::documents: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case KnownFolder::appSupport: return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    case KnownFolder::temporary: return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    // Reached only for a value outside the enumeration, which gets an empty path.
    return {};
}

} // namespace orvo::platform
