/*
 * Builds the rail from top to bottom: a 56-pixel gap, the 38-pixel rounded brand badge, one
 * _RailButton per destination in railDests() order, a stretch, and then the settings button pinned
 * near the bottom. The rail owns the selection. Buttons only report taps through onDest, and
 * setCurrent pushes the chosen destination to every button. paintEvent draws a translucent dark
 * fill and a hairline along the right edge.
 */
#include "app/dashboard/orvo_side_rail.h"

#include "app/dashboard/bottom_button.h"
#include "app/dashboard/rail_button.h"
#include "app/ui/orvo_assets.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::dashboard {

OrvoSideRail::OrvoSideRail(OrvoRailDest current, std::function<void(OrvoRailDest)> onDest,
                           std::function<void()> onSettings, QWidget *parent)
    : QWidget(parent), selected(current)
{
    setObjectName(QStringLiteral("OrvoSideRail"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(56);
    auto *badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("railBadge"));
    badge->setFixedSize(38, 38);
    badge->setPixmap(ui::roundedAsset(QStringLiteral("assets/brand/orvo_badge.png"), 38, 11, devicePixelRatioF()));
    badge->setAccessibleName(QStringLiteral("Orvo VPN"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    for (OrvoRailDest dest : railDests()) {
        // Each lambda captures its own dest by value and checks whether onDest is empty, so an
        // empty callback makes taps do nothing.
        auto *button = new _RailButton(dest, dest == current, [onDest, dest] { if (onDest) onDest(dest); }, this);
        buttons.append(button);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addSpacing(10);
    }
    column->addStretch(1);
    settings = new _BottomButton(ui::icons::settings, std::move(onSettings), this);
    column->addWidget(settings, 0, Qt::AlignHCenter);
    column->addSpacing(12);
}

void OrvoSideRail::setCurrent(OrvoRailDest dest)
{
    selected = dest;
    // Each destination has exactly one button, so one button ends up selected and all the others
    // are cleared.
    for (_RailButton *button : std::as_const(buttons)) button->setSelected(button->dest() == dest);
}

_RailButton *OrvoSideRail::button(OrvoRailDest dest) const
{
    for (_RailButton *button : buttons) {
        if (button->dest() == dest) return button;
    }
    return nullptr;
}

void OrvoSideRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 82));
    const ui::OrvoHairline hairline = ui::orvoHairline();
    painter.setPen(QPen(hairline.color, hairline.width));
    // The line's centre sits half a stroke in from the right edge, so the whole stroke falls
    // inside the widget. For example, a width of 80 and a stroke of 1 put the line at x = 79.5.
    const qreal x = width() - hairline.width / 2;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

} // namespace orvo::dashboard
