/*
 * Hosts the signed-in dashboard: one ConnectionController plus a stacked widget whose current page
 * is the update gate, the wide layout or the narrow layout. The page depends on the controller's
 * update status and the current width. Each page is created lazily in _chooseLayout, added to the
 * stack and kept there. _chooseLayout runs on every show, resize and controller change. Tab and
 * rail choices are stored here, forwarded to whichever layout exists, and used to trigger
 * controller loads. Pages opened from here go through _push, which allows one navigator push at a
 * time and checks a QPointer after awaiting before touching members.
 */
#include "app/dashboard/home_screen.h"

#include "app/backend/brain.h"
#include "app/dashboard/dashboard_pages.h"
#include "app/dashboard/home_narrow_layout.h"
#include "app/dashboard/home_wide_layout.h"
#include "app/platform/platform.h"
#include "app/ui/orvo_button.h"
#include "app/ui/orvo_navigator.h"
#include "app/ui/orvo_notice.h"
#include "app/update/orvo_update_gate.h"
#include "app/vpn/locations_screen.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvo::dashboard {

using platform::HapticKind;
using vpn::TunnelStage;
using namespace Qt::StringLiterals;

namespace {

// Calls the platform only when one is installed; otherwise the selection gives no feedback and
// does nothing else.
void haptic(HapticKind kind)
{
    if (platform::Platform::isInstalled()) platform::Platform::instance().haptic(kind);
}

} // namespace

// Delegates to the second constructor with the application's services.
HomeScreen::HomeScreen(QWidget *parent) : HomeScreen(HomeServices::application(), parent) {}

HomeScreen::HomeScreen(HomeServices services, QWidget *parent)
    : QWidget(parent), _controller(new ConnectionController(services, this)), stack(new QStackedWidget(this))
{
    setObjectName(u"HomeScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    // A controller change can switch the update status, so the page is chosen again and the gate's
    // disconnect button is brought up to date.
    connect(_controller, &ConnectionController::changed, this, [this] {
        _chooseLayout();
        _refreshGate();
    });
    connect(_controller, &ConnectionController::notice, this, &HomeScreen::_showNotice);
}

HomeScreen::~HomeScreen() = default;

// Returns none before the first show, because no page is added to the stack until _chooseLayout
// runs. Any page that is neither the gate nor the narrow layout counts as wide.
HomeScreen::Layout HomeScreen::shownLayout() const
{
    QWidget *current = stack->currentWidget();
    if (!current) return Layout::none;
    if (current == gatePage) return Layout::gate;
    if (current == narrow) return Layout::narrow;
    return Layout::wide;
}

// Picks a page first and then calls start(); both calls run again on every later show.
void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _chooseLayout();
    _controller->start();
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _chooseLayout();
}

// The gate beats width: while the update is mandatory the gate shows at any width. With width 1000
// and no mandatory update, 1000 >= 920 picks wide; with width 919 it picks narrow. Pages built
// earlier stay in the stack, so switching back reuses them with their state.
void HomeScreen::_chooseLayout()
{
    QWidget *wanted = nullptr;
    if (_controller->updateStatus().kind == update::UpdateKind::mandatory) {
        if (!gatePage) {
            // gatePage and gate are the same object; shownLayout compares gatePage against the
            // stack's current widget.
            gatePage = gate = new update::OrvoUpdateGate(_controller->updateStatus(), stack);
            gateDisconnect = new ui::OrvoButton(u"Disconnect"_s, ui::OrvoButton::Style::outlined, gate);
            gateDisconnect->setObjectName(u"gateDisconnectButton"_s);
            connect(gateDisconnect, &QAbstractButton::clicked, this, [this] { _controller->_disconnect(); });
            gate->addControl(gateDisconnect);
            stack->addWidget(gatePage);
            // Called right away because the button is created after the controller's latest change
            // and would otherwise keep its defaults until the next change.
            _refreshGate();
        }
        wanted = gatePage;
    } else if (_isWide(width())) {
        if (!wide) {
            wide = new HomeWideLayout(*this, stack);
            stack->addWidget(wide);
        }
        wanted = wide;
    } else {
        if (!narrow) {
            narrow = new HomeNarrowLayout(*this, stack);
            stack->addWidget(narrow);
        }
        wanted = narrow;
    }
    // Switches only when needed, so repeated resizes within one width range leave the current page
    // alone.
    if (stack->currentWidget() != wanted) stack->setCurrentWidget(wanted);
}

void HomeScreen::_refreshGate()
{
    // Does nothing until the gate has been built.
    if (!gateDisconnect) return;
    // The gate offers only the download, but a tunnel that is up must stay possible to take down.
    gateDisconnect->setVisible(_controller->stage() != TunnelStage::disconnected);
    gateDisconnect->setBusy(_controller->_isBusy());
}

void HomeScreen::_switchTab(int index)
{
    // Ignores a repeat of the current tab and any index outside 0 to 3. The haptic and the loads
    // happen only on a real change.
    if (index == _tabIndex || index < 0 || index > 3) return;
    haptic(HapticKind::selectionClick);
    _tabIndex = index;
    // _tabIndex is stored even when no narrow layout exists yet.
    if (narrow) narrow->showTab(index);
    // Tabs 0 and 1 reload the threat flag; tab 0 also runs _loadDwm.
    if (index == 0 || index == 1) _controller->_loadThreatEnabled();
    if (index == 0) _controller->_loadDwm();
}

void HomeScreen::_selectDest(OrvoRailDest dest)
{
    // Same pattern as _switchTab: a repeat does nothing, and a new destination gets the haptic,
    // the rail update and the loads.
    if (dest == _railDest) return;
    haptic(HapticKind::selectionClick);
    _railDest = dest;
    if (wide) wide->showDest(dest);
    // The products page shows the threat flag too, so it is fresh whenever a page shows it.
    if (dest == OrvoRailDest::vpn || dest == OrvoRailDest::threat || dest == OrvoRailDest::apps)
        _controller->_loadThreatEnabled();
    // _loadDwm runs only for the vpn and darkWeb destinations.
    if (dest == OrvoRailDest::vpn || dest == OrvoRailDest::darkWeb) _controller->_loadDwm();
}

// Maps a layer key to an action. vpn toggles the tunnel unless an operation is under way. threat
// and dwm go to narrow tabs 1 and 2. Any other key does nothing.
void HomeScreen::_activateLayer(const QString &key)
{
    if (key == u"vpn"_s) {
        if (!_controller->_isBusy()) _controller->_toggle();
    } else if (key == u"threat"_s) {
        _switchTab(1);
    } else if (key == u"dwm"_s) {
        _switchTab(2);
    }
}

void HomeScreen::_dismissBanner()
{
    // Only the wide layout refreshes here; its refresh removes the update banner once this flag is
    // set.
    _bannerDismissed = true;
    if (wide) wide->refresh();
}

// Takes ownership of page. If a push is already running or no navigator is found, the page is
// deleted and an empty QVariant is returned. The QPointer check skips the flag write if this
// screen was destroyed while the page was open.
QCoro::Task<QVariant> HomeScreen::_push(QWidget *page)
{
    ui::OrvoNavigator *navigator = ui::OrvoNavigator::of(this);
    if (pushing || !navigator) {
        delete page;
        co_return QVariant();
    }
    pushing = true;
    QPointer guard(this);
    const QVariant result = co_await navigator->push(page);
    if (guard) pushing = false;
    co_return result;
}

// Opens the picker at the selected country's code. Location switches only when the result converts
// to vpn::Country, so closing the picker without a choice changes nothing.
QCoro::Task<> HomeScreen::_openLocations()
{
    if (pushing) co_return;
    haptic(HapticKind::selectionClick);
    QPointer guard(this);
    const QVariant result = co_await _push(new vpn::LocationsScreen(_controller->selectedCountry().code));
    if (!guard || !result.canConvert<vpn::Country>()) co_return;
    co_await _controller->_switchLocation(result.value<vpn::Country>());
}

QCoro::Task<> HomeScreen::_openProfile()
{
    if (pushing) co_return;
    haptic(HapticKind::lightImpact);
    co_await _push(pages::profile(false));
}

QCoro::Task<> HomeScreen::_openSettings()
{
    if (pushing) co_return;
    haptic(HapticKind::lightImpact);
    co_await _push(pages::settings());
}

void HomeScreen::_showNotice(const QString &text, ConnectionController::NoticeAction action)
{
    // A notice has at most one action: sign in, reconnect or none. Each action button captures a
    // QPointer, so tapping it after its target is gone does nothing.
    if (action == ConnectionController::NoticeAction::signIn) {
        QPointer guard(this);
        ui::OrvoNotice::showWithAction(this, text, ui::OrvoNotice::Kind::failure, u"Sign in"_s, [guard] {
            if (guard) guard->_signInAgain();
        });
        return;
    }
    if (action == ConnectionController::NoticeAction::reconnect) {
        QPointer<ConnectionController> controller(_controller);
        ui::OrvoNotice::showWithAction(this, text, ui::OrvoNotice::Kind::failure, u"Reconnect"_s, [controller] {
            if (controller) controller->_toggle();
        });
        return;
    }
    ui::OrvoNotice::show(this, text, ui::OrvoNotice::Kind::failure);
}

// signingOut stops a second tap from starting a second sign-out. On failure a notice asks the user
// to retry. In both outcomes the flag is cleared if the screen still exists.
QCoro::Task<> HomeScreen::_signInAgain()
{
    if (signingOut) co_return;
    signingOut = true;
    QPointer guard(this);
    try {
        // The gate fades to the sign-in screen on the signed-out event.
        co_await backend::Brain::instance().signOut();
    } catch (const std::exception &) {
        if (guard) ui::OrvoNotice::show(this, u"Could not sign out. Try again."_s, ui::OrvoNotice::Kind::failure);
    }
    if (guard) signingOut = false;
}

} // namespace orvo::dashboard
