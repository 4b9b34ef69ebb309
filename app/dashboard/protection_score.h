#pragma once
// The three protections rolled into one number between 0 and 99.99, with its band and tagline.
// Built afresh from the home screen's flags each time the score card is drawn.

#include "app/dashboard/protection_layer.h"

#include <QColor>
#include <QList>

namespace orvo::dashboard {

class ProtectionScore
{
public:
    static constexpr double kMaximum = 99.99;

    ProtectionScore(bool dwmOn, bool threatOn, bool vpnOn);

    const QList<ProtectionLayer> &layers() const { return _layers; }
    double value() const;
    double fraction() const { return value() / kMaximum; }
    QString band() const;
    QColor bandColor() const;
    QString tagline() const;
    QList<ProtectionLayer> offLayers() const;
    // What the ring's centre reads: "99.99" at the top, otherwise the whole number.
    QString centreText() const;

private:
    QList<ProtectionLayer> _layers;
};

} // namespace orvo::dashboard
