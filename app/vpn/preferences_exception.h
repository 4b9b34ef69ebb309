#pragma once
// A failure of the key-value preferences store. QSettings only reports failures through status()
// after a sync, so every read and write of the stores goes through `syncOrThrow`.

#include <QString>

#include <exception>
#include <string>

class QSettings;

namespace orvo::vpn {

class PreferencesException : public std::exception
{
public:
    explicit PreferencesException(QString message);

    QString message;

    // "PreferencesException(<message>)"
    QString toString() const;
    const char *what() const noexcept override { return text.c_str(); }

    // Flushes pending writes and reloads; throws when the store could not be read or written.
    static void syncOrThrow(QSettings &settings, const QString &key);

private:
    std::string text;
};

} // namespace orvo::vpn
