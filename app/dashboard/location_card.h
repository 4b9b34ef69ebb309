#pragma once
// One card of the recents strip: the flag, the name and the subtitle; a blue border while it is
// the selected location.

#include "app/ui/orvo_pressable.h"
#include "app/vpn/country.h"

namespace orvo::dashboard {

class LocationCard : public ui::OrvoPressable
{
    Q_OBJECT
public:
    static constexpr int kWidth = 132;
    static constexpr int kHeight = 108;

    LocationCard(const vpn::Country &country, bool selected, QWidget *parent = nullptr);

    const vpn::Country &country() const { return place; }
    bool selected() const { return isSelected; }
    void setSelected(bool selected);
    // The line under the name: the subtitle, or "Fastest" when there is none.
    QString subtitleText() const;
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    vpn::Country place;
    bool isSelected;
};

} // namespace orvo::dashboard
