#pragma once
// The rail's settings button: a 44 by 44 rounded square with the gear, no tooltip.

#include "app/ui/orvo_hover_animation.h"
#include "app/ui/orvo_pressable.h"

#include <functional>

namespace orvo::dashboard {

class _BottomButton : public ui::OrvoPressable
{
    Q_OBJECT
public:
    _BottomButton(QChar icon, std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }
    qreal hoverAmount() const { return hover.value(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar icon;
    ui::OrvoHoverAnimation hover;
};

} // namespace orvo::dashboard
