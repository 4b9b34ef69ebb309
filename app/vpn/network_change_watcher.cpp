/*
 * Turns two kinds of system events into Qt signals: the login manager's PrepareForSleep D-Bus
 * signal, reported as resumed when it arrives with false, and Linux netlink messages about links,
 * addresses and routes, reported as networkChanged. Netlink bursts are coalesced by a single-shot
 * timer that each batch restarts, so networkChanged fires once kSettleMs after the last batch.
 * instance creates the shared watcher and starts both watches; elsewhere than Linux watchNetwork
 * returns false and only sleep is watched.
 */
#include "app/vpn/network_change_watcher.h"

#include <QSocketNotifier>
#include <QTimer>

#ifdef __linux__
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace orvo::vpn {

using namespace Qt::StringLiterals;

NetworkChangeWatcher &NetworkChangeWatcher::instance()
{
    // Never destroyed, like the service that reacts to it.
    static auto *watcher = [] {
        auto *created = new NetworkChangeWatcher;
        // Both watches are started and their results ignored, so one failing leaves the other
        // running.
        created->watchSleep(QDBusConnection::systemBus());
        created->watchNetwork();
        return created;
    }();
    return *watcher;
}

NetworkChangeWatcher::NetworkChangeWatcher(QObject *parent) : QObject(parent)
{
    settleTimer = new QTimer(this);
    settleTimer->setSingleShot(true);
    settleTimer->setInterval(kSettleMs);
    // The timer's timeout is the only source of networkChanged.
    connect(settleTimer.data(), &QTimer::timeout, this, &NetworkChangeWatcher::networkChanged);
}

NetworkChangeWatcher::~NetworkChangeWatcher()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed socket.
    delete routeNotifier.data();
#ifdef __linux__
    if (routeSocket >= 0) close(routeSocket);
#endif
}

bool NetworkChangeWatcher::watchSleep(QDBusConnection bus)
{
    // Without a system bus connection there is nothing to subscribe to, so false.
    if (!bus.isConnected()) return false;
    // The string SLOT form is what QDBusConnection::connect takes; it matches onPrepareForSleep by
    // signature.
    return bus.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s,
                       u"PrepareForSleep"_s, this, SLOT(onPrepareForSleep(bool)));
}

void NetworkChangeWatcher::onPrepareForSleep(bool sleeping)
{
    // true means the system is about to sleep and is ignored; false means it has woken.
    if (!sleeping) emit resumed();
}

bool NetworkChangeWatcher::watchNetwork()
{
#ifdef __linux__
    // A second call after success reuses the open socket and returns true.
    if (routeSocket >= 0) return true;
    // The socket is non-blocking so readRouteMessages can drain it without stalling the event
    // loop.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // Subscribes to link, IPv4 and IPv6 address, and IPv4 and IPv6 route groups.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // On a failed bind the descriptor is closed and routeSocket stays unset, so a later call may
    // try again.
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    routeSocket = fd;
    routeNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(routeNotifier.data(), &QSocketNotifier::activated, this, &NetworkChangeWatcher::readRouteMessages);
    return true;
#else
    return false;
#endif
}

void NetworkChangeWatcher::readRouteMessages()
{
#ifdef __linux__
    // Only that something changed matters, and only the kernel can send to this socket.
    char buffer[8192];
    bool any = false;
    // Reads until recvfrom returns 0 or fails, as it does once the non-blocking socket is empty,
    // so the notifier is not left with unread data.
    for (;;) {
        sockaddr_nl sender{};
        socklen_t length = sizeof sender;
        const ssize_t n =
            recvfrom(routeSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender), &length);
        if (n <= 0) break;
        // A sender port of 0 marks a message from the kernel.
        if (sender.nl_pid == 0) any = true;
    }
    // Restarting the running timer pushes networkChanged back, so a burst gives one signal.
    if (any) settleTimer->start();
#endif
}

} // namespace orvo::vpn
