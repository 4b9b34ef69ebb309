/*
 * Draws one fixed-size card for a country: the flag, the elided name and the subtitle, lightened
 * on hover, with a border colour that shows selection. The country is copied in at construction
 * and never changes. Only the selected flag can change, and it repaints only on a real change.
 * Each card gets an object name built from its country code.
 */
#include "app/dashboard/location_card.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

LocationCard::LocationCard(const vpn::Country &country, bool selected, QWidget *parent)
    : OrvoPressable(parent), place(country), isSelected(selected)
{
    setFixedSize(kWidth, kHeight);
    setAccessibleName(country.name);
    setObjectName(QStringLiteral("location_") + country.code);
}

void LocationCard::setSelected(bool selected)
{
    if (selected == isSelected) return;
    isSelected = selected;
    update();
}

QString LocationCard::subtitleText() const
{
    return place.subtitle.isEmpty() ? QStringLiteral("Fastest") : place.subtitle;
}

void LocationCard::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1.5 px selected pen so the whole stroke stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = theme.card;
    // Hover lightens the card fill by 35%.
    if (isHovered()) fill = fill.lighter(135);
    painter.setBrush(fill);
    if (isSelected) painter.setPen(QPen(theme.primary, 1.5));
    else painter.setPen(QPen(ui::orvoHairline().color, ui::orvoHairline().width));
    painter.drawRoundedRect(box, 16, 16);

    painter.setFont(theme.emojiFont(24));
    painter.setPen(theme.text);
    // The rows sit at fixed heights: the flag at y 12, the name at 56 and the subtitle at 78. Each
    // row is inset 14 px from both sides, which is where width() - 28 comes from.
    painter.drawText(QRect(14, 12, width() - 28, 34), Qt::AlignLeft | Qt::AlignVCenter, place.flag);
    const QFont nameFont = theme.font(14, QFont::DemiBold);
    painter.setFont(nameFont);
    const QFontMetrics metrics(nameFont);
    // Elided to the inner width so a long name ends in an ellipsis rather than running past the
    // card.
    painter.drawText(QRect(14, 56, width() - 28, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(place.name, Qt::ElideRight, width() - 28));
    painter.setFont(theme.font(12));
    painter.setPen(theme.muted);
    const QFontMetrics small(theme.font(12));
    painter.drawText(QRect(14, 78, width() - 28, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     small.elidedText(subtitleText(), Qt::ElideRight, width() - 28));
    paintFocusRing(painter, box, 16);
}

} // namespace orvo::dashboard
