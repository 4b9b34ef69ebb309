#pragma once
// The one object screens connect and disconnect the VPN through. The executable does not push stage
// changes, so the service polls it once a second and publishes each change on `stages`; the stages
// it enters itself around connect and disconnect are published at once.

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
    QCoro::Task<> connect(QString config);
    QCoro::Task<> disconnect();

signals:
    // No replay: a listener sees only the stages published after it connected.
    void stages(orvo::vpn::TunnelStage stage);

private:
    QCoro::Task<> _pollWindowsStage();
    void _emitWindowsStage(TunnelStage stage);

    bool _initialized = false;
    bool _shutDown = false;
    QPointer<orvo::ui::OrvoTimer> pollTimer;
    std::optional<TunnelStage> lastStage;
};

} // namespace orvo::vpn
