#include "app/dashboard/icon_with_dot.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

namespace {
// Room around the icon for the dot that pokes out 2 above and 3 to the right.
constexpr int kPad = 6;
} // namespace

_IconWithDot::_IconWithDot(QChar glyph, int size, const QColor &tint, std::optional<QColor> dot, const QColor &ringColor,
                           QWidget *parent)
    : QWidget(parent), icon(glyph), px(size), color(tint), dotColor(dot), ring(ringColor)
{
    setFixedSize(size + 2 * kPad, size + 2 * kPad);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void _IconWithDot::setColor(const QColor &tint)
{
    color = tint;
    update();
}

void _IconWithDot::setDot(std::optional<QColor> dot)
{
    dotColor = dot;
    update();
}

QRect _IconWithDot::iconRect() const
{
    return {kPad, kPad, px, px};
}

QRectF _IconWithDot::dotRect() const
{
    if (!dotColor) return {};
    const QRect box = iconRect();
    // Its top-right corner sits 2 above and 3 to the right of the icon's box.
    return {box.right() + 1 + 3.0 - kDot, box.top() - 2.0, qreal(kDot), qreal(kDot)};
}

void _IconWithDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    painter.setFont(ui::orvoTheme().iconFont(px));
    painter.drawText(iconRect(), Qt::AlignCenter, QString(icon));
    if (dotColor) {
        const QRectF dot = dotRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        painter.drawEllipse(dot.adjusted(-kRing, -kRing, kRing, kRing));
        painter.setBrush(*dotColor);
        painter.drawEllipse(dot);
    }
}

} // namespace orvo::dashboard
