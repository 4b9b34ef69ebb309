/*
 * A checkable OrvoPressable whose knob position is an animated value from 0 (off) to 1 (on), and
 * each change of that value repaints the widget. A user toggle (nextCheckState) and a programmatic
 * setChecked (checkStateSet) both animate the knob. setCheckedImmediately jumps the knob without
 * sending signals. paintEvent takes the track colour and the knob position from the same value, so
 * they move together.
 */
#include "app/ui/orvo_switch.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::ui {

OrvoSwitch::OrvoSwitch(QWidget *parent) : OrvoPressable(parent), knob(0, 220)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    connect(&knob, &OrvoAnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void OrvoSwitch::setCheckedImmediately(bool checked)
{
    // The blocker keeps signals from reaching listeners while a stored value is loaded. setChecked
    // still runs checkStateSet and starts an animation, which the next line overrides.
    const QSignalBlocker blocker(this);
    setChecked(checked);
    knob.setImmediately(checked ? 1 : 0);
}

void OrvoSwitch::checkStateSet()
{
    OrvoPressable::checkStateSet();
    knob.animateTo(isChecked() ? 1 : 0);
}

void OrvoSwitch::nextCheckState()
{
    OrvoPressable::nextCheckState();
    knob.animateTo(isChecked() ? 1 : 0);
}

void OrvoSwitch::paintEvent(QPaintEvent *)
{
    const OrvoTheme &theme = orvoTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = knob.value();
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor fill = orvoMix(QColor(255, 255, 255, 36), theme.good, t);
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 4;
    // The knob slides between 2 px inside each end of the track. At 46x28 the track is 44x22 at
    // x=1 and d=18, so x runs from 3 (t=0) to 25 (t=1).
    const qreal x = track.left() + 2 + t * (track.width() - d - 4);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(200, 200, 200));
    painter.drawEllipse(QRectF(x, track.top() + 2, d, d));
    // The focus ring is drawn 2 px outside the track, with its radius grown to match.
    paintFocusRing(painter, track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2);
}

} // namespace orvo::ui
