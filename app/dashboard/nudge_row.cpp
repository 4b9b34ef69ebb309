/*
 * Paints a 44 px row for one protection layer: a tinted icon square, the action label, the gain in
 * green and a chevron. The layer is copied in at construction. The layout is worked out from the
 * right edge at each paint: the gain is measured first, and the label gets whatever width remains.
 */
#include "app/dashboard/nudge_row.h"

#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

NudgeRow::NudgeRow(const ProtectionLayer &layer, QWidget *parent) : OrvoPressable(parent), protection(layer)
{
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(layer.actionLabel);
    setObjectName(QStringLiteral("nudge_") + layer.key);
}

// Maps a layer key to its icon. Only "vpn" and "threat" have icons of their own; every other key,
// empty included, gets the travel icon.
QChar NudgeRow::iconFor(const QString &key)
{
    if (key == QLatin1String("vpn")) return ui::icons::vpnKey;
    if (key == QLatin1String("threat")) return ui::icons::shield;
    return ui::icons::travelExplore;
}

void NudgeRow::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 12));
        painter.drawRoundedRect(box, 10, 10);
    }
    // A 30 px square, 6 px from the left and centred vertically, so at the fixed 44 px height its
    // top is at 7.
    const QRectF iconBox(6, (height() - 30) / 2.0, 30, 30);
    QColor ground = theme.secondary;
    ground.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(iconBox, 9, 9);
    painter.setPen(theme.secondary);
    painter.setFont(theme.iconFont(17));
    painter.drawText(iconBox, Qt::AlignCenter, QString(iconFor(protection.key)));

    const QString gain = protection.gainText();
    const QFont gainFont = theme.font(13, QFont::Bold);
    // The gain is measured so it is never elided; only the label gives up space.
    const int gainWidth = QFontMetrics(gainFont).horizontalAdvance(gain);
    const int chevron = 26;
    const int textLeft = 48;
    // Worked example: width 300 and gain 40 give 300 - 26 - 40 - 14 = 220, so the label spans 48
    // to 220, which is 172 px.
    const int textRight = width() - chevron - gainWidth - 14;
    const QFont labelFont = theme.font(14, QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(theme.text);
    painter.drawText(QRect(textLeft, 0, textRight - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(labelFont).elidedText(protection.actionLabel, Qt::ElideRight, textRight - textLeft));
    painter.setFont(gainFont);
    painter.setPen(theme.good);
    // The gain box starts 6 px before the chevron, which leaves an 8 px gap after the label's
    // right edge.
    painter.drawText(QRect(width() - chevron - gainWidth - 6, 0, gainWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
                     gain);
    painter.setFont(theme.iconFont(20));
    painter.setPen(theme.faint.lighter(120));
    painter.drawText(QRect(width() - chevron, 0, chevron - 2, height()), Qt::AlignCenter, QString(ui::icons::chevronRight));
    paintFocusRing(painter, box, 10);
}

} // namespace orvo::dashboard
