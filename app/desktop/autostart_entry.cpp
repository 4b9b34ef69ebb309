/*
 * Reads and writes the XDG autostart desktop entry that stands for the open-at-login setting. read
 * looks only at the [Desktop Entry] group and treats a missing Exec, Hidden=true or a disabled
 * GNOME key as off. write builds the text with contents and replaces the file atomically. When the
 * setting is off it deletes the file instead, and any failure leaves a message for error().
 */
#include "app/desktop/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvo::desktop {

namespace {

// read takes at most this many bytes, so an oversized file is never loaded whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// Key=value lines of the [Desktop Entry] group only.
QString entryValue(const QString &text, const QString &key)
{
    bool inMainGroup = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        // Lines with no '=' or an empty key are skipped. The first matching line wins, and a
        // missing key returns empty, the same as an empty value.
        if (equals <= 0 || line.left(equals).trimmed() != key) continue;
        return line.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

QString AutostartEntry::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and
    // ~/.config is used instead.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/orvo-vpn.desktop");
}

AutostartEntry::AutostartEntry(QString path) : filePath(std::move(path)) {}

QString AutostartEntry::quotedExecArgument(const QString &argument)
{
    // Inside quotes `"`, `` ` ``, `$` and `\` take a backslash; then the string rule of the
    // format doubles every backslash, and a literal % is written %%.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    // Example: a$b becomes a\$b after the first pass and a\\$b after the doubling, and 50% becomes
    // 50%%.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QString AutostartEntry::contents(const AutostartState &state, const QString &executable)
{
    QString exec = quotedExecArgument(executable);
    // The tray flag goes in as a separate unquoted word after the quoted path.
    if (state.startInTray) exec += u' ' + kTrayArgument;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvo VPN\n"
                          "Comment=Opens Orvo VPN when you log in\n"
                          "Exec=%1\n"
                          "Icon=orvo-vpn\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

AutostartState AutostartEntry::read() const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.read(kMaxEntryBytes));
    const QString exec = entryValue(text, QStringLiteral("Exec"));
    if (exec.isEmpty()) return {};
    // The desktop's own session settings turn an entry off with either key.
    if (entryValue(text, QStringLiteral("Hidden")) == QStringLiteral("true")) return {};
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false")) return {};
    // Any entry that gets this far counts as on. Start-in-tray is on when --tray appears as a
    // whole space-separated word.
    const QStringList words = exec.split(u' ', Qt::SkipEmptyParts);
    return {true, words.contains(kTrayArgument)};
}

bool AutostartEntry::write(const AutostartState &state, const QString &executable)
{
    lastError.clear();
    if (!state.openAtLogin) {
        // A file that is already absent counts as removed.
        if (!QFileInfo::exists(filePath) || QFile::remove(filePath)) return true;
        lastError = QStringLiteral("could not remove ") + filePath;
        return false;
    }
    if (executable.isEmpty() || !QDir::isAbsolutePath(executable)) {
        lastError = QStringLiteral("the program's own path is unknown");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        lastError = QStringLiteral("could not create ") + QFileInfo(filePath).absolutePath();
        return false;
    }
    QSaveFile file(filePath);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents(state, executable).toUtf8()) < 0 || !file.commit()) {
        lastError = QStringLiteral("could not write ") + filePath + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace orvo::desktop
