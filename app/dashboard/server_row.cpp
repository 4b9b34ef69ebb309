/*
 * Paints one location row of the server list: flag, name, subtitle and a trailing chevron or
 * check, drawn over a tint when selected or a faint wash on hover. A coming-soon row is disabled
 * and never selectable. It is drawn faded, with a right-aligned label instead of the subtitle and
 * icon.
 */
#include "app/dashboard/server_row.h"

#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

ServerRow::ServerRow(const vpn::Country &country, Kind kind, bool selected, QWidget *parent)
    : OrvoPressable(parent), place(country), rowKind(kind), isSelected(selected && kind == Kind::available)
{
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(country.name);
    setObjectName(QStringLiteral("server_") + country.code);
    if (kind == Kind::comingSoon) {
        setEnabled(false);
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
    }
}

void ServerRow::setSelected(bool selected)
{
    selected = selected && rowKind == Kind::available;
    // An unchanged state skips the repaint.
    if (selected == isSelected) return;
    isSelected = selected;
    update();
}

QString ServerRow::subtitleText() const
{
    if (rowKind == Kind::comingSoon) return QStringLiteral("Soon");
    return place.subtitle.isEmpty() ? QStringLiteral("Available") : place.subtitle;
}

void ServerRow::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool soon = rowKind == Kind::comingSoon;
    if (isSelected) {
        QColor tint = theme.primary;
        tint.setAlphaF(0.16f);
        painter.setBrush(tint);
        QColor edge = theme.primary;
        edge.setAlphaF(0.45f);
        painter.setPen(QPen(edge, 1));
        painter.drawRoundedRect(box, 12, 12);
    } else if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 12));
        painter.drawRoundedRect(box, 12, 12);
    }
    // save and restore limit the half opacity to the flag.
    painter.save();
    if (soon) painter.setOpacity(0.5);
    painter.setFont(theme.emojiFont(20));
    painter.setPen(theme.text);
    painter.drawText(QRect(12, 0, 32, height()), Qt::AlignCenter, place.flag);
    painter.restore();

    const int textLeft = 56;
    // Text runs from x 56 to 44 px short of the right edge, which leaves room for the icon drawn
    // from width - 40. A 380 px row gives 280 px, and a longer name ends in an ellipsis.
    const int textRight = width() - 44;
    const QFont nameFont = theme.font(14.5, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(soon ? theme.muted : theme.text);
    if (soon) {
        painter.drawText(QRect(textLeft, 0, textRight - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(nameFont).elidedText(place.name, Qt::ElideRight, textRight - textLeft));
        painter.setFont(theme.font(12.5, QFont::DemiBold));
        painter.setPen(theme.faint.lighter(130));
        painter.drawText(rect().adjusted(0, 0, -16, 0), Qt::AlignVCenter | Qt::AlignRight, subtitleText());
        // Coming-soon rows stop here, with no trailing icon and no focus ring.
        return;
    }
    // In the 56 px row the name takes y 9 to 29 and the subtitle y 29 to 47, so the two lines sit
    // as a pair near the middle.
    painter.drawText(QRect(textLeft, 9, textRight - textLeft, 20), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(nameFont).elidedText(place.name, Qt::ElideRight, textRight - textLeft));
    painter.setFont(theme.font(12.5));
    painter.setPen(theme.muted);
    painter.drawText(QRect(textLeft, 29, textRight - textLeft, 18), Qt::AlignVCenter | Qt::AlignLeft, subtitleText());
    painter.setFont(theme.iconFont(isSelected ? 20 : 22));
    painter.setPen(isSelected ? theme.secondary : theme.faint.lighter(120));
    painter.drawText(QRect(width() - 40, 0, 28, height()), Qt::AlignCenter,
                     QString(isSelected ? ui::icons::check : ui::icons::chevronRight));
    paintFocusRing(painter, box, 12);
}

} // namespace orvo::dashboard
