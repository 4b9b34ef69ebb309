/*
 * Paints a fixed 40 px round button: a disc in the card colour with a hairline edge and a centred
 * icon glyph, plus a round focus ring when focused. Hovering lightens both the disc and the glyph.
 */
#include "app/dashboard/round_button.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

RoundButton::RoundButton(QChar icon, const QString &name, QWidget *parent) : OrvoPressable(parent), glyph(icon)
{
    setFixedSize(sizeHint());
    setAccessibleName(name);
}

void RoundButton::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving half a pixel in keeps the edge stroke from being clipped at the widget's border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.card;
    if (isHovered()) fill = fill.lighter(140);
    painter.setBrush(fill);
    painter.setPen(QPen(ui::orvoHairline().color, ui::orvoHairline().width));
    painter.drawEllipse(box);
    painter.setPen(isHovered() ? theme.text : theme.muted.lighter(120));
    painter.setFont(theme.iconFont(19));
    painter.drawText(rect(), Qt::AlignCenter, QString(glyph));
    // A radius of half the height makes the focus ring follow the circle.
    paintFocusRing(painter, box, box.height() / 2);
}

} // namespace orvo::dashboard
