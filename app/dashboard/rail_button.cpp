/*
 * A checkable pressable whose checked state follows the rail's selection, not the user's clicks. A
 * click restores the checked state from the selection target, then reports the tap. setSelected
 * sets the check, animates the selection and refreshes the hover animation, whose condition holds
 * only while the button is unchecked. Painting layers a glowing gradient square for selection, a
 * white hover fill and an icon tinted by both amounts.
 */
#include "app/dashboard/rail_button.h"

#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_tooltip.h"

#include <QPainter>

namespace orvo::dashboard {

_RailButton::_RailButton(OrvoRailDest dest, bool selected, std::function<void()> onTap, QWidget *parent)
    : OrvoPressable(parent), destination(dest), selection(selected ? 1 : 0, 260),
      hover(this, [this] { return !isChecked(); })
{
    setCheckable(true);
    setChecked(selected);
    // The rail decides what is selected; a click only reports the tap.
    setAutoExclusive(false);
    setFixedSize(44, 44);
    setAccessibleName(railDestLabel(dest));
    setObjectName(QStringLiteral("rail_") + railDestLabel(dest));
    tip = ui::OrvoTooltip::attach(this, railDestLabel(dest), std::chrono::milliseconds(350),
                                  ui::OrvoTooltip::Placement::above);
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        // selection.target() holds the last value given by the constructor or by setSelected, so
        // the button keeps that state until the rail calls setSelected.
        setChecked(selection.target() > 0.5); // undo the toggle a click makes
        if (onTap) onTap();
    });
    connect(&selection, &ui::OrvoAnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void _RailButton::setSelected(bool value)
{
    setChecked(value);
    selection.animateTo(value ? 1 : 0);
    // The refresh comes after setChecked, because hover's condition reads isChecked().
    hover.refresh();
}

void _RailButton::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal s = selection.value();
    // Hover is scaled by (1 - s), so it fades out as the selection fades in. For example, hover 1
    // with selection 0.5 gives 0.5.
    const qreal h = hover.value() * (1 - s);

    if (s > 0.01) {
        ui::paintOrbGlow(painter, box.center(), box.width() / 2 - 6, 0.22 * s, 10, 0);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        QColor top = theme.secondary;
        QColor bottom = theme.primary;
        // Fill and border alpha follow s, so the square fades in along with the selection
        // animation.
        top.setAlphaF(float(s));
        bottom.setAlphaF(float(s));
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        QColor border = theme.secondary.lighter(130);
        border.setAlphaF(float(0.6 * s));
        painter.setPen(QPen(border, 0.8));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 14, 14);
    }
    if (h > 0.01) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(18 * h)));
        painter.drawRoundedRect(box, 14, 14);
    }
    const QColor idle = theme.muted;
    const QColor lit = theme.text;
    // Idle and lit are mixed using h * 0.8, and that result is then mixed with white using s.
    const QColor icon = ui::orvoMix(ui::orvoMix(idle, lit, h * 0.8), QColor(Qt::white), s);
    painter.setPen(icon);
    painter.setFont(theme.iconFont(20));
    painter.drawText(rect(), Qt::AlignCenter, QString(railDestIcon(destination)));
    paintFocusRing(painter, box, 14);
}

} // namespace orvo::dashboard
