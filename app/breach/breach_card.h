#pragma once
// One breach in which a monitored address was found: its title, the year it happened and up to
// six kinds of leaked data. It does not react to taps.

#include "app/backend/dwm_hit.h"

#include <QWidget>

namespace orvo::breach {

class BreachCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxChips = 6;

    explicit BreachCard(const backend::DwmHit &hit, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvo::breach
