/*
 * Draws short texts as rounded chips that flow left to right and wrap onto new lines. layoutChips
 * is the one layout pass, used both for the height at a given width and for the rectangles paint
 * fills, so the reported height always matches what is drawn.
 */
#include "app/ui/orvo_chips.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace orvo::ui {

OrvoChips::OrvoChips(QStringList texts, QColor fillColor, QColor text, QWidget *parent)
    : QWidget(parent), chips(std::move(texts)), fill(fillColor), textColor(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Chips only display, so clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(chips.join(QStringLiteral(", ")));
}

QFont OrvoChips::chipFont() const
{
    return orvoTheme().font(11, QFont::Medium);
}

std::pair<QList<QRectF>, int> OrvoChips::layoutChips(int width) const
{
    const QFontMetricsF metrics(chipFont());
    QList<QRectF> rects;
    qreal x = 0, y = 0;
    for (const QString &text : chips) {
        // A chip wider than the line is cut to it rather than spilling out of the card.
        const qreal w = qMin(metrics.horizontalAdvance(text) + 2 * kPadX, qreal(qMax(width, 2 * kPadX + 1)));
        // A chip already at the start of a line never wraps, so even a full-width chip gets its
        // own line. With width 100 and chips 60 and 50 wide, the second would end at 116, so it
        // drops to y 26 and the height comes out as 46.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kHeight + kGap;
        }
        rects << QRectF(x, y, w, kHeight);
        x += w + kGap;
    }
    return {rects, chips.isEmpty() ? 0 : int(y) + kHeight};
}

void OrvoChips::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(chipFont());
    const QFontMetricsF metrics(chipFont());
    const auto rects = layoutChips(width()).first;
    for (int i = 0; i < rects.size(); ++i) {
        QPainterPath path;
        path.addRoundedRect(rects[i], 8, 8);
        painter.fillPath(path, fill);
        painter.setPen(textColor);
        const QRectF inner = rects[i].adjusted(kPadX, 0, -kPadX, 0);
        // Text is elided to the padded inner rect, so a chip cut to the line width still fits its
        // label.
        painter.drawText(inner, Qt::AlignCenter, metrics.elidedText(chips[i], Qt::ElideRight, inner.width()));
    }
}

} // namespace orvo::ui
