#pragma once
// Desktop notifications: the freedesktop notification service over the session bus on Linux,
// the tray icon's own message where there is none (or on other systems).

#include <QObject>
#include <QPointer>
#include <QString>

#include <QSystemTrayIcon>

namespace orvo::desktop {

class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    enum class Urgency { low, normal, critical };
    enum class Route { notificationService, trayMessage, none };

    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    explicit DesktopNotifier(QObject *parent = nullptr);

    // Where notifications go when the notification service cannot take them; may stay unset.
    void setFallbackTray(QSystemTrayIcon *tray) { fallbackTray = tray; }

    // Returns at once; `delivered` tells where it went. Each notification replaces the previous
    // one, so a flapping tunnel leaves one bubble, not a stack.
    void notify(const QString &title, const QString &body, Urgency urgency = Urgency::normal);

signals:
    void delivered(const QString &title, const QString &body, orvo::desktop::DesktopNotifier::Route route);

private:
    void _showInTray(const QString &title, const QString &body, Urgency urgency);

    QPointer<QSystemTrayIcon> fallbackTray;
    uint lastId = 0;
};

} // namespace orvo::desktop
