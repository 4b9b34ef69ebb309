/*
 * Builds three fixed layers: Dark Web Monitor and Threat Protection at 25 each, and the VPN at
 * 49.99. The value is the sum of the weights of the layers that are on. The band, colour, tagline
 * and centre text are all derived from that sum or from the list of layers that are off.
 */
#include "app/dashboard/protection_score.h"

#include <cmath>

namespace orvo::dashboard {

using namespace Qt::StringLiterals;

ProtectionScore::ProtectionScore(bool dwmOn, bool threatOn, bool vpnOn)
    : _layers{{u"dwm"_s, 25, dwmOn, u"Turn on Dark Web Monitor"_s},
              {u"threat"_s, 25, threatOn, u"Turn on Threat Protection"_s},
              {u"vpn"_s, 49.99, vpnOn, u"Connect VPN"_s}}
{
}

double ProtectionScore::value() const
{
    double sum = 0;
    for (const ProtectionLayer &layer : _layers)
        if (layer.isOn) sum += layer.weight;
    return sum;
}

QString ProtectionScore::band() const
{
    const double v = value();
    // The possible sums are 0, 25, 49.99, 50, 74.99 and 99.99. So 25 and 49.99 are Basic, 50 and
    // 74.99 are Strong, and only all three layers on reaches Maximum.
    if (v <= 0) return u"Exposed"_s;
    if (v < 50) return u"Basic"_s;
    if (v >= 99) return u"Maximum protection"_s;
    return u"Strong"_s;
}

QColor ProtectionScore::bandColor() const
{
    const double v = value();
    if (v <= 0) return {0xFF, 0x5A, 0x5F};
    if (v < 50) return {0xFF, 0xB1, 0x55};
    if (v >= 99) return {0x21, 0xC9, 0x82};
    return {0x3B, 0x82, 0xF6};
}

QString ProtectionScore::tagline() const
{
    const QList<ProtectionLayer> off = offLayers();
    if (off.isEmpty()) return u"You're fully protected."_s;
    if (off.size() == _layers.size()) return u"Turn on protection to secure your device."_s;
    for (const ProtectionLayer &layer : off)
        if (layer.key == u"vpn"_s) return u"You're partly protected \u2014 connect the VPN to reach 99.99%."_s;
    return u"Almost there \u2014 turn on the rest for full protection."_s;
}

QList<ProtectionLayer> ProtectionScore::offLayers() const
{
    QList<ProtectionLayer> off;
    for (const ProtectionLayer &layer : _layers)
        if (!layer.isOn) off.append(layer);
    return off;
}

QString ProtectionScore::centreText() const
{
    const double v = value();
    if (v >= 99) return u"99.99"_s;
    // Below the top, the sum is rounded to a whole number: 74.99 shows as 75 and 49.99 shows as
    // 50.
    return QString::number(std::llround(v));
}

} // namespace orvo::dashboard
