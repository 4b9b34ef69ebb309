#include "app/vpn/vpn_service.h"

#include "app/ui/orvo_timer.h"
#include "app/vpn/platform_exception.h"
#include "app/vpn/windows_tunnel.h"

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace orvo::vpn {

VpnService &VpnService::instance()
{
    // Never destroyed: the poll runs until the process ends, and no listener may outlive it.
    static auto *service = new VpnService;
    return *service;
}

VpnService::VpnService()
{
    qRegisterMetaType<TunnelStage>();
    qRegisterMetaType<TunnelDetails>();
}

VpnService::~VpnService() = default;

QCoro::Task<> VpnService::initialize()
{
    if (_initialized || _shutDown) co_return;
    QPointer guard(this);
    co_await _pollWindowsStage();
    if (!guard || _shutDown) co_return;

    // Two overlapping first calls both get here; the later one's timer replaces the earlier one's.
    delete pollTimer.data();
    pollTimer = new orvo::ui::OrvoTimer(this);
    pollTimer->setInterval(std::chrono::milliseconds(kPollIntervalMs));
    QObject::connect(pollTimer.data(), &orvo::ui::OrvoTimer::timeout, this, [this] { _pollWindowsStage(); });
    pollTimer->start();
    _initialized = true;
}

void VpnService::shutDown()
{
    _shutDown = true;
    delete pollTimer.data();
}

QCoro::Task<TunnelStage> VpnService::currentStage()
{
    if (!_initialized) co_return TunnelStage::disconnected;
    co_return co_await WindowsTunnel::instance().stage();
}

QCoro::Task<> VpnService::_pollWindowsStage()
{
    QPointer guard(this);
    const quint64 ownStagesBefore = ownStages;
    std::optional<TunnelStage> answer;
    try {
        answer = co_await WindowsTunnel::instance().stage();
    } catch (const std::exception &) {
        // Only the very first failure is worth telling listeners about: until then nothing is known.
    }
    if (!guard) co_return;
    // An answer read before a stage this service set itself, or while its disconnect runs, is older
    // than what listeners already know: it would flash the tunnel back up.
    if (ownStagesBefore != ownStages || _disconnectsInFlight > 0) co_return;
    if (!answer) {
        if (!lastStage) _emitWindowsStage(TunnelStage::disconnected);
        co_return;
    }
    const bool becameConnected = answer == TunnelStage::connected && lastStage != TunnelStage::connected;
    if (answer != lastStage) _emitWindowsStage(*answer);
    if (*answer != TunnelStage::connected) {
        pollsSinceDetails = 0;
        if (lastDetails != TunnelDetails{}) {
            ++detailLoads; // an answer on its way belongs to the tunnel that is gone
            lastDetails = {};
            emit detailsChanged(lastDetails);
        }
    } else if (becameConnected || ++pollsSinceDetails >= kDetailsEveryPolls) {
        pollsSinceDetails = 0;
        co_await refreshDetails();
    }
}

QCoro::Task<TunnelDetails> VpnService::refreshDetails()
{
    const quint64 ticket = ++detailLoads;
    QPointer guard(this);
    TunnelDetails fresh;
    try {
        fresh = co_await WindowsTunnel::instance().details();
    } catch (const std::exception &) {
        // Unknown is the honest answer: nothing is shown rather than something stale.
    }
    if (!guard) co_return fresh;
    if (ticket == detailLoads && fresh != lastDetails) {
        lastDetails = fresh;
        emit detailsChanged(lastDetails);
    }
    co_return fresh;
}

void VpnService::_emitWindowsStage(TunnelStage stage)
{
    lastStage = stage;
    emit stages(stage);
}

void VpnService::_emitOwnStage(TunnelStage stage)
{
    ++ownStages;
    _emitWindowsStage(stage);
}

QCoro::Task<> VpnService::connect(QString config, bool killSwitch)
{
    QPointer guard(this);
    // Counted down on every way out of the call, the exceptional ones included.
    struct InFlight
    {
        QPointer<VpnService> service;
        explicit InFlight(VpnService *owner) : service(owner) { ++owner->_connectsInFlight; }
        ~InFlight()
        {
            if (service && --service->_connectsInFlight == 0) emit service->connectsSettled();
        }
    } inFlight(this);
    _emitOwnStage(TunnelStage::connecting);
    try {
        co_await WindowsTunnel::instance().connect(std::move(config), killSwitch);
    } catch (...) {
        if (guard) _emitOwnStage(TunnelStage::disconnected);
        throw;
    }
    // A running tunnel shows up as connected at the next poll.
}

QCoro::Task<> VpnService::settled()
{
    QPointer guard(this);
    while (guard && _connectsInFlight > 0)
        co_await qCoro(this, &VpnService::connectsSettled);
}

QCoro::Task<> VpnService::disconnect()
{
    QPointer guard(this);
    // Counted down on every way out, so a refused disconnect lets the poll report the tunnel again.
    struct InFlight
    {
        QPointer<VpnService> service;
        explicit InFlight(VpnService *owner) : service(owner) { ++owner->_disconnectsInFlight; }
        ~InFlight()
        {
            if (service) --service->_disconnectsInFlight;
        }
    } inFlight(this);
    _emitOwnStage(TunnelStage::disconnecting);
    co_await WindowsTunnel::instance().disconnect();
    if (guard) _emitOwnStage(TunnelStage::disconnected);
}

QCoro::Task<bool> VpnService::settleAndDisconnect()
{
    QPointer guard(this);
    co_await settled();
    if (!guard) co_return false;
    try {
        co_await disconnect();
        co_return true;
    } catch (const MissingPluginException &) {
        // Nothing answers the tunnel channel: no tunnel of ours can be running.
        co_return true;
    } catch (const std::exception &) {
    }
    // A refused disconnect is harmless when there was no tunnel to stop; only a fresh answer that
    // it is down counts.
    try {
        co_return co_await WindowsTunnel::instance().stage() == TunnelStage::disconnected;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace orvo::vpn
