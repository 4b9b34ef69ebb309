/*
 * Paints a single icon-font glyph centred in a fixed square of the given pixel size; the setters
 * store the new glyph or colour and ask for a repaint.
 */
#include "app/ui/orvo_icon.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::ui {

OrvoIcon::OrvoIcon(QChar glyph, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), symbol(glyph), px(size), tint(color)
{
    setFixedSize(size, size);
    // Purely decorative, so mouse input goes to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrvoIcon::setGlyph(QChar glyph)
{
    symbol = glyph;
    update();
}

void OrvoIcon::setColor(const QColor &color)
{
    tint = color;
    update();
}

void OrvoIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(orvoTheme().iconFont(px));
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignCenter, QString(symbol));
}

} // namespace orvo::ui
