#pragma once
// A row of the desktop server list. An available location shows its subtitle (or "Available")
// and, when selected, a blue tint and a check; a coming-soon one is muted, reads "Soon" and does
// not react.

#include "app/ui/orvo_pressable.h"
#include "app/vpn/country.h"

namespace orvo::dashboard {

class ServerRow : public ui::OrvoPressable
{
    Q_OBJECT
public:
    enum class Kind { available, comingSoon };

    ServerRow(const vpn::Country &country, Kind kind, bool selected, QWidget *parent = nullptr);

    const vpn::Country &country() const { return place; }
    Kind kind() const { return rowKind; }
    bool selected() const { return isSelected; }
    void setSelected(bool selected);
    QString subtitleText() const;
    QSize sizeHint() const override { return {380, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    vpn::Country place;
    Kind rowKind;
    bool isSelected;
};

} // namespace orvo::dashboard
