/*
 * Builds one bottom-bar tab: an icon with an optional dot above a label, in a vertical layout,
 * with a tinted pill behind the icon while it is selected. The tab is checkable, but a click never
 * changes its own state. It only reports the tap, and the owner then calls setSelected.
 * setSelected sets the checked state and recolours the icon and the label through restyle.
 */
#include "app/dashboard/nav_tab.h"

#include "app/dashboard/icon_with_dot.h"
#include "app/dashboard/orvo_bottom_nav.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvo::dashboard {

_NavTab::_NavTab(const OrvoNavItem &item, bool selected, std::function<void()> onTap, QWidget *parent)
    : OrvoPressable(parent), navItem(item)
{
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(item.label);
    setObjectName(QStringLiteral("tab_") + item.label);
    // Expanding in both directions so the tabs can share the bar's width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 6);
    column->setSpacing(0);
    // The dot's ring takes the bar colour, so against the bar the dot looks cut out of the icon.
    iconView = new _IconWithDot(item.icon, 22, ui::orvoTheme().muted, item.dot, OrvoBottomNav::barColor(), this);
    column->addWidget(iconView, 0, Qt::AlignHCenter);
    labelView = new ui::OrvoLabel(item.label, this);
    labelView->setAlignment(Qt::AlignHCenter);
    // Clicks on the label fall through to the tab.
    labelView->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(labelView, 0, Qt::AlignHCenter);
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        // QAbstractButton has already toggled a checkable button before clicked fires. Flipping it
        // back undoes that, so selection changes only through setSelected.
        setChecked(!isChecked()); // the bar decides what is selected
        if (onTap) onTap();
    });
    // Applies the first colours and font, because the setChecked call above does not restyle.
    restyle();
}

void _NavTab::setSelected(bool value)
{
    setChecked(value);
    restyle();
}

void _NavTab::restyle()
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    // The theme's secondary blue, not the action blue: at 11 px on the dark bar the action blue
    // reads at 3.7:1, under the 4.5:1 small text needs; the secondary reads at 5.1:1.
    const QColor color = isChecked() ? theme.secondary : theme.muted;
    iconView->setColor(color);
    labelView->setFont(theme.font(11, isChecked() ? QFont::Bold : QFont::Medium));
    labelView->setColor(color);
    update();
}

void _NavTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect icon = iconView->geometry();
    // The pill is 56 px wide, centred on the icon and 1 px inside its top and bottom. A radius of
    // half its height gives it round ends.
    const QRectF pill(icon.center().x() - 28, icon.top() + 1, 56, icon.height() - 2);
    if (isChecked()) {
        QColor tint = ui::orvoTheme().primary;
        tint.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    } else if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 12));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    // Inset so the ring, drawn outside this outline, stays inside the bar.
    paintFocusRing(painter, QRectF(rect()).adjusted(6, 5, -6, -5), 12);
}

} // namespace orvo::dashboard
