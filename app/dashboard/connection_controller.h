#pragma once
// The home screen's state and operations: what it loads on opening, connect, disconnect and
// location switches, following the tunnel stage, the connection clock, and the threat-protection
// switch. Holds no widgets, so it is driven by tests without a window; the layouts read it and
// repaint on `changed`.

#include "app/update/update_status.h"
#include "app/vpn/country.h"
#include "app/vpn/tunnel_details.h"
#include "app/vpn/tunnel_stage.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace orvo::ui {
class OrvoTimer;
}
namespace orvo::vpn {
class NetworkChangeWatcher;
class RecentsStore;
class SettingsStore;
class VpnService;
} // namespace orvo::vpn
namespace orvo::update {
class UpdateService;
}
namespace orvo::threat {
class MalwareDb;
}

namespace orvo::dashboard {

// The services a home screen works with. The defaults are the application's own; tests hand in
// fresh ones to model a new process.
struct HomeServices
{
    vpn::VpnService *vpn = nullptr;
    vpn::RecentsStore *recents = nullptr;
    vpn::SettingsStore *settings = nullptr;
    update::UpdateService *updates = nullptr;
    // Null: the malware database is left alone.
    threat::MalwareDb *malware = nullptr;
    // Auto-connect runs at most once per process, not once per home screen: signing out and in
    // again must not bring a tunnel up that the user took down.
    bool *autoConnectLatch = nullptr;
    // Null: no reconnect after sleep or a network change.
    vpn::NetworkChangeWatcher *network = nullptr;

    static HomeServices application();
};

class ConnectionController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReconnectPause{600};
    static constexpr std::chrono::milliseconds kClockTick{1000};
    // A tunnel whose newest handshake is older than this after a wake or a network change is
    // reconnected: WireGuard renews its session every two minutes while the peer answers.
    static constexpr std::chrono::seconds kStaleHandshake{180};

    // reconnect: the tunnel went down without being asked to; the notice offers to connect again.
    enum class NoticeAction { none, signIn, reconnect };

    // Product texts.
    static inline const QString kSessionExpired = QStringLiteral("Your sign-in has expired. Sign in again to reconnect.");
    static inline const QString kUnknownCountry = QStringLiteral("That country isn't available right now.");
    static inline const QString kCouldNotConnect =
        QStringLiteral("Could not connect right now. Please try again in a moment.");
    static inline const QString kCouldNotConnectBecause = QStringLiteral("Could not connect: ");
    static inline const QString kCouldNotDisconnect = QStringLiteral("Could not disconnect: ");
    static inline const QString kCouldNotSave = QStringLiteral("Could not save: ");
    static inline const QString kTunnelDropped =
        QStringLiteral("The VPN connection dropped unexpectedly. Your traffic is no longer protected.");

    explicit ConnectionController(HomeServices services = HomeServices::application(), QObject *parent = nullptr);
    ~ConnectionController() override;

    // Subscribes to the stages and starts every load; a second call does nothing.
    void start();
    bool started() const { return _started; }

    // --- state
    vpn::TunnelStage stage() const { return _stage; }
    bool connectRequested() const { return _connectRequested; }
    std::optional<qint64> connectedAtMs() const { return _connectedAtMs; }
    std::chrono::milliseconds elapsed() const { return _elapsed; }
    const vpn::Country &selectedCountry() const { return _selectedCountry; }
    const QList<vpn::Country> &recents() const { return _recents; }
    std::optional<bool> threatEnabled() const { return _threatEnabled; }
    // Not yet known counts as on everywhere on the screen.
    bool threatOn() const { return _threatEnabled.value_or(true); }
    bool savingThreat() const { return _savingThreat; }
    // A reconnect after a wake or a network change is under way.
    bool reconnecting() const { return _reconnecting || _reconnectAwaitingStage; }
    // The service's details of the running tunnel (unknown when not connected).
    const vpn::TunnelDetails &tunnelDetails() const;
    bool dwmOn() const { return _dwmOn; }
    qint64 dwmHits() const { return _dwmHits; }
    const update::UpdateStatus &updateStatus() const { return _updateStatus; }
    bool autoConnectTried() const;
    // The location the status texts name: the one being connected to or connected, which a
    // selection in the server list does not change; otherwise the selected one.
    vpn::Country shownCountry() const;

    bool _isConnected() const { return _stage == vpn::TunnelStage::connected; }
    bool _isBusy() const;
    bool _isDisconnecting() const;

    // --- operations
    QCoro::Task<> _toggle();
    // To `country`, or to the selected location.
    QCoro::Task<> _startConnect(std::optional<vpn::Country> country = std::nullopt);
    // Asks the service for the handshake and reconnects when it is stale.
    QCoro::Task<> _checkTunnelHealth();
    // Down and up again to the location connected to, showing "Reconnecting…".
    QCoro::Task<> _reconnect();
    QCoro::Task<> _disconnect();
    QCoro::Task<> _switchLocation(vpn::Country country);
    // The desktop server list: selection only, no recent, no reconnect.
    void selectCountry(const vpn::Country &country);
    QCoro::Task<> _rememberLocation(QString code);
    QCoro::Task<> _setThreatEnabled(bool value);
    QCoro::Task<> _loadThreatEnabled();
    QCoro::Task<> _loadDwm();
    QCoro::Task<> _loadRecents();
    QCoro::Task<> _checkForUpdate();
    void _maybeAutoConnect();
    void _handleStage(vpn::TunnelStage stage);

    static QString _fmtElapsed(std::chrono::microseconds elapsed);

signals:
    void changed();
    // Only the connection clock moved.
    void elapsedChanged();
    // A failure the screen shows as a transient notice in the error style.
    void notice(const QString &text, orvo::dashboard::ConnectionController::NoticeAction action);
    // A reconnect this controller started has brought the tunnel back.
    void reconnected();

private:
    QCoro::Task<> _begin();
    QCoro::Task<> _warmMalwareDb();
    void _showConnectError(const QString &text, NoticeAction action = NoticeAction::none);
    void _releaseIfBlocked();
    // A connect, disconnect, switch or reconnect of this app is under way, so a stage change is asked for.
    bool _stageChangeAsked() const;
    void _tick();
    vpn::VpnService &vpnService() const;

    HomeServices services;
    bool _started = false;

    vpn::TunnelStage _stage = vpn::TunnelStage::disconnected;
    bool _connectRequested = false;
    // Held for the whole of each operation, so a stage event in the middle cannot make the
    // controls look idle while a call is still awaited.
    bool _connectInFlight = false;
    bool _switchInFlight = false;
    bool _disconnectInFlight = false;
    bool _reconnecting = false;
    bool _reconnectAwaitingStage = false;
    bool _healthCheckInFlight = false;
    std::optional<qint64> _connectedAtMs;
    std::chrono::milliseconds _elapsed{0};
    QPointer<ui::OrvoTimer> elapsedTimer;

    vpn::Country _selectedCountry;
    // The location of the connect under way, and of the tunnel it brought up.
    std::optional<vpn::Country> pendingCountry;
    std::optional<vpn::Country> connectedCountry;
    QList<vpn::Country> _recents;

    std::optional<bool> _threatEnabled;
    bool _savingThreat = false;
    bool _dwmOn = false;
    qint64 _dwmHits = 0;
    update::UpdateStatus _updateStatus;

    // Auto-connect waits for a real stage and for the update verdict.
    bool firstStageSeen = false;
    bool updateChecked = false;
    quint64 stageEvents = 0;

    // Newer loads make older answers stale.
    quint64 threatLoads = 0;
    quint64 dwmLoads = 0;
    quint64 updateLoads = 0;
};

} // namespace orvo::dashboard
