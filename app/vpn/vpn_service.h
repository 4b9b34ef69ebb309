#pragma once
// The one object screens connect and disconnect the VPN through. The executable does not push stage
// changes, so the service polls it once a second and publishes each change on `stages`; the stages
// it enters itself around connect and disconnect are published at once.

#include "app/vpn/tunnel_details.h"
#include "app/vpn/tunnel_stage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace orvo::ui {
class OrvoTimer;
}

namespace orvo::vpn {

class VpnService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;
    // While connected, the details are asked for on every this many polls.
    static constexpr int kDetailsEveryPolls = 5;

    // The one service the application uses, alive until the process ends. Tests construct their
    // own to start from a fresh state.
    static VpnService &instance();
    VpnService();
    ~VpnService() override;

    // Completes after the first poll; the poll timer then runs until shutDown. Idempotent once complete.
    QCoro::Task<> initialize();
    // Stops the poll for good, before the host takes the tunnel channel down; initialize then does
    // nothing more.
    void shutDown();
    bool initialized() const { return _initialized; }

    // Disconnected until initialize has completed, without asking; afterwards a fresh answer of the
    // executable (its errors propagate).
    QCoro::Task<TunnelStage> currentStage();

    // Errors of the tunnel channel reach the caller unchanged.
    QCoro::Task<> connect(QString config, bool killSwitch = false);
    QCoro::Task<> disconnect();

    // The last details the executable reported for the running tunnel; unknown when not connected.
    const TunnelDetails &details() const { return lastDetails; }
    // Asks now and publishes a change on `detailsChanged`; errors leave the details unknown.
    QCoro::Task<TunnelDetails> refreshDetails();

    // A connect whose answer has not arrived yet. A disconnect sent meanwhile would be refused by
    // the busy executable or overtaken by the connect, so whoever must end with the tunnel down
    // awaits `settled` first.
    bool connectInFlight() const { return _connectsInFlight > 0; }
    // A disconnect asked for by the application has not been answered yet.
    bool disconnectInFlight() const { return _disconnectsInFlight > 0; }
    // Resumes once no connect is in flight; at once when none is.
    QCoro::Task<> settled();
    // Brings the tunnel down for good, as before the user signs out: lets a connect on its way
    // finish, then disconnects. False when the tunnel may still be running; never throws.
    QCoro::Task<bool> settleAndDisconnect();

signals:
    // No replay: a listener sees only the stages published after it connected.
    void stages(orvo::vpn::TunnelStage stage);
    // The last connect in flight has its answer (success or failure).
    void connectsSettled();
    void detailsChanged(const orvo::vpn::TunnelDetails &details);

private:
    QCoro::Task<> _pollWindowsStage();
    void _emitWindowsStage(TunnelStage stage);
    // A stage entered by a connect or disconnect of this service rather than read by the poll.
    void _emitOwnStage(TunnelStage stage);

    bool _initialized = false;
    bool _shutDown = false;
    QPointer<orvo::ui::OrvoTimer> pollTimer;
    std::optional<TunnelStage> lastStage;
    TunnelDetails lastDetails;
    int pollsSinceDetails = 0;
    quint64 detailLoads = 0;
    int _connectsInFlight = 0;
    int _disconnectsInFlight = 0;
    quint64 ownStages = 0;
};

} // namespace orvo::vpn
