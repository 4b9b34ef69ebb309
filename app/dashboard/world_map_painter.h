#pragma once
// Draws the dotted world map: a 12 px grid of dots over a coarse land test made of latitude and
// longitude boxes, with the United Kingdom highlighted and marked when asked. No map data files.

#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace orvo::dashboard {

class _WorldMapPainter
{
public:
    static constexpr int kCell = 12;

    _WorldMapPainter(double intensity, QString highlightCode);

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const _WorldMapPainter &previous) const;

    // The cell grid of a box: ceil(W / 12) by ceil(H / 12).
    static int columns(const QSizeF &size);
    static int rows(const QSizeF &size);
    // Latitude and longitude of the centre of cell (row, column).
    static QPointF cellCentre(int row, int column);
    static double latitudeAt(double y, const QSizeF &size);
    static double longitudeAt(double x, const QSizeF &size);
    // Where a longitude lands; the y is fixed at a fifth of the height.
    static QPointF _project(double longitude, const QSizeF &size);
    static bool _isLand(double latitude, double longitude);
    static bool isHighlighted(const QString &highlightCode, double latitude, double longitude);

    double intensity() const { return _intensity; }
    const QString &highlightCode() const { return _highlightCode; }

private:
    double _intensity;
    QString _highlightCode;
};

} // namespace orvo::dashboard
