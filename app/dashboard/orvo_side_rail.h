/*
 * Declares the side rail. It owns one _RailButton per destination and the settings button, keeps
 * the selected destination in `selected`, and lets callers look up a button by its destination.
 */
#pragma once
// The wide layout's side rail: the badge, one button per destination, the settings button.

#include "app/dashboard/orvo_rail_dest.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace orvo::dashboard {

class _RailButton;
class _BottomButton;

class OrvoSideRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 80;

    OrvoSideRail(OrvoRailDest current, std::function<void(OrvoRailDest)> onDest, std::function<void()> onSettings,
                 QWidget *parent = nullptr);

    OrvoRailDest current() const { return selected; }
    void setCurrent(OrvoRailDest dest);
    // Returns nullptr when no button has that destination.
    _RailButton *button(OrvoRailDest dest) const;
    _BottomButton *settingsButton() const { return settings; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OrvoRailDest selected;
    QList<_RailButton *> buttons;
    _BottomButton *settings;
};

} // namespace orvo::dashboard
