/*
 * Declares the narrow layout's bottom bar. It holds the selected index, the callback handed in at
 * construction and one _NavTab pointer per item, and it paints its own background in paintEvent.
 */
#pragma once
// The narrow layout's bottom navigation bar: the items side by side in equal widths.

#include "app/dashboard/orvo_nav_item.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace orvo::dashboard {

class _NavTab;

class OrvoBottomNav : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static QColor barColor();

    OrvoBottomNav(int currentIndex, std::function<void(int)> onTab, const QList<OrvoNavItem> &items,
                  QWidget *parent = nullptr);

    int current() const { return index; }
    void setCurrent(int index);
    void setItems(const QList<OrvoNavItem> &items);
    // QList::value returns nullptr for an index outside 0..count()-1, so callers must check the
    // result.
    _NavTab *tab(int index) const { return tabs.value(index); }
    int count() const { return int(tabs.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int index;
    std::function<void(int)> onTab;
    QList<_NavTab *> tabs;
};

} // namespace orvo::dashboard
