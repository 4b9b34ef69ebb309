/*
 * Paints a gradient tile with a centred white icon glyph, leaving a fixed margin on every side for
 * an optional halo. The constructor fixes the widget size once from the side length. The setters
 * only store state and schedule a repaint, and paintEvent draws the halo, then the tile, then the
 * glyph.
 */
#include "app/dashboard/icon_tile.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QRadialGradient>

namespace orvo::dashboard {

namespace {
// Margin on each side kept free for the halo: a 40 px tile becomes a 56 by 56 widget.
constexpr int kGlowRoom = 8;
}

IconTile::IconTile(QChar icon, const QList<QColor> &gradient, int px, QWidget *parent)
    : QWidget(parent), glyph(icon), colors(gradient), side(px)
{
    setFixedSize(sizeHint());
    // Mouse events pass through to whatever lies underneath, so the tile never takes clicks
    // itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize IconTile::sizeHint() const
{
    return {side + 2 * kGlowRoom, side + 2 * kGlowRoom};
}

void IconTile::set(QChar icon, const QList<QColor> &gradient)
{
    // Skips the repaint when neither the glyph nor the colours changed.
    if (icon == glyph && gradient == colors) return;
    glyph = icon;
    colors = gradient;
    update();
}

void IconTile::setGlow(bool on)
{
    glow = on;
    update();
}

void IconTile::setTileOpacity(qreal value)
{
    opacity = value;
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QRectF tile(kGlowRoom, kGlowRoom, side, side);
    // The halo needs at least two colours and uses the middle one (index 1 of two or three). It
    // fades from 45% alpha at 55% of the radius to clear at the widget's edge.
    if (glow && colors.size() > 1) {
        QColor middle = colors[colors.size() / 2];
        QRadialGradient halo(tile.center(), side / 2.0 + kGlowRoom);
        middle.setAlphaF(0.45f);
        halo.setColorAt(0.55, middle);
        middle.setAlphaF(0);
        halo.setColorAt(1, middle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(tile.center(), side / 2.0 + kGlowRoom, side / 2.0 + kGlowRoom);
    }
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    // Spreads the stops evenly along the diagonal, so three colours land at 0, 0.5 and 1. A single
    // colour sits at 0, which gives a solid fill without dividing by zero.
    for (int i = 0; i < colors.size(); ++i) fill.setColorAt(colors.size() == 1 ? 0 : qreal(i) / (colors.size() - 1), colors[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Corner radius and glyph size scale with the side: 28% and half.
    painter.drawRoundedRect(tile, side * 0.28, side * 0.28);
    painter.setPen(Qt::white);
    painter.setFont(ui::orvoTheme().iconFont(side * 0.5));
    painter.drawText(tile, Qt::AlignCenter, QString(glyph));
}

} // namespace orvo::dashboard
