/*
 * Builds the protection card as one glass panel: the score ring beside the band and tagline, then
 * a divider and a column of nudge rows. setScore pushes a ProtectionScore into every part. It
 * rebuilds the nudge rows only when the list of off layers changes, and a click on a row passes
 * that layer's key to the callback given at construction.
 */
#include "app/dashboard/score_card.h"

#include "app/dashboard/nudge_row.h"
#include "app/dashboard/score_ring.h"
#include "app/ui/orvo_glass.h"
#include "app/ui/orvo_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvo::dashboard {

ScoreCard::ScoreCard(std::function<void(const QString &)> activate, QWidget *parent)
    : QWidget(parent), onActivate(std::move(activate))
{
    setObjectName(QStringLiteral("scoreCard"));
    const ui::OrvoTheme &theme = ui::orvoTheme();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    scoreRing = new ScoreRing(inner);
    top->addWidget(scoreRing, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // A stretch above and below the labels centres them vertically against the ring.
    texts->addStretch(1);
    band = new QLabel(inner);
    band->setObjectName(QStringLiteral("scoreBand"));
    band->setFont(theme.font(17, QFont::Bold, -0.2));
    texts->addWidget(band);
    tagline = new QLabel(inner);
    tagline->setObjectName(QStringLiteral("scoreTagline"));
    tagline->setWordWrap(true);
    tagline->setFont(theme.font(13.5));
    tagline->setStyleSheet(QStringLiteral("color: %1;").arg(theme.muted.lighter(115).name()));
    texts->addWidget(tagline);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    column->addLayout(top);
    divider = new QFrame(inner);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,18); border: none;"));
    column->addWidget(divider);
    nudges = new QVBoxLayout;
    nudges->setSpacing(2);
    column->addLayout(nudges);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card's own layout has no margins, so the glass panel around the inner widget fills the
    // whole card.
    outer->addWidget(new ui::OrvoGlass(inner, 18, 20));
}

bool ScoreCard::dividerShown() const
{
    // isHidden reports the card's own setting even before the card is shown, while isVisible would
    // still be false then.
    return !divider->isHidden();
}

void ScoreCard::setScore(const ProtectionScore &score)
{
    scoreRing->setScore(score.fraction(), score.bandColor(), score.centreText());
    band->setText(score.band());
    band->setStyleSheet(QStringLiteral("color: %1;").arg(score.bandColor().name()));
    tagline->setText(score.tagline());
    const QList<ProtectionLayer> off = score.offLayers();
    divider->setHidden(off.isEmpty());
    // When the list is unchanged the existing rows are kept, so repeated updates create no
    // widgets.
    if (off == shownLayers) return;
    shownLayers = off;
    for (NudgeRow *row : std::as_const(rows)) {
        // Later: the row may be the one whose click got us here.
        nudges->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows.clear();
    for (const ProtectionLayer &layer : off) {
        auto *row = new NudgeRow(layer, this);
        // The key is copied into the lambda, so each row reports its own layer. With an empty
        // callback, a click does nothing.
        connect(row, &QAbstractButton::clicked, this, [this, key = layer.key] { if (onActivate) onActivate(key); });
        nudges->addWidget(row);
        rows.append(row);
    }
}

} // namespace orvo::dashboard
