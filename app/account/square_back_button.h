#pragma once
// The back control of a pushed account page: a small rounded square with an arrow.

#include "app/ui/orvo_pressable.h"

namespace orvo::account {

class SquareBackButton : public ui::OrvoPressable
{
    Q_OBJECT
public:
    explicit SquareBackButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvo::account
