#include "app/vpn/preferences_exception.h"

#include <QSettings>

namespace orvo::vpn {

PreferencesException::PreferencesException(QString message)
    : message(std::move(message)), text(toString().toStdString())
{
}

QString PreferencesException::toString() const
{
    return QStringLiteral("PreferencesException(%1)").arg(message);
}

void PreferencesException::syncOrThrow(QSettings &settings, const QString &key)
{
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw PreferencesException(QStringLiteral("cannot access %1 for \"%2\"").arg(settings.fileName(), key));
    case QSettings::FormatError:
        throw PreferencesException(QStringLiteral("%1 is malformed (reading \"%2\")").arg(settings.fileName(), key));
    }
    throw PreferencesException(QStringLiteral("unknown failure of %1").arg(settings.fileName()));
}

} // namespace orvo::vpn
