#pragma once
// The narrow home page's protection card: the ring with the score, the band and tagline, and one
// nudge row per protection that is off.

#include "app/dashboard/protection_score.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace orvo::dashboard {

class NudgeRow;
class ScoreRing;

class ScoreCard : public QWidget
{
    Q_OBJECT
public:
    // `onActivate` takes a layer's key.
    ScoreCard(std::function<void(const QString &)> onActivate, QWidget *parent = nullptr);

    void setScore(const ProtectionScore &score);
    ScoreRing *ring() const { return scoreRing; }
    QLabel *bandLabel() const { return band; }
    QLabel *taglineLabel() const { return tagline; }
    QList<NudgeRow *> nudgeRows() const { return rows; }
    bool dividerShown() const;

private:
    std::function<void(const QString &)> onActivate;
    ScoreRing *scoreRing;
    QLabel *band;
    QLabel *tagline;
    QFrame *divider;
    QVBoxLayout *nudges;
    QList<NudgeRow *> rows;
    QList<ProtectionLayer> shownLayers;
};

} // namespace orvo::dashboard
