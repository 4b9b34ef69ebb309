#pragma once
// The XDG autostart entry behind "Open at login": its presence is the setting, its arguments say
// whether the application starts in the tray.

#include <QString>

namespace orvo::desktop {

struct AutostartState
{
    bool openAtLogin = false;
    bool startInTray = false;

    bool operator==(const AutostartState &) const = default;
};

class AutostartEntry
{
public:
    // The argument that starts the application hidden in the tray.
    static inline const QString kTrayArgument = QStringLiteral("--tray");

    // $XDG_CONFIG_HOME/autostart/orvo-vpn.desktop (~/.config without the variable).
    static QString defaultPath();

    explicit AutostartEntry(QString path = defaultPath());

    // What the file on disk says; a missing, unreadable or disabled entry reads as off.
    AutostartState read() const;
    // Writes the entry atomically for `executable`, or removes it when openAtLogin is off. False,
    // with `error()`, when the file could not be written or removed.
    bool write(const AutostartState &state, const QString &executable);
    QString error() const { return lastError; }
    QString path() const { return filePath; }

    // The entry's text for `executable`.
    static QString contents(const AutostartState &state, const QString &executable);
    // `argument` as one quoted argument of a desktop entry's Exec key.
    static QString quotedExecArgument(const QString &argument);

private:
    QString filePath;
    QString lastError;
};

} // namespace orvo::desktop
