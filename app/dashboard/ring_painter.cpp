/*
 * Paints a progress ring into a box: a faint full circle as the track, then an arc in the given
 * colour that starts at twelve o'clock and runs clockwise. A fresh painter describes each frame,
 * and shouldRepaint compares its progress and colour with those of the previous one.
 */
#include "app/dashboard/ring_painter.h"

#include <QPainter>

#include <cmath>

namespace orvo::dashboard {

_RingPainter::_RingPainter(double progress, QColor color) : _progress(progress), _color(std::move(color)) {}

bool _RingPainter::shouldRepaint(const _RingPainter &previous) const
{
    return previous._progress != _progress || previous._color != _color;
}

void _RingPainter::paint(QPainter &painter, const QRectF &box) const
{
    const double side = qMin(box.width(), box.height());
    const QPointF centre = box.center();
    // The pen is centred on the path, so taking the stroke off the side keeps the outer edge
    // inside the box: an 84 px square gives radius 38.5, and the edge reaches 42.
    const double radius = (side - kStroke) / 2;
    if (radius <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 31), kStroke));
    painter.drawEllipse(centre, radius, radius);
    if (_progress > 0) {
        QPen arc(_color, kStroke);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
        const int sweep = -int(std::lround(qMin(_progress, 1.0) * 360 * 16));
        // At 1 or more the whole circle is drawn in the colour. Below 1, progress 0.25 gives a
        // sweep of -1440, a quarter turn clockwise from the top.
        if (_progress >= 1) painter.drawEllipse(circle);
        else painter.drawArc(circle, 90 * 16, sweep);
    }
    painter.restore();
}

} // namespace orvo::dashboard
