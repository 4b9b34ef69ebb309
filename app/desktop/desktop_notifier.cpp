/*
 * Shows a desktop notification. On Linux builds with D-Bus and a connected session bus it calls
 * the freedesktop notification service; otherwise it shows a balloon from the fallback tray icon.
 * The bus call is asynchronous, so delivered fires only once the route is known: the service, the
 * tray or none.
 */
#include "app/desktop/desktop_notifier.h"

#include <QSystemTrayIcon>
#include <QVariantMap>

#if defined(Q_OS_LINUX) && QT_CONFIG(dbus)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#define ORVO_FREEDESKTOP_NOTIFICATIONS 1
#endif

namespace orvo::desktop {

namespace {

constexpr int kTrayMessageMs = 8000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

void DesktopNotifier::notify(const QString &title, const QString &body, Urgency urgency)
{
#ifdef ORVO_FREEDESKTOP_NOTIFICATIONS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("orvo-vpn"));
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency)));
        // The arguments follow Notify's order: app name, id to replace, icon, summary, body,
        // actions, hints, and -1 for the server's default timeout. Passing lastId makes each
        // notification replace the one before.
        call << QStringLiteral("Orvo VPN") << lastId << QStringLiteral("orvo-vpn") << title << body << QStringList()
             << hints << -1;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, title, body, urgency](QDBusPendingCallWatcher *) {
                    // The watcher is released after this slot returns.
                    watcher->deleteLater();
                    const QDBusPendingReply<uint> reply = *watcher;
                    // A failed call falls back to the tray, so delivered still fires once.
                    if (reply.isError()) {
                        _showInTray(title, body, urgency);
                        return;
                    }
                    lastId = reply.value();
                    emit delivered(title, body, Route::notificationService);
                });
        return;
    }
#endif
    _showInTray(title, body, urgency);
}

void DesktopNotifier::_showInTray(const QString &title, const QString &body, Urgency urgency)
{
    // With no tray icon, or one that is not visible, nothing is shown, but delivered still reports
    // Route::none.
    if (!fallbackTray || !fallbackTray->isVisible()) {
        emit delivered(title, body, Route::none);
        return;
    }
    const auto icon = urgency == Urgency::critical ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information;
    fallbackTray->showMessage(title, body, icon, kTrayMessageMs);
    emit delivered(title, body, Route::trayMessage);
}

} // namespace orvo::desktop
