#pragma once
// Tells when a running tunnel may have gone stale: the machine woke from sleep (logind's
// PrepareForSleep(false) on the system bus) or its network changed (links, addresses or routes, from
// the kernel's route monitor). A burst of network changes is told once, after it has settled.

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QTimer;

namespace orvo::vpn {

class NetworkChangeWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 2000;

    // The one watcher the application uses: the system bus and the route monitor.
    static NetworkChangeWatcher &instance();

    // Watches nothing until told to.
    explicit NetworkChangeWatcher(QObject *parent = nullptr);
    ~NetworkChangeWatcher() override;

    // False when the bus is not connected. Only signals from the owner of login1's name count.
    bool watchSleep(QDBusConnection bus);
    // False when the kernel refused the route monitor socket.
    bool watchNetwork();

signals:
    void resumed();
    void networkChanged();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void readRouteMessages();

    int routeSocket = -1;
    QPointer<QSocketNotifier> routeNotifier;
    QPointer<QTimer> settleTimer;
};

} // namespace orvo::vpn
