#pragma once
// What the tray shows: the tunnel's stage, where it goes, how long it has been up and whether a
// connect can be asked for at all.

#include "app/vpn/tunnel_stage.h"

#include <QString>

namespace orvo::desktop {

struct TrayState
{
    vpn::TunnelStage stage = vpn::TunnelStage::disconnected;
    bool signedIn = false;
    // A connect or disconnect is under way (the window's own busy state).
    bool busy = false;
    // The location connected to, being connected to, or selected for the next connect.
    QString locationName;
    // "12:34" or "1:02:03"; empty while not connected.
    QString elapsedText;

    bool operator==(const TrayState &) const = default;
};

} // namespace orvo::desktop
