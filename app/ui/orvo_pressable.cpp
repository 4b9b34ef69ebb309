#include "app/ui/orvo_pressable.h"

#include "app/ui/orvo_theme.h"

#include <QEnterEvent>
#include <QPainter>

namespace orvo::ui {

OrvoPressable::OrvoPressable(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void OrvoPressable::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void OrvoPressable::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void OrvoPressable::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A disabled control gets no leave event; drop the hover look with it.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) setHovered(false);
}

void OrvoPressable::setHovered(bool value)
{
    if (hovered == value) return;
    hovered = value;
    update();
    emit hoverChanged(value);
}

void OrvoPressable::paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const
{
    // Only a keyboard user needs the ring; a click focuses too and would leave it drawn.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    painter.save();
    QColor ring = orvoTheme().secondary;
    ring.setAlphaF(0.7f);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace orvo::ui
