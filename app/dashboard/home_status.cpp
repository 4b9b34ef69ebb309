/*
 * Turns the controller's state into one HomeStatus value holding the colour, texts and flags that
 * both home layouts paint. The checks run in a fixed order: blocked (connected and settled but the
 * tunnel is down), then connected, then idle. While busy, reconnecting is checked first, then
 * disconnecting, and anything else reads as connecting. The two-argument overload takes the time
 * in seconds, so the handshake age is measured against an explicit clock.
 */
#include "app/dashboard/home_status.h"

#include "app/dashboard/connection_controller.h"
#include "app/ui/orvo_clock.h"

#include <QStringList>

namespace orvo::dashboard {

using namespace Qt::StringLiterals;

HomeStatus HomeStatus::of(const ConnectionController &controller)
{
    // Converts the app clock's milliseconds to whole seconds by integer division, e.g. 12345999 ms
    // gives 12345.
    return of(controller, ui::OrvoClock::instance().msecsSinceEpoch() / 1000);
}

HomeStatus HomeStatus::of(const ConnectionController &controller, qint64 nowSec)
{
    HomeStatus status;
    status.connected = controller._isConnected();
    status.busy = controller._isBusy();
    status.country = controller.shownCountry();
    const QString name = status.country.name;
    const vpn::TunnelDetails &details = controller.tunnelDetails();
    // Blocked only when not busy, so a drop seen while connecting or reconnecting still shows as a
    // busy state.
    if (status.connected && !status.busy && !details.tunnelUp) {
        // The tunnel dropped and the kill switch keeps everything else off the network.
        status.blocked = true;
        status.color = QColor(0xFF, 0x5A, 0x5F);
        status.cardLine = status.pill = u"Traffic blocked"_s;
        status.heroTitle = u"Connection lost"_s;
        status.heroSubtitle = u"Blocked until you reconnect or disconnect"_s;
        status.details = u"Kill switch: "_s + vpn::killSwitchText(details.killSwitch);
    } else if (status.connected && !status.busy) {
        const QString clock = ConnectionController::_fmtElapsed(controller.elapsed());
        status.color = QColor(0x21, 0xC9, 0x82);
        status.cardLine = u"Protected \u00b7 "_s + clock;
        status.pill = u"Protected \u00b7 "_s + name;
        status.heroTitle = u"You're protected"_s;
        status.heroSubtitle = u"Protected \u00b7 "_s + name + u" \u00b7 "_s + clock;
        QStringList parts;
        // Each part is added only when its text is non-empty, so details can be empty, and the
        // wide layout then hides the line. When handshakeAgeSec(nowSec) tests false, the age text
        // is shown without the "Last handshake" prefix.
        if (const QString age = vpn::handshakeAgeText(details, nowSec); !age.isEmpty())
            parts << (details.handshakeAgeSec(nowSec) ? u"Last handshake "_s + age : age);
        if (const QString killSwitch = vpn::killSwitchText(details.killSwitch); !killSwitch.isEmpty())
            parts << u"Kill switch "_s + killSwitch.toLower();
        // Two parts A and B join as "A · B"; one part stands alone.
        status.details = parts.join(u" \u00b7 "_s);
    } else if (!status.busy) {
        status.color = QColor(0xFF, 0x5A, 0x5F);
        status.cardLine = u"Not secured"_s;
        status.pill = u"Unprotected"_s;
        status.heroTitle = u"Connect to VPN"_s;
        status.heroSubtitle = u"We'll find the best server for you"_s;
    } else if (controller.reconnecting()) {
        status.color = QColor(0xFF, 0xB1, 0x55);
        status.cardLine = status.pill = status.heroTitle = u"Reconnecting\u2026"_s;
        status.heroSubtitle = u"Reconnecting to "_s + name + u"\u2026"_s;
    } else if (controller._isDisconnecting()) {
        status.color = QColor(0xFF, 0xB1, 0x55);
        status.cardLine = status.pill = status.heroTitle = u"Disconnecting\u2026"_s;
        status.heroSubtitle = u"Disconnecting from "_s + name + u"\u2026"_s;
    } else {
        status.color = QColor(0xFF, 0xB1, 0x55);
        status.cardLine = status.pill = status.heroTitle = u"Connecting\u2026"_s;
        status.heroSubtitle = u"Connecting to "_s + name + u"\u2026"_s;
    }
    return status;
}

} // namespace orvo::dashboard
