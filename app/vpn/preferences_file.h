#pragma once
// The file behind the preferences store, checked directly. QSettings parses a file once per process
// and shares that copy: a parse failure reaches only the first reader, and a refused write stays
// queued in the shared copy, so every later sync of any reader fails again. The stores therefore ask
// the file itself before they read or write, and queue a write only when the file will take it.

#include <QSettings>
#include <QString>
#include <QVariant>

namespace orvo::vpn {

class PreferencesFile
{
public:
    // Throws PreferencesException when the file exists but cannot be read. A file the store cannot
    // parse is set aside as "<name>.corrupt" and the store starts from its defaults; the log says so
    // once. Start-up calls this before anything reads the store, so every reader sees the same file.
    static void prepareRead();

    // Brings `settings` up to date with the file, after prepareRead. A failure that belongs to a
    // write queued by another writer is that writer's; a read is not failed by it.
    static void read(QSettings &settings);

    // Stores one value, or throws PreferencesException for this write alone: a file or folder that
    // refuses writing is found before anything is queued.
    static void write(const QString &key, const QVariant &value);

    static QString corruptName(const QString &fileName) { return fileName + QStringLiteral(".corrupt"); }

private:
    static bool isFile(const QSettings &settings);
    static bool parses(const QByteArray &content);
    static void setAside(const QString &fileName);
    static void checkWritable(const QString &fileName);
};

} // namespace orvo::vpn
