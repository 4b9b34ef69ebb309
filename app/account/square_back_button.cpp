/*
 * Draws a 40 by 40 back button: a rounded, translucent white square with a hairline border, a
 * centered arrow icon and a focus ring.
 */
#include "app/account/square_back_button.h"

#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::account {

SquareBackButton::SquareBackButton(QWidget *parent) : OrvoPressable(parent)
{
    setAccessibleName(QStringLiteral("Back"));
    setToolTip(QStringLiteral("Back"));
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
}

void SquareBackButton::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::OrvoHairline hairline = ui::orvoHairline();
    // Inset by half a pixel so the border stroke stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hairline.color, hairline.width));
    // Fill opacity is 30 when pressed, 22 when hovered and 12 at rest; pressed takes precedence
    // over hovered.
    painter.setBrush(QColor(255, 255, 255, isDown() ? 30 : isHovered() ? 22 : 12));
    painter.drawRoundedRect(box, 12, 12);
    painter.setFont(theme.iconFont(20));
    painter.setPen(theme.text);
    painter.drawText(rect(), Qt::AlignCenter, QString(ui::icons::arrowBack));
    paintFocusRing(painter, box, 12);
}

} // namespace orvo::account
