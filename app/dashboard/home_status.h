#pragma once
// What both home layouts say about the connection right now: colour, status line, pill, hero.

#include "app/vpn/country.h"

#include <QColor>
#include <QString>

namespace orvo::dashboard {

class ConnectionController;

struct HomeStatus
{
    bool connected = false;
    bool busy = false;
    // Connected in name only: the tunnel dropped and the kill switch holds the traffic back.
    bool blocked = false;
    QColor color;
    vpn::Country country;
    QString cardLine;      // under the name on the narrow connect card
    QString pill;          // the wide top bar's status pill
    QString heroTitle;
    QString heroSubtitle;
    // The connected card's details: the handshake's age and the kill switch; empty when unknown.
    QString details;

    static HomeStatus of(const ConnectionController &controller);
    // `nowSec`: Unix seconds the handshake's age is measured at.
    static HomeStatus of(const ConnectionController &controller, qint64 nowSec);
};

} // namespace orvo::dashboard
