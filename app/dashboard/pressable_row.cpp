/*
 * A container that presses as one unit. seal() makes every descendant ignore the mouse, and
 * paintEvent draws a faint rounded hover fill and the focus ring using the row's corner radius.
 */
#include "app/dashboard/pressable_row.h"

#include <QPainter>

namespace orvo::dashboard {

PressableRow::PressableRow(QWidget *parent, qreal radius) : OrvoPressable(parent), corner(radius) {}

void PressableRow::seal()
{
    // findChildren searches recursively, so nested children are covered. Widgets added after
    // seal() still take pointer input.
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PressableRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 10));
        painter.drawRoundedRect(box, corner, corner);
    }
    paintFocusRing(painter, box, corner);
}

} // namespace orvo::dashboard
