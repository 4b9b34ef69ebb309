/*
 * Paints a round icon button: a faint white disc while hovered, the glyph centred in the icon
 * font, then the button's circular outline handed to paintFocusRing.
 */
#include "app/ui/orvo_icon_button.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::ui {

OrvoIconButton::OrvoIconButton(QChar glyph, const QString &accessibleName, QWidget *parent, int size, int px)
    : OrvoPressable(parent), symbol(glyph), glyphPx(px), tint(orvoTheme().text)
{
    setAccessibleName(accessibleName);
    setFixedSize(size, size);
    // Tab focus only, so a mouse click on the button does not take focus.
    setFocusPolicy(Qt::TabFocus);
}

void OrvoIconButton::setGlyph(QChar glyph)
{
    symbol = glyph;
    update();
}

void OrvoIconButton::setColor(const QColor &color)
{
    tint = color;
    update();
}

void OrvoIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 18));
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    painter.setFont(orvoTheme().iconFont(glyphPx));
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignCenter, QString(symbol));
    // A square inset by one pixel, with a radius of half its side, describes the button's circle.
    paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), width() / 2.0 - 1);
}

} // namespace orvo::ui
