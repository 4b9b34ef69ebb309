/*
 * Keeps auto-connect and the kill switch in memory and writes each change through PreferencesFile.
 * load reads both keys once per store object, and the setters change memory before writing, so a
 * failed write still leaves the new value in effect.
 */
#include "app/vpn/settings_store.h"

#include "app/vpn/preferences_file.h"

#include <QSettings>

namespace orvo::vpn {

namespace {

// A value that is neither a boolean nor its text form (a hand-edited file, say) reads as the default.
bool readBool(const QVariant &value)
{
    // A native store may hand back a real boolean.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The INI file keeps booleans as text, so after a reload they arrive as "true" or "false". Any
    // other text, "1" included, reads false.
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
    // _loaded is set only after both reads, so a load that threw is tried again on the next call.
    if (_loaded) co_return;
    PreferencesFile::prepareRead();
    QSettings settings;
    PreferencesFile::read(settings);
    _autoConnect = readBool(settings.value(QString::fromLatin1(kAutoConnectKey)));
    _killSwitch = readBool(settings.value(QString::fromLatin1(kKillSwitchKey)));
    _loaded = true;
}

QCoro::Task<> SettingsStore::setAutoConnect(bool value)
{
    _autoConnect = value;
    PreferencesFile::write(QString::fromLatin1(kAutoConnectKey), value);
    co_return;
}

QCoro::Task<> SettingsStore::setKillSwitch(bool value)
{
    // The signal goes out before the write, so listeners learn of the choice even when the write
    // throws.
    const bool changed = value != _killSwitch;
    _killSwitch = value;
    if (changed) emit killSwitchChanged(value);
    PreferencesFile::write(QString::fromLatin1(kKillSwitchKey), value);
    co_return;
}

} // namespace orvo::vpn
