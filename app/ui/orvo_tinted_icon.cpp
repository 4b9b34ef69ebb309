/*
 * A fixed square that lets mouse events pass through. It paints a rounded rectangle in the primary
 * colour at alpha 0x33, then the glyph centred on it in the secondary colour, using the icon font
 * at the given pixel size.
 */
#include "app/ui/orvo_tinted_icon.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::ui {

OrvoTintedIcon::OrvoTintedIcon(QChar glyph, int box, int size, qreal radius, QWidget *parent)
    : QWidget(parent), symbol(glyph), px(size), corner(radius)
{
    setFixedSize(box, box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrvoTintedIcon::paintEvent(QPaintEvent *)
{
    const OrvoTheme &theme = orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = theme.primary;
    tint.setAlpha(0x33);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // The same corner radius is used for x and y, so all four corners match.
    painter.drawRoundedRect(QRectF(rect()), corner, corner);
    painter.setPen(theme.secondary);
    painter.setFont(theme.iconFont(px));
    painter.drawText(rect(), Qt::AlignCenter, QString(symbol));
}

} // namespace orvo::ui
