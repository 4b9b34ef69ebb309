/*
 * Draws an indeterminate progress ring: a faint full circle with a 100-degree arc on top, turned
 * by a looping 0 to 360 animation that repaints the widget at each step. The animation runs only
 * while the widget is shown: showEvent starts it and hideEvent stops it. The colour and stroke
 * setters repaint at once.
 */
#include "app/ui/orvo_spinner.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::ui {

OrvoSpinner::OrvoSpinner(int size, QWidget *parent) : QWidget(parent), diameter(size), color(orvoTheme().progress)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin.setStartValue(0.0);
    spin.setEndValue(360.0);
    spin.setDuration(900);
    // A loop count of -1 makes the animation repeat until stopped.
    spin.setLoopCount(-1);
    // qOverload picks the no-argument update(), since QWidget::update has overloads.
    connect(&spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void OrvoSpinner::setColor(const QColor &value)
{
    color = value;
    update();
}

void OrvoSpinner::setStrokeWidth(qreal width)
{
    stroke = width;
    update();
}

void OrvoSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    spin.start();
}

void OrvoSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    spin.stop();
}

void OrvoSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so the box is inset by the stroke to keep the ring inside
    // the widget; diameter 18 with stroke 2.2 gives a box from 2.2 to 15.8.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QColor track = color;
    track.setAlphaF(0.18f);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree and run counter-clockwise, so negating turns the
    // arc clockwise; a value of 90 gives -1440.
    const int start = int(-spin.currentValue().toReal() * 16);
    painter.drawArc(box, start, 100 * 16);
}

} // namespace orvo::ui
