/*
 * Draws the rail's settings button. A faint white rounded fill fades in with the hover animation,
 * and the glyph blends from the muted colour toward the text colour.
 */
#include "app/dashboard/bottom_button.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

_BottomButton::_BottomButton(QChar glyph, std::function<void()> onTap, QWidget *parent)
    : OrvoPressable(parent), icon(glyph), hover(this)
{
    setFixedSize(44, 44);
    setAccessibleName(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("railSettings"));
    // The callback is moved into the connection; an empty one makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { if (onTap) onTap(); });
}

void _BottomButton::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal h = hover.value();
    // Below 0.01 the fill is skipped; at full hover its alpha reaches 18 of 255.
    if (h > 0.01) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(18 * h)));
        painter.drawRoundedRect(box, 14, 14);
    }
    const QColor idle = theme.muted;
    const QColor lit = theme.text;
    // Even at full hover, the glyph blends only 80% of the way toward the text colour.
    painter.setPen(ui::orvoMix(idle, lit, h * 0.8));
    painter.setFont(theme.iconFont(18));
    painter.drawText(rect(), Qt::AlignCenter, QString(icon));
    paintFocusRing(painter, box, 14);
}

} // namespace orvo::dashboard
