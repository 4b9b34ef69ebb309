/*
 * Eases toward 1 while the control is hovered and hover is allowed, and toward 0 otherwise,
 * repainting the control on each change.
 */
#include "app/ui/orvo_hover_animation.h"

#include "app/ui/orvo_pressable.h"

namespace orvo::ui {

OrvoHoverAnimation::OrvoHoverAnimation(OrvoPressable *target, std::function<bool()> shows, int durationMs)
    : OrvoAnimatedValue(0, durationMs), control(target), allowed(std::move(shows))
{
    connect(this, &OrvoAnimatedValue::changed, target, qOverload<>(&QWidget::update));
    connect(target, &OrvoPressable::hoverChanged, this, &OrvoHoverAnimation::refresh);
}

void OrvoHoverAnimation::refresh()
{
    animateTo(control->isHovered() && (!allowed || allowed()) ? 1 : 0);
}

} // namespace orvo::ui
