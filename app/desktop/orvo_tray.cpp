/*
 * Keeps the tray icon and its context menu in step with a TrayState and turns menu clicks into
 * request signals for the owner to act on. setState stores the state and calls _apply, which
 * rewrites every label, visibility and enabled flag from it. The icon is rendered separately, and
 * only when the stage changes. The menu holds two disabled information rows, the toggle, open and
 * quit. Its actions are children of the menu, which has no parent and is deleted by the
 * destructor.
 */
#include "app/desktop/orvo_tray.h"

#include "app/ui/orvo_assets.h"
#include "app/ui/orvo_theme.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace orvo::desktop {

using vpn::TunnelStage;

namespace {

// Draws the badge at size×size with a coloured dot in its lower-right corner: good for connected,
// muted for disconnected, and warning for both connecting and disconnecting.
QPixmap stageIconPixmap(TunnelStage stage, int size)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPixmap badge = ui::roundedAsset(QStringLiteral("brand/orvo_badge.png"), size, size * 0.22);
    // Off, the badge steps back, so the three states read apart even without colour.
    if (stage == TunnelStage::disconnected) painter.setOpacity(0.55);
    painter.drawPixmap(0, 0, badge);
    painter.setOpacity(1);
    const QColor dot = stage == TunnelStage::connected      ? theme.good
                       : stage == TunnelStage::disconnected ? theme.muted
                                                            : theme.warning;
    // At size 32 the dot has radius 6.4 and centre (24.6, 24.6), one pixel in from the corner. A
    // 1.92-wide pen in the page colour rings it and sets it off from the badge.
    const qreal radius = size * 0.2;
    const QPointF centre(size - radius - 1, size - radius - 1);
    painter.setPen(QPen(theme.pageBackground, size * 0.06));
    painter.setBrush(dot);
    painter.drawEllipse(centre, radius, radius);
    return pixmap;
}

} // namespace

OrvoTray::OrvoTray(QObject *parent)
    : QObject(parent), trayMenu(new QMenu), trayIcon(new QSystemTrayIcon(this)), status(new QAction(trayMenu)),
      time(new QAction(trayMenu)), toggle(new QAction(trayMenu)), open(new QAction(kOpen, trayMenu)),
      quit(new QAction(kQuit, trayMenu))
{
    trayMenu->setObjectName(QStringLiteral("trayMenu"));
    status->setEnabled(false);
    time->setEnabled(false);
    trayMenu->addAction(status);
    trayMenu->addAction(time);
    trayMenu->addSeparator();
    trayMenu->addAction(toggle);
    trayMenu->addSeparator();
    trayMenu->addAction(open);
    trayMenu->addAction(quit);
    trayIcon->setContextMenu(trayMenu);

    // _apply disables the toggle whenever it cannot act, so a trigger while not connected can only
    // mean connect.
    connect(toggle, &QAction::triggered, this, [this] {
        if (current.stage == TunnelStage::connected)
            emit disconnectRequested();
        else
            emit connectRequested();
    });
    connect(open, &QAction::triggered, this, &OrvoTray::openRequested);
    connect(quit, &QAction::triggered, this, &OrvoTray::quitRequested);
    // A single or double click opens the window; the context click shows the menu instead.
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) emit openRequested();
    });
    // current still holds the default state here, so this call also sets the first icon through
    // the null-icon branch of _apply.
    _apply();
}

OrvoTray::~OrvoTray()
{
    trayIcon->hide();
    delete trayMenu;
}

bool OrvoTray::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool OrvoTray::show()
{
    if (!available()) return false;
    trayIcon->show();
    return true;
}

void OrvoTray::setState(const TrayState &state)
{
    // Equal states change nothing. Otherwise the icon, which costs six renders, is rebuilt only
    // when the stage moved.
    if (state == current) return;
    const bool iconChanged = state.stage != current.stage;
    current = state;
    _apply();
    if (iconChanged) {
        trayIcon->setIcon(iconFor(current.stage));
        status->setIcon(trayIcon->icon());
    }
}

QIcon OrvoTray::iconFor(TunnelStage stage)
{
    QIcon icon;
    // Several sizes let each tray pick the pixmap nearest its own size instead of scaling a single
    // one.
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(stageIconPixmap(stage, size));
    return icon;
}

QString OrvoTray::statusText(const TrayState &state)
{
    const QString where = state.locationName.isEmpty() ? QString() : QStringLiteral(" to ") + state.locationName;
    switch (state.stage) {
    case TunnelStage::connected:
        return QStringLiteral("Connected") + where;
    case TunnelStage::connecting:
        return QStringLiteral("Connecting") + where + QStringLiteral("…");
    case TunnelStage::disconnecting:
        return QStringLiteral("Disconnecting…");
    case TunnelStage::disconnected:
        break;
    }
    // A disconnected stage while busy reads as connecting, e.g. "Connecting to Frankfurt…" for
    // location "Frankfurt". The disconnecting text never names the location.
    return state.busy ? QStringLiteral("Connecting") + where + QStringLiteral("…") : QStringLiteral("Not connected");
}

QString OrvoTray::toggleText(const TrayState &state)
{
    // Connected is checked before sign-in, so a signed-out user still sees Disconnect.
    if (state.stage == TunnelStage::connected) return kDisconnect;
    if (!state.signedIn) return kSignInToConnect;
    if (state.locationName.isEmpty()) return QStringLiteral("Connect");
    return QStringLiteral("Connect to ") + state.locationName;
}

void OrvoTray::_apply()
{
    const QString text = statusText(current);
    status->setText(text);
    const bool connected = current.stage == TunnelStage::connected;
    // The time row is shown only while connected and with elapsed text; its text is set either
    // way.
    time->setVisible(connected && !current.elapsedText.isEmpty());
    time->setText(QStringLiteral("Connected for ") + current.elapsedText);
    toggle->setText(toggleText(current));
    // Disconnect stays possible while signed out: the tunnel is the machine's, not the session's.
    toggle->setEnabled(!current.busy &&
                       (connected || (current.signedIn && current.stage == TunnelStage::disconnected)));
    trayIcon->setToolTip(QStringLiteral("Orvo VPN · ") + text);
    if (trayIcon->icon().isNull()) {
        trayIcon->setIcon(iconFor(current.stage));
        status->setIcon(trayIcon->icon());
    }
}

} // namespace orvo::desktop
