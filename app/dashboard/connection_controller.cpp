/*
 * Runs the home screen's state machine. start() subscribes to the tunnel service's stage and
 * details signals, to the kill-switch setting and to the optional network watcher, then fires off
 * the loads: threat setting, recents, dark-web summary, update check and malware warm-up. Last it
 * runs _begin, which waits for the service to initialize before asking the stage. Every stage,
 * pushed or polled, goes through _handleStage, which runs the connection clock, reports drops
 * nobody asked for and makes the one auto-connect attempt. Each operation sets its in-flight flag
 * before its first await and clears it after, so _isBusy blocks the controls for the whole call,
 * and a QPointer guard after each await stops work once the controller is gone.
 */
#include "app/dashboard/connection_controller.h"

#include "app/backend/brain.h"
#include "app/platform/platform.h"
#include "app/threat/malware_db.h"
#include "app/ui/orvo_clock.h"
#include "app/ui/orvo_timer.h"
#include "app/update/update_service.h"
#include "app/vpn/network_change_watcher.h"
#include "app/vpn/platform_exception.h"
#include "app/vpn/recents_store.h"
#include "app/vpn/settings_store.h"
#include "app/vpn/vpn_service.h"

namespace orvo::dashboard {

using backend::Brain;
using backend::BrainException;
using platform::HapticKind;
using vpn::TunnelStage;
using namespace Qt::StringLiterals;

namespace {

// Haptics fire only when a platform implementation is installed; without one, as in a test run,
// this does nothing.
void haptic(HapticKind kind)
{
    if (platform::Platform::isInstalled()) platform::Platform::instance().haptic(kind);
}

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Keeps the stored order, so the most recent code stays first in the strip.
QList<vpn::Country> countriesOf(const QStringList &codes)
{
    QList<vpn::Country> countries;
    for (const QString &code : codes) countries.append(vpn::countryByCode(code));
    return countries;
}

} // namespace

// The latch is a function-local static, so every controller built from the application's services
// shares one flag for the life of the process.
HomeServices HomeServices::application()
{
    static bool latch = false;
    return {&vpn::VpnService::instance(), &vpn::RecentsStore::instance(), &vpn::SettingsStore::instance(),
            &update::UpdateService::instance(), &threat::MalwareDb::instance(), &latch,
            &vpn::NetworkChangeWatcher::instance()};
}

// Only null services are filled from the application's; malware and network are not, so leaving
// them null keeps those features off. The selection starts on GB.
ConnectionController::ConnectionController(HomeServices given, QObject *parent)
    : QObject(parent), services(given), _selectedCountry(vpn::countryByCode(u"GB"_s))
{
    const HomeServices fallback = HomeServices::application();
    if (!services.vpn) services.vpn = fallback.vpn;
    if (!services.recents) services.recents = fallback.recents;
    if (!services.settings) services.settings = fallback.settings;
    if (!services.updates) services.updates = fallback.updates;
    if (!services.autoConnectLatch) services.autoConnectLatch = fallback.autoConnectLatch;
}

// Leaving the screen stops its clock and its listener; the tunnel keeps running.
ConnectionController::~ConnectionController() = default;

vpn::VpnService &ConnectionController::vpnService() const
{
    return *services.vpn;
}

bool ConnectionController::autoConnectTried() const
{
    return *services.autoConnectLatch;
}

// Combines this controller's own flags with the service's transitional stages, so a tunnel
// changing for any other reason still blocks the controls.
bool ConnectionController::_isBusy() const
{
    return _connectRequested || _connectInFlight || _switchInFlight || _disconnectInFlight || reconnecting() ||
           _stage == TunnelStage::connecting || _stage == TunnelStage::disconnecting;
}

// A disconnect call made while the stage still reads connecting counts as connecting, not
// disconnecting.
bool ConnectionController::_isDisconnecting() const
{
    if (_stage == TunnelStage::disconnecting) return true;
    return _disconnectInFlight && _stage != TunnelStage::connecting;
}

// Order of choice: the target of a connect under way, then the connected location, then the first
// recent, then the selection. Example: switching from FR to DE shows DE as soon as the connect
// sets pendingCountry, even while FR is still up.
vpn::Country ConnectionController::shownCountry() const
{
    if (_isBusy() && pendingCountry) return *pendingCountry;
    if (_isConnected() || _isBusy()) {
        if (connectedCountry) return *connectedCountry;
        // A tunnel that was already up when the screen opened: the last location connected to.
        if (!_recents.isEmpty()) return _recents.front();
    }
    return _selectedCountry;
}

void ConnectionController::start()
{
    // A second start would connect every signal again and repeat each load.
    if (_started) return;
    _started = true;
    // Counting events lets _begin tell whether a pushed stage overtook its own query.
    connect(&vpnService(), &vpn::VpnService::stages, this, [this](TunnelStage stage) {
        ++stageEvents;
        _handleStage(stage);
    });
    // A details change can report the kill switch as blocking, so it is checked for release here
    // as well as on the setting change.
    connect(&vpnService(), &vpn::VpnService::detailsChanged, this, [this] {
        emit changed();
        _releaseIfBlocked();
    });
    connect(services.settings, &vpn::SettingsStore::killSwitchChanged, this, [this] { _releaseIfBlocked(); });
    if (services.network) {
        connect(services.network, &vpn::NetworkChangeWatcher::resumed, this, [this] { _checkTunnelHealth(); });
        connect(services.network, &vpn::NetworkChangeWatcher::networkChanged, this, [this] { _checkTunnelHealth(); });
    }
    _loadThreatEnabled();
    _loadRecents();
    _loadDwm();
    _checkForUpdate();
    if (services.malware) _warmMalwareDb();
    // _begin runs after the subscriptions are in place, so a stage pushed while the service
    // initializes is not lost.
    _begin();
}

QCoro::Task<> ConnectionController::_begin()
{
    QPointer guard(this);
    vpn::VpnService &service = vpnService();
    try {
        // The stage asked before the service has polled once would read "disconnected" and let
        // auto-connect restart a tunnel that is running.
        co_await service.initialize();
    } catch (const std::exception &) {
    }
    // An initialize failure is ignored; the stage is still asked for.
    if (!guard) co_return;
    const quint64 eventsBefore = stageEvents;
    std::optional<TunnelStage> answer;
    try {
        answer = co_await service.currentStage();
    } catch (const std::exception &) {
    }
    if (!guard) co_return;
    // A stage event that came meanwhile is newer than this answer.
    if (answer && stageEvents == eventsBefore) _handleStage(*answer);
}

QCoro::Task<> ConnectionController::_warmMalwareDb()
{
    threat::MalwareDb *db = services.malware;
    co_await db->ensureLoaded();
    co_await db->refresh();
}

// Also asks the service, so a connect or disconnect it has under way counts as asked for even when
// this controller did not start it.
bool ConnectionController::_stageChangeAsked() const
{
    return _connectInFlight || _switchInFlight || _disconnectInFlight || reconnecting() ||
           vpnService().connectInFlight() || vpnService().disconnectInFlight();
}

void ConnectionController::_handleStage(TunnelStage stage)
{
    const bool wasConnected = _stage == TunnelStage::connected;
    // Worked out before _stage is overwritten: connected before, not connected now, and no change
    // asked for.
    const bool dropped = wasConnected && stage != TunnelStage::connected && !_stageChangeAsked();
    _stage = stage;
    // Any stage ends the requested look; _connectInFlight keeps the controls busy until the
    // connect call returns.
    _connectRequested = false;
    // After a reconnect, the first connected or disconnected stage settles it; only connected
    // emits reconnected.
    if (_reconnectAwaitingStage && (stage == TunnelStage::connected || stage == TunnelStage::disconnected)) {
        _reconnectAwaitingStage = false;
        if (stage == TunnelStage::connected) emit reconnected();
    }
    // Entering connected restarts the clock from zero with a fresh timer parented to this
    // controller; deleting the old one through the QPointer does nothing when it is already gone.
    if (stage == TunnelStage::connected && !wasConnected) {
        _connectedAtMs = ui::OrvoClock::instance().elapsedMs();
        _elapsed = std::chrono::milliseconds(0);
        delete elapsedTimer.data();
        elapsedTimer = new ui::OrvoTimer(this);
        connect(elapsedTimer.data(), &ui::OrvoTimer::timeout, this, &ConnectionController::_tick);
        elapsedTimer->start(kClockTick);
        haptic(HapticKind::mediumImpact);
    } else if (stage != TunnelStage::connected && wasConnected) {
        delete elapsedTimer.data();
        _connectedAtMs.reset();
        _elapsed = std::chrono::milliseconds(0);
        connectedCountry.reset();
        haptic(HapticKind::lightImpact);
    }
    emit changed();
    // The drop notice comes after changed, and it offers to connect again.
    if (dropped) _showConnectError(kTunnelDropped, NoticeAction::reconnect);
    // Only the first stage after start may trigger auto-connect; _maybeAutoConnect also waits for
    // the update verdict.
    if (!firstStageSeen && _started) {
        firstStageSeen = true;
        _maybeAutoConnect();
    }
}

void ConnectionController::_tick()
{
    if (!_connectedAtMs) return;
    // Elapsed time is the clock's difference from the connect moment rather than a count of ticks,
    // so a late tick does not make it drift.
    _elapsed = std::chrono::milliseconds(ui::OrvoClock::instance().elapsedMs() - *_connectedAtMs);
    emit elapsedChanged();
}

// Example: 3,723,000,000 µs gives hours 1, wholeMinutes 62, minutes 2 and seconds 3723 − 3720 = 3,
// so "1:02:03"; 65,000,000 µs gives "01:05", because the hour field appears only when it is not
// zero.
QString ConnectionController::_fmtElapsed(std::chrono::microseconds elapsed)
{
    const qint64 us = elapsed.count();
    const qint64 hours = us / 3'600'000'000LL;
    const qint64 wholeMinutes = us / 60'000'000LL;
    const qint64 minutes = wholeMinutes - 60 * hours;
    const qint64 seconds = us / 1'000'000LL - 60 * wholeMinutes;
    const QString ms = u"%1:%2"_s.arg(minutes, 2, 10, QChar(u'0')).arg(seconds, 2, 10, QChar(u'0'));
    return hours == 0 ? ms : QString::number(hours) + u':' + ms;
}

void ConnectionController::_maybeAutoConnect()
{
    bool &tried = *services.autoConnectLatch;
    if (tried) return;
    // Both are needed first: a running tunnel must not be connected again, and a required
    // update keeps the user on the gate.
    if (!firstStageSeen || !updateChecked) return;
    // The latch is set before the setting is read, so a run with auto-connect off still uses up
    // the one try.
    tried = true;
    if (!services.settings->autoConnect()) return;
    if (_updateStatus.kind == update::UpdateKind::mandatory) return;
    if (_isConnected() || _isBusy()) return;
    _startConnect();
}

QCoro::Task<> ConnectionController::_toggle()
{
    // A tap during any operation is ignored.
    if (_isBusy()) co_return;
    haptic(HapticKind::lightImpact);
    if (_isConnected()) co_await _disconnect();
    else co_await _startConnect();
}

QCoro::Task<> ConnectionController::_disconnect()
{
    // Refused while busy or already disconnected.
    if (_isBusy() || _stage == TunnelStage::disconnected) co_return;
    _disconnectInFlight = true;
    emit changed();
    QPointer guard(this);
    try {
        co_await vpnService().disconnect();
    } catch (const std::exception &error) {
        if (!guard) co_return;
        Brain::instance().logError(u"connect"_s, u"disconnect_failed"_s, textOf(error));
        _disconnectInFlight = false;
        _showConnectError(kCouldNotDisconnect + textOf(error));
        emit changed();
        co_return;
    }
    if (!guard) co_return;
    _disconnectInFlight = false;
    emit changed();
}

QCoro::Task<> ConnectionController::_startConnect(std::optional<vpn::Country> country)
{
    // Checks only its own flag, not _isBusy, so _reconnect can call it while _reconnecting keeps
    // the screen busy.
    if (_connectInFlight) co_return;
    _connectInFlight = true;
    _connectRequested = true;
    // Later selections must not change where this connect goes or what it records.
    const vpn::Country target = country.value_or(_selectedCountry);
    pendingCountry = target;
    emit changed();
    QPointer guard(this);
    // Clears the in-flight flag and the pending target together on every exit path.
    auto finish = [&] {
        _connectInFlight = false;
        pendingCountry.reset();
    };
    try {
        // The configuration for the target code is fetched first, then handed to the service with
        // the kill-switch setting as it is at this moment.
        const backend::VpnConfig config = co_await Brain::instance().getVpnConfig(target.code);
        if (!guard) co_return;
        co_await vpnService().connect(config.wgQuickConfig, services.settings->killSwitch());
    } catch (const BrainException &error) {
        if (!guard) co_return;
        finish();
        _connectRequested = false;
        // A 401 asks the user to sign in again; other statuses are logged as brain_ plus the
        // status, and only unknown_country gets its own text.
        if (error.status == 401) {
            _showConnectError(kSessionExpired, NoticeAction::signIn);
        } else {
            Brain::instance().logError(u"connect"_s, u"brain_"_s + QString::number(error.status), error.error);
            _showConnectError(error.error == u"unknown_country"_s ? kUnknownCountry : kCouldNotConnect);
        }
        emit changed();
        co_return;
    } catch (const vpn::PlatformException &error) {
        if (!guard) co_return;
        Brain::instance().logError(u"connect"_s, u"unexpected"_s, textOf(error));
        finish();
        _connectRequested = false;
        // The service's own reason for a tunnel that would not come up; the generic text otherwise.
        const bool serviceSaidWhy = (error.code == u"tunnel_failed"_s || error.code == u"start_failed"_s) &&
                                    !error.message.trimmed().isEmpty();
        _showConnectError(serviceSaidWhy ? kCouldNotConnectBecause + error.message.trimmed() : kCouldNotConnect);
        emit changed();
        co_return;
    } catch (const std::exception &error) {
        if (!guard) co_return;
        Brain::instance().logError(u"connect"_s, u"unexpected"_s, textOf(error));
        finish();
        _connectRequested = false;
        _showConnectError(kCouldNotConnect);
        emit changed();
        co_return;
    }
    // On success _connectRequested stays set until the next stage arrives in _handleStage.
    if (!guard) co_return;
    finish();
    // Recording the location here lets shownCountry keep naming it after the selection moves
    // elsewhere.
    connectedCountry = target;
    _rememberLocation(target.code);
    emit changed();
}

QCoro::Task<> ConnectionController::_switchLocation(vpn::Country country)
{
    // One switch at a time, and none while a connect or disconnect is under way.
    if (_isBusy()) co_return;
    _switchInFlight = true;
    const bool wasConnected = _isConnected();
    // The selection and recents change even when nothing is connected; only a connected tunnel is
    // moved.
    if (country.code != _selectedCountry.code) _selectedCountry = country;
    _rememberLocation(country.code);
    haptic(HapticKind::selectionClick);
    emit changed();
    QPointer guard(this);
    // Connected: down, a short pause, then a connect to the new selection. The switch flag is
    // cleared just before the connect, whose own flag then keeps the screen busy.
    if (wasConnected) {
        try {
            co_await vpnService().disconnect();
        } catch (const std::exception &) {
            // The reconnect below still runs.
        }
        if (!guard) co_return;
        co_await ui::OrvoClock::sleep(kReconnectPause);
        if (!guard) co_return;
        _switchInFlight = false;
        co_await _startConnect();
        co_return;
    }
    _switchInFlight = false;
    emit changed();
}

void ConnectionController::selectCountry(const vpn::Country &country)
{
    // Selecting the same code again emits nothing.
    if (country.code == _selectedCountry.code) return;
    _selectedCountry = country;
    emit changed();
}

QCoro::Task<> ConnectionController::_rememberLocation(QString code)
{
    QPointer guard(this);
    QStringList codes;
    try {
        // The store returns the updated list, which replaces the strip's.
        codes = co_await services.recents->push(std::move(code));
    } catch (const std::exception &) {
        co_return; // the strip keeps what it shows
    }
    if (!guard) co_return;
    _recents = countriesOf(codes);
    emit changed();
}

QCoro::Task<> ConnectionController::_loadRecents()
{
    QPointer guard(this);
    QStringList codes;
    try {
        codes = co_await services.recents->load();
    } catch (const std::exception &) {
        co_return;
    }
    if (!guard) co_return;
    _recents = countriesOf(codes);
    emit changed();
}

QCoro::Task<> ConnectionController::_setThreatEnabled(bool value)
{
    // While a save runs, a further toggle is refused, and changed is emitted so the switch redraws
    // at the value being saved.
    if (_savingThreat) {
        // Refused: the switch goes back to what is being saved.
        emit changed();
        co_return;
    }
    const std::optional<bool> kept = _threatEnabled;
    _threatEnabled = value;
    _savingThreat = true;
    // An earlier load that finishes now finds its ticket stale and drops its answer.
    ++threatLoads; // a load under way must not overwrite the new value
    emit changed();
    QPointer guard(this);
    try {
        co_await Brain::instance().setThreatProtection(value);
    } catch (const std::exception &error) {
        if (!guard) co_return;
        _savingThreat = false;
        // A failed save puts back the value from before the toggle, which may be unknown.
        _threatEnabled = kept;
        _showConnectError(kCouldNotSave + textOf(error));
        emit changed();
        co_return;
    }
    if (!guard) co_return;
    _savingThreat = false;
    emit changed();
}

QCoro::Task<> ConnectionController::_loadThreatEnabled()
{
    // A load is skipped while a save runs; the saved value is the one to keep.
    if (_savingThreat) co_return;
    const quint64 ticket = ++threatLoads;
    QPointer guard(this);
    bool enabled = false;
    try {
        enabled = co_await Brain::instance().getThreatProtectionEnabled();
    } catch (const std::exception &) {
        co_return;
    }
    // Only the newest load may write; a destroyed controller writes nothing.
    if (!guard || ticket != threatLoads) co_return;
    _threatEnabled = enabled;
    emit changed();
}

QCoro::Task<> ConnectionController::_loadDwm()
{
    const quint64 ticket = ++dwmLoads;
    QPointer guard(this);
    std::optional<backend::DwmSummary> summary;
    try {
        summary = co_await Brain::instance().listBreaches();
    } catch (const std::exception &) {
        co_return;
    }
    if (!guard || ticket != dwmLoads) co_return;
    // Any listed asset counts as monitoring on, whatever the enabled flag says.
    _dwmOn = !summary->assets.isEmpty() ? true : summary->enabled;
    _dwmHits = summary->totalHits;
    emit changed();
}

QCoro::Task<> ConnectionController::_checkForUpdate()
{
    const quint64 ticket = ++updateLoads;
    QPointer guard(this);
    // An answer of none leaves any earlier status in place; either way the verdict is now known,
    // so auto-connect may go ahead.
    const update::UpdateStatus status = co_await services.updates->check();
    if (!guard || ticket != updateLoads) co_return;
    updateChecked = true;
    if (status.kind != update::UpdateKind::none) {
        _updateStatus = status;
        emit changed();
    }
    _maybeAutoConnect();
}

void ConnectionController::_showConnectError(const QString &text, NoticeAction action)
{
    emit notice(text, action);
}

const vpn::TunnelDetails &ConnectionController::tunnelDetails() const
{
    return vpnService().details();
}

// The kill switch holds a dropped tunnel's traffic until the user decides; turning the setting off is
// that decision. A reconnect under way takes the held tunnel down itself.
void ConnectionController::_releaseIfBlocked()
{
    if (tunnelDetails().killSwitch == vpn::KillSwitchState::blocking && !services.settings->killSwitch() &&
        !_isBusy())
        _disconnect();
}

QCoro::Task<> ConnectionController::_checkTunnelHealth()
{
    // One check at a time, and only for a connected tunnel with nothing under way.
    if (_healthCheckInFlight || !_isConnected() || _isBusy()) co_return;
    _healthCheckInFlight = true;
    QPointer guard(this);
    const vpn::TunnelDetails details = co_await vpnService().refreshDetails();
    if (!guard) co_return;
    _healthCheckInFlight = false;
    // What cannot be read is no reason to take a working tunnel down.
    if (!details.known() || !_isConnected() || _isBusy()) co_return;
    const qint64 staleAfter = std::chrono::seconds(kStaleHandshake).count();
    // Age comes from the handshake against wall-clock seconds; without one, the time since this
    // controller saw connected is used. Example: connected 200 s ago with no handshake gives 200 >
    // 180, so a reconnect.
    std::optional<qint64> age = details.handshakeAgeSec(ui::OrvoClock::instance().msecsSinceEpoch() / 1000);
    if (!age && _connectedAtMs) age = (ui::OrvoClock::instance().elapsedMs() - *_connectedAtMs) / 1000;
    if (!details.tunnelUp || (age && *age > staleAfter)) co_await _reconnect();
}

QCoro::Task<> ConnectionController::_reconnect()
{
    if (_isBusy() || !_isConnected()) co_return;
    // Taken before the disconnect, which clears the connected location.
    const vpn::Country target = shownCountry();
    _reconnecting = true;
    emit changed();
    QPointer guard(this);
    try {
        co_await vpnService().disconnect();
    } catch (const std::exception &) {
        // The connect below stops a running tunnel itself.
    }
    if (!guard) co_return;
    co_await _startConnect(target);
    if (!guard) co_return;
    _reconnecting = false;
    // Connected shows at the next poll; until then this still reads as reconnecting.
    _reconnectAwaitingStage = connectedCountry.has_value() && _stage != TunnelStage::connected;
    if (connectedCountry && _stage == TunnelStage::connected) emit reconnected();
    emit changed();
}

} // namespace orvo::dashboard
