#include "app/vpn/preferences_file.h"

#include "app/vpn/preferences_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orvo::vpn {

namespace {

PreferencesException cannotRead(const QString &fileName, const QString &reason)
{
    return PreferencesException(QStringLiteral("cannot read the preferences file %1 (%2); make it readable or "
                                               "remove it to start from the defaults")
                                    .arg(fileName, reason));
}

PreferencesException cannotWrite(const QString &fileName, const QString &reason)
{
    return PreferencesException(
        QStringLiteral("cannot write the preferences file %1 (%2); the change holds until the application ends")
            .arg(fileName, reason));
}

} // namespace

bool PreferencesFile::isFile(const QSettings &settings)
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    // The native store there is the registry or a property list that QSettings reads itself.
    return settings.format() != QSettings::NativeFormat;
#else
    (void)settings;
    return true;
#endif
}

bool PreferencesFile::parses(const QByteArray &content)
{
    // A private copy under a name of its own gets a fresh parse: QSettings' shared copy of the real
    // file may have been parsed, and its failure reported, to someone else already.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/orvo-preferences-XXXXXX.ini"));
    if (!copy.open() || copy.write(content) != content.size() || !copy.flush()) return true;
    const QSettings parsed(copy.fileName(), QSettings::IniFormat);
    return parsed.status() != QSettings::FormatError;
}

void PreferencesFile::setAside(const QString &fileName)
{
    const QString aside = corruptName(fileName);
    QFile::remove(aside);
    if (!QFile::rename(fileName, aside))
        throw PreferencesException(QStringLiteral("the preferences file %1 is malformed and could not be moved to %2; "
                                                  "remove it to start from the defaults")
                                       .arg(fileName, aside));
    qWarning("Orvo VPN: the preferences file %s was malformed; it was kept as %s and the defaults are used",
             qUtf8Printable(fileName), qUtf8Printable(aside));
}

void PreferencesFile::prepareRead()
{
    const QSettings settings;
    if (!isFile(settings)) return;
    const QString fileName = settings.fileName();
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink()) return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw cannotRead(fileName, file.errorString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) throw cannotRead(fileName, file.errorString());
    file.close();
    if (!parses(content)) setAside(fileName);
}

void PreferencesFile::read(QSettings &settings)
{
    settings.sync();
    // Readability was checked on the file itself; an access error here is a write queued by another
    // writer, reported to it.
    if (settings.status() == QSettings::FormatError)
        throw PreferencesException(QStringLiteral("the preferences file %1 is malformed").arg(settings.fileName()));
}

void PreferencesFile::checkWritable(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) throw cannotWrite(fileName, QStringLiteral("its folder cannot be created"));
    if (info.exists()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadWrite)) throw cannotWrite(fileName, file.errorString());
    }
    // The store replaces the file through a new file beside it, so the folder must take one.
    QTemporaryFile probe(folder + QStringLiteral("/.orvo-write-XXXXXX"));
    if (!probe.open()) throw cannotWrite(fileName, QStringLiteral("its folder is read-only"));
}

void PreferencesFile::write(const QString &key, const QVariant &value)
{
    prepareRead();
    QSettings settings;
    if (isFile(settings)) checkWritable(settings.fileName());
    settings.setValue(key, value);
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw cannotWrite(settings.fileName(), QStringLiteral("writing \"%1\" failed").arg(key));
    case QSettings::FormatError:
        throw PreferencesException(QStringLiteral("the preferences file %1 is malformed").arg(settings.fileName()));
    }
}

} // namespace orvo::vpn
