#pragma once
// The application on the desktop: the tray icon follows the tunnel and drives the home screen's
// connect and disconnect; closing the window while connected keeps the app in the tray; quitting
// while connected asks first; notifications tell what happened while the user looked elsewhere;
// a later launch hands its link to this window.

#include "app/desktop/desktop_notifier.h"
#include "app/desktop/orvo_tray.h"
#include "app/vpn/tunnel_stage.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvo::vpn {
class VpnService;
}
namespace orvo::dashboard {
class ConnectionController;
}
namespace orvo::desktop {
class SingleInstance;
}
namespace orvo::threat {
class DeviceScanService;
}

namespace orvo::shell {

struct DesktopServices
{
    vpn::VpnService *vpn = nullptr;
    // The shown home screen's controller, or null while signed out.
    std::function<dashboard::ConnectionController *()> controller;
    std::function<void()> quitApplication;
    // The device scans whose malware finds are told to a user who looked away; none when null.
    threat::DeviceScanService *deviceScans = nullptr;
    // Unset: whatever the desktop says (offscreen and bare X servers have no tray).
    std::optional<bool> trayAvailable;
    bool startInTray = false;

    // The application's own, for the window that holds `appRoot`.
    static DesktopServices application(QWidget *appRoot, bool startInTray);
};

class DesktopIntegration : public QObject
{
    Q_OBJECT
public:
    static inline const QString kStillRunningTitle = QStringLiteral("Orvo VPN is still running");
    static inline const QString kStillRunningBody =
        QStringLiteral("You're still connected. Open Orvo VPN or quit it from its icon in the tray.");
    static inline const QString kQuitTitle = QStringLiteral("Quit Orvo VPN?");
    static inline const QString kQuitMessage =
        QStringLiteral("You're connected. The VPN stays on after Orvo VPN quits unless you disconnect it now.");
    static inline const QString kQuitCancel = QStringLiteral("Cancel");
    static inline const QString kQuitStayConnected = QStringLiteral("Keep VPN on");
    static inline const QString kQuitDisconnect = QStringLiteral("Disconnect");
    static inline const QString kDroppedTitle = QStringLiteral("VPN disconnected");
    static inline const QString kDroppedBody =
        QStringLiteral("The connection dropped unexpectedly. Your traffic is no longer protected.");
    static inline const QString kReconnectedTitle = QStringLiteral("VPN reconnected");
    static inline const QString kReconnectedBody = QStringLiteral("You're protected again.");
    static inline const QString kConnectFailedTitle = QStringLiteral("Could not connect");
    static inline const QString kMalwareTitle = QStringLiteral("Malware found");
    static inline const char *kStillRunningShownKey = "desktop_tray_notice_shown";

    // `window` is the top-level window that shows the application.
    DesktopIntegration(QWidget *window, DesktopServices services, QObject *parent = nullptr);
    ~DesktopIntegration() override;

    // Serves the later launches that `instance` hears from (not owned; must outlive this).
    void listenTo(desktop::SingleInstance &instance);

    desktop::OrvoTray &tray() { return _tray; }
    desktop::DesktopNotifier &notifier() { return _notifier; }
    bool trayAvailable() const;

    // Brings the window up and to the front.
    void showWindow();
    // Quits; while connected it first asks whether to disconnect.
    QCoro::Task<> _quit();
    // A later launch's message: the window comes up and a link goes to the link handlers.
    void _handOver(const QString &message);

    // Hooks for what the window does not announce itself: the tunnel came back by its own
    // reconnect, a device scan found malware.
    void tunnelReconnected();
    void malwareFound(int files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _refresh();
    void _bindController();
    void _handleStage(vpn::TunnelStage stage);
    QCoro::Task<> _connect();
    QCoro::Task<> _disconnect();
    // The window shows what happens itself only while the user looks at it.
    bool _userIsLooking() const;
    void _notifyUnseen(const QString &title, const QString &body,
                       desktop::DesktopNotifier::Urgency urgency = desktop::DesktopNotifier::Urgency::normal);
    void _showStillRunningOnce();
    vpn::TunnelStage _stage() const;

    QPointer<QWidget> window;
    DesktopServices services;
    desktop::OrvoTray _tray;
    desktop::DesktopNotifier _notifier;
    QPointer<dashboard::ConnectionController> boundController;
    std::optional<vpn::TunnelStage> lastStage;
    bool droppedUnexpectedly = false;
    bool quitting = false;
    bool quitAsked = false;
    bool hideOnFirstShow = false;
};

} // namespace orvo::shell
