#include "app/ui/orvo_pressable.h"

#include "app/ui/orvo_focus_ring.h"

#include <QEnterEvent>
#include <QKeyEvent>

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

void OrvoPressable::keyPressEvent(QKeyEvent *event)
{
    // Return and keypad Enter act as Space does; a held key does not repeat the action.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat() && isEnabled()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OrvoPressable::paintFocusRing(QPainter &, const QRectF &rect, qreal radius) const
{
    OrvoFocusRing::declare(const_cast<OrvoPressable *>(this), rect, radius);
}

} // namespace orvo::ui
