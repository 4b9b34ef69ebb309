#pragma once
// The application's own local preferences (auto-connect, kill switch), in memory and in the
// preferences store.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace orvo::vpn {

class SettingsStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kAutoConnectKey = "setting_auto_connect";
    static constexpr const char *kKillSwitchKey = "setting_kill_switch";

    // The one store the application uses. Tests construct their own to model a fresh process.
    static SettingsStore &instance();
    SettingsStore() = default;

    // Reads the store once; later calls keep the in-memory value. Throws PreferencesException.
    QCoro::Task<> load();
    // The new value holds in memory at once, even when writing it fails (PreferencesException).
    QCoro::Task<> setAutoConnect(bool value);
    // Off unless the user turned it on; takes effect at the next connect.
    QCoro::Task<> setKillSwitch(bool value);

    bool autoConnect() const { return _autoConnect; }
    bool killSwitch() const { return _killSwitch; }
    bool loaded() const { return _loaded; }

signals:
    // The user's choice, as soon as it is made: a tunnel held by the kill switch is released when it
    // turns off, without waiting for the next connect.
    void killSwitchChanged(bool on);

private:
    bool _autoConnect = false;
    bool _killSwitch = false;
    bool _loaded = false;
};

} // namespace orvo::vpn
