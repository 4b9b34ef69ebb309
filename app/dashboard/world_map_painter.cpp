/*
 * Draws a dotted world map from code alone. Each 12 px cell centre is mapped linearly to a
 * latitude and longitude, tested against a table of land boxes, and drawn as a dot when it is
 * land. With the highlight code GB, dots in a fixed range are larger and brighter, and a glow with
 * a centre dot is added at the point from _project. All opacities scale with intensity and are
 * clamped to 0..1.
 */
#include "app/dashboard/world_map_painter.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace orvo::dashboard {

namespace {

struct LandRule
{
    // Bounds are exclusive: a point lying on a box edge is outside that box.
    double latFrom, latTo, lonFrom, lonTo;
    // Answers sea for a cut-out inside the box; null: the whole box is land.
    bool (*isSea)(double latitude, double longitude);
};

// Continents as boxes; the first box that contains a point decides, cut-outs included.
const LandRule kRules[] = {
    {24, 70, -125, -55, [](double lat, double lon) { return (lat < 30 && lon < -110) || (lat > 60 && lon > -100 && lon < -80); }},
    {60, 72, -170, -140, nullptr},
    {8, 25, -110, -77, nullptr},
    {-55, 12, -82, -34, [](double lat, double lon) { return lat > 0 && lat < 5 && lon > -50; }},
    {60, 84, -55, -10, nullptr},
    {36, 71, -10, 40, nullptr},
    {50, 60, -11, 2, nullptr},
    {36, 44, -10, 4, nullptr},
    {55, 71, 5, 31, nullptr},
    {-35, 37, -18, 52, [](double lat, double lon) { return lat < -10 && lon < 10; }},
    {12, 42, 30, 65, nullptr},
    {40, 78, 35, 180, nullptr},
    {-10, 50, 60, 145, [](double lat, double lon) { return lat > 5 && lat < 18 && lon > 82 && lon < 92; }},
    {-11, 6, 95, 142, nullptr},
    {30, 46, 130, 146, nullptr},
    {-45, -10, 110, 155, nullptr},
    {-48, -34, 165, 180, nullptr},
};

QColor withOpacity(QColor color, double opacity)
{
    // The clamp lets callers scale freely: 1.6 * intensity is already full from intensity 0.625
    // up.
    color.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return color;
}

const QColor kLandDot(0x7A, 0xA0, 0xFF);
const QColor kHighlightDot(0x4B, 0x7B, 0xFF);
const QColor kGlow(0x25, 0x63, 0xEB);

} // namespace

_WorldMapPainter::_WorldMapPainter(double intensity, QString highlightCode)
    : _intensity(intensity), _highlightCode(std::move(highlightCode))
{
}

bool _WorldMapPainter::shouldRepaint(const _WorldMapPainter &previous) const
{
    return previous._intensity != _intensity || previous._highlightCode != _highlightCode;
}

int _WorldMapPainter::columns(const QSizeF &size)
{
    // Rounding up adds a partial cell at the edge. A 100 px width gives 9 columns, and the last
    // one is centred at x 102, which maps to longitude 187.2 and lies in no land box.
    return int(std::ceil(size.width() / kCell));
}

int _WorldMapPainter::rows(const QSizeF &size)
{
    return int(std::ceil(size.height() / kCell));
}

QPointF _WorldMapPainter::cellCentre(int row, int column)
{
    return {kCell * column + kCell / 2.0, kCell * row + kCell / 2.0};
}

double _WorldMapPainter::latitudeAt(double y, const QSizeF &size)
{
    // The mapping is linear: y 0 is latitude 90 and the full height is latitude -90.
    return 90 - y / size.height() * 180;
}

double _WorldMapPainter::longitudeAt(double x, const QSizeF &size)
{
    return x / size.width() * 360 - 180;
}

QPointF _WorldMapPainter::_project(double longitude, const QSizeF &size)
{
    // By latitudeAt's scale the fixed y of 0.2 * height is latitude 54. Longitude -2 lands at
    // 178/360 of the width.
    return {(longitude + 180) / 360 * size.width(), 0.2 * size.height()};
}

bool _WorldMapPainter::_isLand(double latitude, double longitude)
{
    // The first box that contains the point decides. For example, latitude 27 and longitude -115
    // fall in the first box, its cut-out answers sea, and no later box is tried.
    for (const LandRule &rule : kRules) {
        const bool inside = latitude > rule.latFrom && latitude < rule.latTo && longitude > rule.lonFrom &&
                            longitude < rule.lonTo;
        if (!inside) continue;
        return !(rule.isSea && rule.isSea(latitude, longitude));
    }
    return false;
}

bool _WorldMapPainter::isHighlighted(const QString &highlightCode, double latitude, double longitude)
{
    return highlightCode == QLatin1String("GB") && latitude >= 49 && latitude <= 59 && longitude >= -8 &&
           longitude <= 2;
}

void _WorldMapPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // An empty size would divide by zero in latitudeAt and longitudeAt.
    if (size.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor land = withOpacity(kLandDot, 0.55 * _intensity);
    const QColor lit = withOpacity(kHighlightDot, 1.6 * _intensity);
    const int rowCount = rows(size);
    const int columnCount = columns(size);
    for (int i = 0; i < rowCount; ++i) {
        for (int j = 0; j < columnCount; ++j) {
            const QPointF centre = cellCentre(i, j);
            const double latitude = latitudeAt(centre.y(), size);
            const double longitude = longitudeAt(centre.x(), size);
            if (!_isLand(latitude, longitude)) continue;
            const bool highlight = isHighlighted(_highlightCode, latitude, longitude);
            painter.setBrush(highlight ? lit : land);
            const double radius = highlight ? 1.5 : 1.0;
            painter.drawEllipse(centre, radius, radius);
        }
    }
    if (_highlightCode == QLatin1String("GB")) {
        const QPointF marker = _project(-2, size);
        // A disc of radius 5 under a normal blur of sigma 6, as a radial falloff: the blurred
        // disc's profile is close to a Gaussian of variance sigma² + (r/2)².
        constexpr double sigma = 6;
        constexpr double disc = 5;
        // With sigma 6 and disc 5, spread is sqrt(36 + 6.25) = 6.5, peak is 1 - exp(-25/72) ≈
        // 0.29, and reach is 19.5 px.
        const double spread = std::sqrt(sigma * sigma + disc * disc / 4);
        const double peak = 1 - std::exp(-disc * disc / (2 * sigma * sigma));
        const double reach = 3 * spread;
        QRadialGradient glow(marker, reach);
        // Nine stops sample the Gaussian. Alpha is about 1.03 * intensity at the centre, and at
        // the rim exp(-4.5) leaves about 1% of that.
        for (int step = 0; step <= 8; ++step) {
            const double r = reach * step / 8.0;
            const double falloff = std::exp(-r * r / (2 * spread * spread));
            glow.setColorAt(step / 8.0, withOpacity(kGlow, 3.5 * _intensity * peak * falloff));
        }
        painter.setBrush(glow);
        painter.drawEllipse(marker, reach, reach);
        // 6 * intensity makes the centre dot fully opaque from intensity 1/6 up.
        painter.setBrush(withOpacity(kHighlightDot, 6 * _intensity));
        painter.drawEllipse(marker, 2.6, 2.6);
    }
    painter.restore();
}

} // namespace orvo::dashboard
