#pragma once
// How hovered a control looks, 0..1, easing in and out as the pointer comes and goes: the faint
// fill and lighter icon of the chrome's buttons.

#include "app/ui/orvo_animation.h"

#include <functional>

namespace orvo::ui {

class OrvoPressable;

class OrvoHoverAnimation : public OrvoAnimatedValue
{
    Q_OBJECT
public:
    // Repaints `control` as the value moves; `shows` says whether hover may show now (a selected
    // rail button does not light up); without it hover always shows.
    explicit OrvoHoverAnimation(OrvoPressable *control, std::function<bool()> shows = {}, int durationMs = 180);

    // Re-reads hover and `shows` after the control changed (selected, enabled).
    void refresh();

private:
    OrvoPressable *control;
    std::function<bool()> allowed;
};

} // namespace orvo::ui
