#pragma once
// One of the three protections the score adds up: its weight and what the user is asked to do
// while it is off.

#include <QString>

namespace orvo::dashboard {

struct ProtectionLayer
{
    QString key; // "dwm", "threat" or "vpn"
    double weight = 0;
    bool isOn = false;
    QString actionLabel;

    // "+25%", "+49.99%": two decimals only for the heavy layer.
    QString gainText() const;

    bool operator==(const ProtectionLayer &) const = default;
};

} // namespace orvo::dashboard
