/*
 * Draws a pill-shaped label whose text and fill share one colour, with the fill at 18% alpha. The
 * width follows the text, so set calls updateGeometry to let layouts resize the badge. It does
 * nothing when the text and colour are unchanged.
 */
#include "app/dashboard/orvo_badge.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

namespace {
// sizeHint and paintEvent share one font, so the measured width matches the drawn text.
QFont badgeFont()
{
    return ui::orvoTheme().font(11, QFont::Bold, 0.2);
}
} // namespace

OrvoBadge::OrvoBadge(const QString &text, const QColor &color, QWidget *parent) : QWidget(parent), word(text), tint(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void OrvoBadge::set(const QString &text, const QColor &color)
{
    if (text == word && color == tint) return;
    word = text;
    tint = color;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize OrvoBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    // 8 px of padding on each side of the text; the height is always 20.
    return {metrics.horizontalAdvance(word) + 16, 20};
}

void OrvoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ground = tint;
    ground.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height gives fully round ends.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(tint);
    painter.setFont(badgeFont());
    painter.drawText(rect(), Qt::AlignCenter, word);
}

} // namespace orvo::dashboard
