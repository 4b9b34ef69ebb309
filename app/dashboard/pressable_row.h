#pragma once
// A clickable area that holds other widgets (a card header, a row of texts): the children take
// no pointer input, the whole area reacts, and it shows a faint fill while hovered.

#include "app/ui/orvo_pressable.h"

namespace orvo::dashboard {

class PressableRow : public ui::OrvoPressable
{
    Q_OBJECT
public:
    explicit PressableRow(QWidget *parent = nullptr, qreal radius = 12);
    // Call after the children are in place.
    void seal();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal corner;
};

} // namespace orvo::dashboard
