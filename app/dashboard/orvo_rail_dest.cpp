/*
 * Maps each side rail destination to a fixed label and icon glyph, and lists the destinations in
 * the order the rail stacks them.
 */
#include "app/dashboard/orvo_rail_dest.h"

#include "app/ui/orvo_icons.h"

namespace orvo::dashboard {

QString railDestLabel(OrvoRailDest dest)
{
    // The switch covers all five enumerators, so the empty return after it is reached only for a
    // value outside the enum.
    switch (dest) {
    case OrvoRailDest::vpn: return QStringLiteral("VPN");
    case OrvoRailDest::threat: return QStringLiteral("Threat Protection");
    case OrvoRailDest::darkWeb: return QStringLiteral("Dark Web Monitor");
    case OrvoRailDest::security: return QStringLiteral("Antivirus");
    case OrvoRailDest::apps: return QStringLiteral("Apps");
    }
    return {};
}

QChar railDestIcon(OrvoRailDest dest)
{
    switch (dest) {
    case OrvoRailDest::vpn: return ui::icons::vpnLock;
    case OrvoRailDest::threat: return ui::icons::shield;
    case OrvoRailDest::darkWeb: return ui::icons::radar;
    case OrvoRailDest::security: return ui::icons::bugReport;
    case OrvoRailDest::apps: return ui::icons::apps;
    }
    return {};
}

QList<OrvoRailDest> railDests()
{
    // The side rail builds one button per entry in this order, so reordering this list reorders
    // the rail.
    return {OrvoRailDest::vpn, OrvoRailDest::threat, OrvoRailDest::darkWeb, OrvoRailDest::security, OrvoRailDest::apps};
}

} // namespace orvo::dashboard
