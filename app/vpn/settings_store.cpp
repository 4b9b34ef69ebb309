#include "app/vpn/settings_store.h"

#include "app/vpn/preferences_exception.h"

#include <QSettings>

namespace orvo::vpn {

namespace {

// A value that is neither a boolean nor its text form (a hand-edited file, say) reads as the default.
bool readBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) return value.toString() == QLatin1String("true");
    return false;
}

} // namespace

SettingsStore &SettingsStore::instance()
{
    static SettingsStore store;
    return store;
}

QCoro::Task<> SettingsStore::load()
{
    if (_loaded) co_return;
    const QString key = QString::fromLatin1(kAutoConnectKey);
    QSettings settings;
    PreferencesException::syncOrThrow(settings, key);
    _autoConnect = readBool(settings.value(key));
    _loaded = true;
}

QCoro::Task<> SettingsStore::setAutoConnect(bool value)
{
    _autoConnect = value;
    const QString key = QString::fromLatin1(kAutoConnectKey);
    QSettings settings;
    settings.setValue(key, value);
    PreferencesException::syncOrThrow(settings, key);
    co_return;
}

} // namespace orvo::vpn
