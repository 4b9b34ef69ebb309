#pragma once
// The tray icon and its menu: the tunnel's state in the icon, connect or disconnect, the location
// and the connection time, open and quit. It only shows state and reports choices; whoever owns
// it acts on them.

#include "app/desktop/tray_state.h"

#include <QIcon>
#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orvo::desktop {

class OrvoTray : public QObject
{
    Q_OBJECT
public:
    static inline const QString kOpen = QStringLiteral("Open Orvo VPN");
    static inline const QString kQuit = QStringLiteral("Quit Orvo VPN");
    static inline const QString kDisconnect = QStringLiteral("Disconnect");
    static inline const QString kSignInToConnect = QStringLiteral("Sign in to connect");

    explicit OrvoTray(QObject *parent = nullptr);
    ~OrvoTray() override;

    // Shows the icon when the desktop has a tray; false when it has none.
    bool show();
    bool available() const;

    void setState(const TrayState &state);
    const TrayState &state() const { return current; }

    QSystemTrayIcon *icon() const { return trayIcon; }
    QMenu *menu() const { return trayMenu; }
    QAction *statusAction() const { return status; }
    QAction *timeAction() const { return time; }
    QAction *toggleAction() const { return toggle; }
    QAction *openAction() const { return open; }
    QAction *quitAction() const { return quit; }

    // The icon for a stage: the badge with a green, amber or grey dot.
    static QIcon iconFor(vpn::TunnelStage stage);
    static QString statusText(const TrayState &state);
    static QString toggleText(const TrayState &state);

signals:
    void connectRequested();
    void disconnectRequested();
    void openRequested();
    void quitRequested();

private:
    void _apply();

    TrayState current;
    QMenu *trayMenu;
    QSystemTrayIcon *trayIcon;
    QAction *status;
    QAction *time;
    QAction *toggle;
    QAction *open;
    QAction *quit;
};

} // namespace orvo::desktop
