#pragma once
// Draws the protection score ring: a faint track and an arc from the top, clockwise.

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvo::dashboard {

class _RingPainter
{
public:
    static constexpr double kStroke = 7;

    _RingPainter(double progress, QColor color);

    void paint(QPainter &painter, const QRectF &box) const;
    bool shouldRepaint(const _RingPainter &previous) const;

    double progress() const { return _progress; }
    QColor color() const { return _color; }

private:
    double _progress;
    QColor _color;
};

} // namespace orvo::dashboard
