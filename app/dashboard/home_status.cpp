#include "app/dashboard/home_status.h"

#include "app/dashboard/connection_controller.h"

namespace orvo::dashboard {

using namespace Qt::StringLiterals;

HomeStatus HomeStatus::of(const ConnectionController &controller)
{
    HomeStatus status;
    status.connected = controller._isConnected();
    status.busy = controller._isBusy();
    status.country = controller.shownCountry();
    const QString name = status.country.name;
    if (status.connected && !status.busy) {
        const QString clock = ConnectionController::_fmtElapsed(controller.elapsed());
        status.color = QColor(0x21, 0xC9, 0x82);
        status.cardLine = u"Protected \u00b7 "_s + clock;
        status.pill = u"Protected \u00b7 "_s + name;
        status.heroTitle = u"You're protected"_s;
        status.heroSubtitle = u"Protected \u00b7 "_s + name + u" \u00b7 "_s + clock;
    } else if (!status.busy) {
        status.color = QColor(0xFF, 0x5A, 0x5F);
        status.cardLine = u"Not secured"_s;
        status.pill = u"Unprotected"_s;
        status.heroTitle = u"Connect to VPN"_s;
        status.heroSubtitle = u"We'll find the best server for you"_s;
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
