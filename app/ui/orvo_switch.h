#pragma once
// An on/off switch in the theme: green track when on, the knob sliding on the shared curve.

#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_pressable.h"

namespace orvo::ui {

class OrvoSwitch : public OrvoPressable
{
    Q_OBJECT
public:
    explicit OrvoSwitch(QWidget *parent = nullptr);

    // Sets the state without the toggled animation (loading a stored value).
    void setCheckedImmediately(bool checked);
    QSize sizeHint() const override { return {46, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    OrvoAnimatedValue knob;
};

} // namespace orvo::ui
