/*
 * Paints a rounded search box with an icon and a hint. It acts as a pressable when interactive and
 * as an inert hint otherwise. An accessibility factory, installed once per process, makes the
 * inert kind read as static text instead of a button.
 */
#include "app/dashboard/search_bar.h"

#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace orvo::dashboard {

namespace {

// The static box is a hint on the page, not a control: a screen reader must not offer to press it.
QAccessibleInterface *staticSearchBox(const QString &, QObject *object)
{
    auto *bar = qobject_cast<SearchBar *>(object);
    // Qt asks the factory about each object, so returning null leaves other widgets and
    // interactive bars with their default interface.
    if (!bar || bar->interactive()) return nullptr;
    return new QAccessibleWidget(bar, QAccessible::StaticText, bar->hint());
}

} // namespace

SearchBar::SearchBar(const QString &hint, bool interactive, QWidget *parent)
    : OrvoPressable(parent), _interactive(interactive)
{
    // A function-local static runs the installation only on the first construction. The comma
    // makes the expression yield true, so it can initialise a bool.
    static const bool factoryInstalled = (QAccessible::installFactory(staticSearchBox), true);
    Q_UNUSED(factoryInstalled);
    setText(hint);
    setAccessibleName(hint);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!interactive) {
        // Clicks fall through to whatever lies beneath, and the box never takes keyboard focus.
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
    // The text starts at x 46, after the icon's slot from 14 to 36 plus a gap, and stops 14 px
    // short of the right edge.
    painter.drawText(rect().adjusted(46, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(painter, box, 14);
}

} // namespace orvo::dashboard
