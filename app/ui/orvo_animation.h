#pragma once
// Implicit animations: a value that eases toward each new target on the shared curve.

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

namespace orvo::ui {

// cubic(0.16, 1.0, 0.3, 1.0): a quick start that settles softly.
QEasingCurve orvoCurve();

class OrvoAnimatedValue : public QObject
{
    Q_OBJECT
public:
    explicit OrvoAnimatedValue(qreal initial, int durationMs, QObject *parent = nullptr);

    qreal value() const { return current; }
    qreal target() const { return goal; }
    bool isRunning() const { return animation.state() == QAbstractAnimation::Running; }

    // Eases from wherever the value is now; a target equal to the current goal changes nothing.
    void animateTo(qreal target);
    // Jumps without animating (first layout, or when the widget is not visible).
    void setImmediately(qreal value);

signals:
    void changed(qreal value);

private:
    QVariantAnimation animation;
    qreal current;
    qreal goal;
};

} // namespace orvo::ui
