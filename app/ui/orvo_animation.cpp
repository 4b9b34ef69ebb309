/*
 * Eases one number toward each new target with a single QVariantAnimation. Every step is mirrored
 * into current and sent out through changed.
 */
#include "app/ui/orvo_animation.h"

#include <QPointF>

namespace orvo::ui {

QEasingCurve orvoCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.16, 1.0), QPointF(0.3, 1.0), QPointF(1.0, 1.0));
    return curve;
}

OrvoAnimatedValue::OrvoAnimatedValue(qreal initial, int durationMs, QObject *parent)
    : QObject(parent), current(initial), goal(initial)
{
    animation.setDuration(durationMs);
    animation.setEasingCurve(orvoCurve());
    connect(&animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        current = v.toReal();
        emit changed(current);
    });
}

void OrvoAnimatedValue::animateTo(qreal target)
{
    // Adding 1 keeps qFuzzyCompare meaningful when either value is 0. Starting from current keeps
    // a change of target continuous while the animation is still running.
    if (qFuzzyCompare(target + 1, goal + 1)) return;
    goal = target;
    animation.stop();
    animation.setStartValue(current);
    animation.setEndValue(target);
    animation.start();
}

void OrvoAnimatedValue::setImmediately(qreal value)
{
    animation.stop();
    goal = current = value;
    emit changed(current);
}

} // namespace orvo::ui
