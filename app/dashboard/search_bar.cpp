#include "app/dashboard/search_bar.h"

#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

SearchBar::SearchBar(const QString &hint, bool interactive, QWidget *parent) : OrvoPressable(parent)
{
    setText(hint);
    setAccessibleName(hint);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!interactive) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
    }
}

void SearchBar::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(isHovered() ? QColor(255, 255, 255, 16) : QColor(255, 255, 255, 9));
    painter.setPen(QPen(ui::orvoHairline().color, ui::orvoHairline().width));
    painter.drawRoundedRect(box, 14, 14);
    painter.setPen(theme.muted);
    painter.setFont(theme.iconFont(20));
    painter.drawText(QRect(14, 0, 22, height()), Qt::AlignCenter, QString(ui::icons::search));
    painter.setFont(theme.font(14.5));
    painter.drawText(rect().adjusted(46, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(painter, box, 14);
}

} // namespace orvo::dashboard
