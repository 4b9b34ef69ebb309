#include "app/dashboard/bottom_button.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

_BottomButton::_BottomButton(QChar glyph, std::function<void()> onTap, QWidget *parent)
    : OrvoPressable(parent), icon(glyph), hover(0, 180)
{
    setFixedSize(44, 44);
    setAccessibleName(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("railSettings"));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { if (onTap) onTap(); });
    connect(&hover, &ui::OrvoAnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &OrvoPressable::hoverChanged, this, [this](bool on) { hover.animateTo(on ? 1 : 0); });
}

void _BottomButton::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal h = hover.value();
    if (h > 0.01) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(18 * h)));
        painter.drawRoundedRect(box, 14, 14);
    }
    const QColor idle = theme.muted;
    const QColor lit = theme.text;
    painter.setPen(QColor::fromRgbF(idle.redF() + (lit.redF() - idle.redF()) * float(h * 0.8),
                                    idle.greenF() + (lit.greenF() - idle.greenF()) * float(h * 0.8),
                                    idle.blueF() + (lit.blueF() - idle.blueF()) * float(h * 0.8)));
    painter.setFont(theme.iconFont(18));
    painter.drawText(rect(), Qt::AlignCenter, QString(icon));
    paintFocusRing(painter, box, 14);
}

} // namespace orvo::dashboard
