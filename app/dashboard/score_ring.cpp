/*
 * Shows a score as an animated ring, with the value and a percent sign in its centre. setScore
 * stores the target fraction, but the animated value moves toward it only after the first show.
 * Each animation step repaints through update.
 */
#include "app/dashboard/score_ring.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>

namespace orvo::dashboard {

ScoreRing::ScoreRing(QWidget *parent) : QWidget(parent), fill(0, kAnimationMs)
{
    setObjectName(QStringLiteral("scoreRing"));
    setFixedSize(kSide, kSide);
    connect(&fill, &ui::OrvoAnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void ScoreRing::setScore(double fraction, const QColor &color, const QString &text)
{
    goal = qBound(0.0, fraction, 1.0);
    // Colour and text take effect at once and repaint here. A change of fraction repaints through
    // the animation instead.
    if (color != ringColor || text != centre) {
        ringColor = color;
        centre = text;
        update();
    }
    // Before the first show the fill waits at 0, so the card opens with the ring growing.
    if (shownOnce) fill.animateTo(goal);
}

void ScoreRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shownOnce) return;
    shownOnce = true;
    fill.animateTo(goal);
}

void ScoreRing::paintEvent(QPaintEvent *)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    QPainter painter(this);
    _RingPainter(fill.value(), ringColor).paint(painter, QRectF(rect()));
    painter.setPen(theme.text);
    // When the centre text is exactly this string, the number is drawn at 17 pt instead of 22.
    const bool top = centre == QLatin1String("99.99");
    const QFont number = theme.font(top ? 17 : 22, QFont::Bold, -0.4);
    const QFont unit = theme.font(10, QFont::DemiBold);
    const QFontMetrics numberMetrics(number);
    const QFontMetrics unitMetrics(unit);
    const int total = numberMetrics.ascent() + unitMetrics.height();
    // The number's ascent and the unit's line height are centred as one block: a 30 px ascent and
    // a 14 px unit line in 84 px start at y 20.
    const int top_y = (height() - total) / 2;
    painter.setFont(number);
    painter.drawText(QRect(0, top_y, width(), numberMetrics.ascent()), Qt::AlignHCenter | Qt::AlignBottom, centre);
    painter.setFont(unit);
    painter.setPen(theme.muted);
    painter.drawText(QRect(0, top_y + numberMetrics.ascent() + 1, width(), unitMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%"));
}

} // namespace orvo::dashboard
