#pragma once
// One destination of the side rail: a 44-high rounded square with the destination's icon.

#include "app/dashboard/orvo_rail_dest.h"
#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_hover_animation.h"
#include "app/ui/orvo_pressable.h"

#include <functional>

namespace orvo::ui {
class OrvoTooltip;
}

namespace orvo::dashboard {

class _RailButton : public ui::OrvoPressable
{
    Q_OBJECT
public:
    _RailButton(OrvoRailDest dest, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    OrvoRailDest dest() const { return destination; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);
    ui::OrvoTooltip *tooltip() const { return tip; }
    // 0..1 as drawn now: how selected, how hovered (hover shows only on unselected buttons).
    qreal selectedAmount() const { return selection.value(); }
    qreal hoverAmount() const { return hover.value(); }

    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OrvoRailDest destination;
    ui::OrvoAnimatedValue selection;
    ui::OrvoHoverAnimation hover;
    ui::OrvoTooltip *tip;
};

} // namespace orvo::dashboard
