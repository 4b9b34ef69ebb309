#pragma once
// One tab of the bottom navigation bar: the icon in a pill, the label under it.

#include "app/dashboard/orvo_nav_item.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_pressable.h"

#include <functional>

namespace orvo::dashboard {

class _IconWithDot;

class _NavTab : public ui::OrvoPressable
{
    Q_OBJECT
public:
    _NavTab(const OrvoNavItem &item, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    const OrvoNavItem &item() const { return navItem; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);
    _IconWithDot *icon() const { return iconView; }
    QLabel *label() const { return labelView; }

    QSize sizeHint() const override { return {72, 60}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    OrvoNavItem navItem;
    _IconWithDot *iconView;
    ui::OrvoLabel *labelView;
};

} // namespace orvo::dashboard
