/*
 * Ties the top-level window to the system tray, desktop notifications and the VPN service.
 * DesktopServices gathers the collaborators, with application() supplying the live ones. The
 * constructor fills in a missing VPN service or quit action, then wires tray requests, tunnel
 * stages, malware finds and authentication changes to handlers. _refresh rebinds to whichever home
 * screen controller is current before each tray update, so the tray reads the controller's stage
 * while signed in and the service's last reported stage otherwise. An event filter on the window
 * turns a close while connected into hiding in the tray, and _quit asks before quitting with the
 * tunnel up.
 */
#include "app/shell/desktop_integration.h"

#include "app/backend/brain.h"
#include "app/dashboard/connection_controller.h"
#include "app/dashboard/home_screen.h"
#include "app/desktop/single_instance.h"
#include "app/platform/desktop_platform.h"
#include "app/platform/platform.h"
#include "app/threat/device_scan_service.h"
#include "app/ui/orvo_dialog.h"
#include "app/vpn/preferences_file.h"
#include "app/vpn/vpn_service.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QSettings>
#include <QTimer>

namespace orvo::shell {

using desktop::DesktopNotifier;
using vpn::TunnelStage;

namespace {

// The values double as the dialog's action ids in _quit; an answer that carries no valid value is
// read as cancel.
enum class QuitChoice { cancel, stayConnected, disconnect };

} // namespace

// The controller lookup holds the root through a QPointer, so it answers null once the root is
// destroyed instead of touching a dead widget.
DesktopServices DesktopServices::application(QWidget *appRoot, bool startInTray)
{
    DesktopServices services;
    services.vpn = &vpn::VpnService::instance();
    services.controller = [root = QPointer<QWidget>(appRoot)]() -> dashboard::ConnectionController * {
        if (!root) return nullptr;
        // A home screen fading out after a sign-out is no longer the one to drive.
        for (auto *home : root->findChildren<dashboard::HomeScreen *>()) {
            // A visible home screen wins, and a lone hidden one is still taken, so a window hidden
            // in the tray keeps its controller; with two hidden ones (one fading out), none is
            // chosen this round.
            if (home->isVisible() || root->findChildren<dashboard::HomeScreen *>().size() == 1)
                return &home->controller();
        }
        return nullptr;
    };
    services.quitApplication = [] { QCoreApplication::quit(); };
    services.deviceScans = &threat::DeviceScanService::instance();
    services.startInTray = startInTray;
    return services;
}

DesktopIntegration::DesktopIntegration(QWidget *topLevel, DesktopServices desktopServices, QObject *parent)
    : QObject(parent), window(topLevel), services(std::move(desktopServices))
{
    // Callers may leave the VPN service or quit action unset; these defaults keep every later use
    // of services.vpn and quitApplication valid.
    if (!services.vpn) services.vpn = &vpn::VpnService::instance();
    if (!services.quitApplication) services.quitApplication = [] { QCoreApplication::quit(); };
    _notifier.setFallbackTray(_tray.icon());
    if (trayAvailable()) _tray.show();
    // Without a tray a hidden window could not be brought back.
    hideOnFirstShow = services.startInTray && trayAvailable();
    // The filter receives the window's Show and Close events; the destructor removes it again
    // while the window still exists.
    if (window) window->installEventFilter(this);

    connect(&_tray, &desktop::OrvoTray::connectRequested, this, [this] { _connect(); });
    connect(&_tray, &desktop::OrvoTray::disconnectRequested, this, [this] { _disconnect(); });
    connect(&_tray, &desktop::OrvoTray::openRequested, this, &DesktopIntegration::showWindow);
    connect(&_tray, &desktop::OrvoTray::quitRequested, this, [this] { _quit(); });
    // The menu is brought up to date just before it opens, so elapsed time and location are
    // current even if no change signal arrived.
    connect(_tray.menu(), &QMenu::aboutToShow, this, &DesktopIntegration::_refresh);
    connect(services.vpn, &vpn::VpnService::stages, this, &DesktopIntegration::_handleStage);
    if (services.deviceScans)
        connect(services.deviceScans, &threat::DeviceScanService::malwareFound, this, &DesktopIntegration::malwareFound);
    // The gate swaps its screens on the same event: look for the new one once it is there.
    backend::Brain::instance().authStateChanges(
        this, [this](const backend::AuthState &) { QTimer::singleShot(0, this, &DesktopIntegration::_refresh); });
    // Binds the current controller and fills the tray once, before any signal has arrived.
    _refresh();
}

DesktopIntegration::~DesktopIntegration()
{
    if (window) window->removeEventFilter(this);
}

void DesktopIntegration::listenTo(desktop::SingleInstance &instance)
{
    connect(&instance, &desktop::SingleInstance::messageReceived, this, &DesktopIntegration::_handOver);
}

bool DesktopIntegration::trayAvailable() const
{
    // An explicit value in services overrides the tray's own detection.
    return services.trayAvailable.value_or(_tray.available());
}

void DesktopIntegration::showWindow()
{
    if (!window) return;
    // A minimized window needs showNormal to come back; show alone would leave it minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void DesktopIntegration::_handOver(const QString &message)
{
    showWindow();
    // The message is parsed as a one-element argument list; only when it yields a link, and only
    // once a platform is installed, does it reach the link handlers such as AuthGate.
    const std::optional<QUrl> link = platform::DesktopPlatform::linkFromArguments({message});
    if (link && platform::Platform::isInstalled()) emit platform::Platform::instance().linkReceived(*link);
}

TunnelStage DesktopIntegration::_stage() const
{
    // While signed in, the controller's stage is used; otherwise the last stage the service
    // reported, or disconnected before any report.
    if (boundController) return boundController->stage();
    return lastStage.value_or(TunnelStage::disconnected);
}

void DesktopIntegration::_bindController()
{
    dashboard::ConnectionController *controller = services.controller ? services.controller() : nullptr;
    // Same controller, or still none: nothing to rewire, which keeps repeated refreshes from
    // stacking duplicate connections.
    if (controller == boundController) return;
    // Cuts every connection from the old controller to this object before the new one is bound.
    if (boundController) boundController->disconnect(this);
    boundController = controller;
    if (!controller) return;
    connect(controller, &dashboard::ConnectionController::changed, this, &DesktopIntegration::_refresh);
    connect(controller, &dashboard::ConnectionController::elapsedChanged, this, &DesktopIntegration::_refresh);
    // A reconnect after a wake or a network change is nothing the user did in the window.
    connect(controller, &dashboard::ConnectionController::reconnected, this, &DesktopIntegration::tunnelReconnected);
    connect(controller, &dashboard::ConnectionController::notice, this,
            [this](const QString &text, dashboard::ConnectionController::NoticeAction action) {
                // A dropped tunnel has its own notification, sent from the stage.
                if (action == dashboard::ConnectionController::NoticeAction::reconnect) return;
                // Other notices, such as a failed connect, reach the user only when the window is
                // not being looked at.
                _notifyUnseen(kConnectFailedTitle, text, DesktopNotifier::Urgency::critical);
            });
}

void DesktopIntegration::_refresh()
{
    _bindController();
    desktop::TrayState state;
    state.stage = _stage();
    // Being bound to a controller is what marks the tray as signed in.
    state.signedIn = boundController != nullptr;
    if (boundController) {
        state.busy = boundController->_isBusy();
        state.locationName = boundController->shownCountry().name;
        if (state.stage == TunnelStage::connected)
            state.elapsedText = dashboard::ConnectionController::_fmtElapsed(boundController->elapsed());
    } else {
        // Without a controller, busy comes from the stage alone: true only while connecting or
        // disconnecting.
        state.busy = state.stage == TunnelStage::connecting || state.stage == TunnelStage::disconnecting;
    }
    _tray.setState(state);
}

void DesktopIntegration::_handleStage(TunnelStage stage)
{
    // The previous stage detects transitions; the first report has none, so it can never count as
    // a drop.
    const std::optional<TunnelStage> previous = lastStage;
    lastStage = stage;
    // True while the service has a connect or disconnect of its own under way, that is, a change
    // someone requested.
    const bool asked = services.vpn->disconnectInFlight() || services.vpn->connectInFlight();
    // A requested disconnect clears a pending drop, so the next connect is not announced as a
    // reconnection.
    if (stage == TunnelStage::disconnecting && asked) droppedUnexpectedly = false;
    // Down from connected with no disconnect asked for; a killed service may pass through its
    // clean-up (disconnecting) on the way.
    if (previous == TunnelStage::connected &&
        (stage == TunnelStage::disconnected || stage == TunnelStage::disconnecting) && !asked && !quitting) {
        // Example: connected, then disconnecting with nothing in flight and no quit under way,
        // sets the flag and notifies; a later connected stage then announces the reconnect.
        droppedUnexpectedly = true;
        _notifyUnseen(kDroppedTitle, kDroppedBody, DesktopNotifier::Urgency::critical);
    }
    // Only a tunnel that dropped on its own is announced as reconnected when it comes back.
    if (stage == TunnelStage::connected && droppedUnexpectedly) tunnelReconnected();
    // The controller sees the same stage through its own subscription; read it after that.
    QTimer::singleShot(0, this, &DesktopIntegration::_refresh);
}

void DesktopIntegration::tunnelReconnected()
{
    // Also reached through the controller's reconnected signal; clearing the flag keeps the stage
    // path from announcing the same return a second time.
    droppedUnexpectedly = false;
    _notifyUnseen(kReconnectedTitle, kReconnectedBody);
}

void DesktopIntegration::malwareFound(int files)
{
    // Zero or negative counts send nothing; 1 takes the singular wording, and 3 gives "found 3
    // malicious files."
    if (files <= 0) return;
    _notifyUnseen(kMalwareTitle,
                  files == 1 ? QStringLiteral("The device scan found 1 malicious file.")
                             : QStringLiteral("The device scan found %1 malicious files.").arg(files),
                  DesktopNotifier::Urgency::critical);
}

bool DesktopIntegration::_userIsLooking() const
{
    // Window alive, visible, not minimized and active must all hold, so a window hidden in the
    // tray always gets notified.
    return window && window->isVisible() && !window->isMinimized() && window->isActiveWindow();
}

void DesktopIntegration::_notifyUnseen(const QString &title, const QString &body, DesktopNotifier::Urgency urgency)
{
    if (_userIsLooking()) return;
    _notifier.notify(title, body, urgency);
}

void DesktopIntegration::_showStillRunningOnce()
{
    // The flag is read through the preferences file and written right away, so the notice appears
    // once per store; any std::exception from reading or writing is swallowed and the notice is
    // still shown.
    try {
        QSettings settings;
        vpn::PreferencesFile::read(settings);
        if (settings.value(QString::fromLatin1(kStillRunningShownKey)).toBool()) return;
        vpn::PreferencesFile::write(QString::fromLatin1(kStillRunningShownKey), true);
    } catch (const std::exception &) {
        // A store that cannot remember it shows the notice again next time; no harm in that.
    }
    _notifier.notify(kStillRunningTitle, kStillRunningBody, DesktopNotifier::Urgency::low);
}

QCoro::Task<> DesktopIntegration::_connect()
{
    // Refreshing first binds the controller that is current now, since a tray click may come long
    // after the last refresh.
    _refresh();
    dashboard::ConnectionController *controller = boundController;
    if (!controller) {
        // Signed out: the sign-in screen is where a connect starts.
        showWindow();
        co_return;
    }
    // Busy or already connected: ignored, so _toggle can only start a connection from here.
    if (controller->_isBusy() || controller->_isConnected()) co_return;
    co_await controller->_toggle();
}

QCoro::Task<> DesktopIntegration::_disconnect()
{
    _refresh();
    // Only a connected tunnel is taken down; a request while connecting or disconnecting is
    // dropped.
    if (_stage() != TunnelStage::connected) co_return;
    if (dashboard::ConnectionController *controller = boundController) {
        if (controller->_isBusy()) co_return;
        co_await controller->_toggle();
        co_return;
    }
    // Signed out with the tunnel still up: it is the machine's tunnel, not the session's.
    QPointer guard(this);
    // The guard is checked after the await because this object may be destroyed before
    // settleAndDisconnect finishes.
    vpn::VpnService *vpn = services.vpn;
    const bool down = co_await vpn->settleAndDisconnect();
    if (!guard || down) co_return;
    // A false answer means the tunnel is still up; this notice goes out even when the user is
    // looking, unlike _notifyUnseen.
    _notifier.notify(QStringLiteral("Could not disconnect"),
                     QStringLiteral("The VPN is still on. Try again from Orvo VPN."),
                     DesktopNotifier::Urgency::critical);
}

QCoro::Task<> DesktopIntegration::_quit()
{
    // Once quitting has been decided, further quit requests do nothing.
    if (quitting || !window) co_return;
    // Not connected: quits at once without asking.
    if (_stage() != TunnelStage::connected) {
        quitting = true;
        services.quitApplication();
        co_return;
    }
    // Keeps a second quit request from opening another dialog while one is open; it is reset once
    // the dialog answers.
    if (quitAsked) co_return;
    quitAsked = true;
    // The dialog is parented to the window, so the window is brought up first.
    showWindow();
    QPointer guard(this);
    auto *dialog = new ui::OrvoDialog(window, kQuitTitle, kQuitMessage);
    dialog->setObjectName(QStringLiteral("quitDialog"));
    dialog->addAction(kQuitCancel, int(QuitChoice::cancel))->setObjectName(QStringLiteral("cancelButton"));
    dialog->addAction(kQuitStayConnected, int(QuitChoice::stayConnected), ui::OrvoButton::Style::outlined)
        ->setObjectName(QStringLiteral("stayConnectedButton"));
    ui::OrvoButton *disconnect =
        dialog->addAction(kQuitDisconnect, int(QuitChoice::disconnect), ui::OrvoButton::Style::filled);
    disconnect->setObjectName(QStringLiteral("disconnectButton"));
    dialog->setDefaultAction(disconnect);
    const QVariant answer = co_await dialog->openForResult();
    if (!guard) co_return;
    quitAsked = false;
    // A dialog closed with no valid answer counts as cancel.
    const auto choice = answer.isValid() ? QuitChoice(answer.toInt()) : QuitChoice::cancel;
    if (choice == QuitChoice::cancel) co_return;
    // Set before disconnecting, so the stage changes this causes are not notified as a drop and a
    // close is no longer intercepted.
    quitting = true;
    if (choice == QuitChoice::disconnect) {
        vpn::VpnService *vpn = services.vpn;
        co_await vpn->settleAndDisconnect();
        if (!guard) co_return;
    }
    services.quitApplication();
}

bool DesktopIntegration::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own events are handled here; everything else goes to the base filter.
    if (watched != window) return QObject::eventFilter(watched, event);
    // Only the first Show becomes a hide, and only when starting in the tray with a tray
    // available.
    if (event->type() == QEvent::Show && hideOnFirstShow) {
        hideOnFirstShow = false;
        // The host shows the window once the first frame is drawn; started for the tray, it goes
        // straight back.
        QTimer::singleShot(0, window, [w = window] {
            if (w) w->hide();
        });
    } else if (event->type() == QEvent::Close && !quitting && _stage() == TunnelStage::connected) {
        event->ignore();
        if (trayAvailable()) {
            window->hide();
            _showStillRunningOnce();
        } else {
            _quit();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvo::shell
