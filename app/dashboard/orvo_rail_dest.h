#pragma once
// The destinations of the side rail, each with its icon and its label (also its tooltip).

#include <QChar>
#include <QList>
#include <QString>

namespace orvo::dashboard {

enum class OrvoRailDest { vpn, threat, darkWeb, security, apps };

QString railDestLabel(OrvoRailDest dest);
QChar railDestIcon(OrvoRailDest dest);
// In rail order.
QList<OrvoRailDest> railDests();

} // namespace orvo::dashboard
