/*
 * Paints the card behind a single padded child: card fill, hairline border and the given corner
 * radius.
 */
#include "app/ui/orvo_glass.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::ui {

OrvoGlass::OrvoGlass(QWidget *child, int padding, qreal radius, QWidget *parent)
    : OrvoSingleChild(padding, parent), inner(padding), corner(radius)
{
    if (child) setChild(child);
}

void OrvoGlass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OrvoHairline hairline = orvoHairline();
    const qreal half = hairline.width / 2;
    // Insetting by half the pen width keeps the whole hairline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(hairline.color, hairline.width));
    painter.setBrush(orvoTheme().card);
    painter.drawRoundedRect(box, corner, corner);
}

} // namespace orvo::ui
