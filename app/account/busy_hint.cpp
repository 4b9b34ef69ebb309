/*
 * Builds the sign-in busy hint as a padded row holding a 14-pixel spinner and a muted label, and
 * paints an outlined, faintly lit rounded box behind them.
 */
#include "app/account/busy_hint.h"

#include "app/ui/orvo_label.h"
#include "app/ui/orvo_spinner.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvo::account {

const QString _BusyHint::kText = QStringLiteral("One moment…");

_BusyHint::_BusyHint(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyHint"));
    setAccessibleName(kText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new ui::OrvoSpinner(14, this));
    auto *label = new ui::OrvoLabel(kText, ui::orvoTheme().font(13.5, QFont::Medium), ui::orvoTheme().muted.lighter(125), this);
    row->addWidget(label, 1);
    // Starts hidden, so nothing shows until something calls show() on it.
    hide();
}

void _BusyHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ui::orvoHairline().color, ui::orvoHairline().width));
    painter.setBrush(QColor(255, 255, 255, 10));
    // Inset by half a pixel on each side so the outline's stroke stays inside the widget; the fill
    // is white at alpha 10 of 255, a faint lift over the background.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace orvo::account
