/*
 * Builds the bottom bar: a row of equal-stretch tabs on a dark fill, with a hairline along the
 * top. The bar holds the selected index. Each tab's tap reports its position, and setCurrent
 * pushes the selection to every tab. setItems replaces all the tabs and marks the one at the
 * stored index.
 */
#include "app/dashboard/orvo_bottom_nav.h"

#include "app/dashboard/nav_tab.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvo::dashboard {

QColor OrvoBottomNav::barColor()
{
    return ui::orvoTheme().nearBlack;
}

OrvoBottomNav::OrvoBottomNav(int currentIndex, std::function<void(int)> callback, const QList<OrvoNavItem> &items,
                             QWidget *parent)
    : QWidget(parent), index(currentIndex), onTab(std::move(callback))
{
    setObjectName(QStringLiteral("OrvoBottomNav"));
    // A desktop window has no bottom safe area to add.
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The 1 px top margin keeps the tabs off the hairline.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    setItems(items);
}

void OrvoBottomNav::setItems(const QList<OrvoNavItem> &items)
{
    // deleteLater defers destruction to the event loop instead of deleting at once.
    for (_NavTab *tab : std::as_const(tabs)) tab->deleteLater();
    tabs.clear();
    for (int i = 0; i < items.size(); ++i) {
        // Each tab captures its own index. A null callback makes taps do nothing.
        auto *tab = new _NavTab(items[i], i == index, [this, i] { if (onTab) onTab(i); }, this);
        layout()->addWidget(tab);
        static_cast<QHBoxLayout *>(layout())->setStretch(i, 1);
        tabs.append(tab);
    }
}

void OrvoBottomNav::setCurrent(int value)
{
    index = value;
    // Does not fire the callback. A value outside the tab range leaves every tab unselected.
    for (int i = 0; i < tabs.size(); ++i) tabs[i]->setSelected(i == value);
}

void OrvoBottomNav::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), barColor());
    const ui::OrvoHairline hairline = ui::orvoHairline();
    painter.setPen(QPen(hairline.color, hairline.width));
    // Drawn at half the pen width so the whole stroke lies inside the top edge.
    painter.drawLine(QPointF(0, hairline.width / 2), QPointF(width(), hairline.width / 2));
}

} // namespace orvo::dashboard
