#pragma once
// The 84 by 84 score ring with the value in its centre. The fill grows from 0 when first shown
// and eases to each new fraction; only a change of fraction or colour draws it again.

#include "app/dashboard/ring_painter.h"
#include "app/ui/orvo_animation.h"

#include <QWidget>

namespace orvo::dashboard {

class ScoreRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 84;
    static constexpr int kAnimationMs = 600;

    explicit ScoreRing(QWidget *parent = nullptr);

    // `fraction` is limited to 0..1.
    void setScore(double fraction, const QColor &color, const QString &centreText);
    double targetFraction() const { return fill.target(); }
    double shownFraction() const { return fill.value(); }
    QColor color() const { return ringColor; }
    QString centreText() const { return centre; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ui::OrvoAnimatedValue fill;
    double goal = 0;
    bool shownOnce = false;
    QColor ringColor;
    QString centre;
};

} // namespace orvo::dashboard
