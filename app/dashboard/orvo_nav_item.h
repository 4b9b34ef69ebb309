#pragma once
// One entry of the bottom navigation bar.

#include <QChar>
#include <QColor>
#include <QString>

#include <optional>

namespace orvo::dashboard {

struct OrvoNavItem
{
    QChar icon;
    QString label;
    std::optional<QColor> dot;
};

} // namespace orvo::dashboard
