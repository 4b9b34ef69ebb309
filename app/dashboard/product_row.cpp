/*
 * Builds a product row as a horizontal layout: the icon tile, a column holding the title and badge
 * above the wrapping subtitle, and a chevron. A soon row gets lighter muted text, a tile at 0.6
 * opacity with no glow, and a fainter chevron. Every child ignores the mouse, so the whole row
 * acts as one button. Hovering animates a value that repaints the row. setState later changes only
 * the subtitle and the badge; the title and tile stay fixed.
 */
#include "app/dashboard/product_row.h"

#include "app/dashboard/icon_tile.h"
#include "app/dashboard/orvo_badge.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvo::dashboard {

_ProductRow::_ProductRow(const QList<QColor> &gradient, QChar icon, const QString &title, const QString &subtitle,
                         const QString &badge, const QColor &badgeColor, bool soon, QWidget *parent)
    : OrvoPressable(parent), muted(soon), hover(0, 180)
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    setAccessibleName(title);
    // The object name comes from the title, so two rows with the same title share a name.
    setObjectName(QStringLiteral("product_") + title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 14, 8);
    row->setSpacing(6);
    tile = new IconTile(icon, gradient, 40, this);
    tile->setGlow(!soon);
    tile->setTileOpacity(soon ? 0.6 : 1);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleView = new QLabel(title, this);
    titleView->setTextFormat(Qt::PlainText);
    titleView->setFont(theme.font(15, QFont::DemiBold));
    titleView->setStyleSheet(QStringLiteral("color: %1;").arg((soon ? theme.muted.lighter(110) : theme.text).name()));
    titleLine->addWidget(titleView);
    badgeView = new OrvoBadge(badge, badgeColor, this);
    titleLine->addWidget(badgeView, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    subtitleView = new QLabel(subtitle, this);
    subtitleView->setTextFormat(Qt::PlainText);
    subtitleView->setWordWrap(true);
    subtitleView->setFont(theme.font(13));
    subtitleView->setStyleSheet(QStringLiteral("color: %1;").arg((soon ? theme.faint.lighter(115) : theme.muted).name()));
    texts->addWidget(subtitleView);
    row->addLayout(texts, 1);
    row->addWidget(new ui::OrvoIcon(ui::icons::chevronRight, 20, soon ? theme.faint : theme.muted, this));
    // This runs after every child exists. Any widget added to the row later would take pointer
    // input again.
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each step of the animation triggers a repaint, so the hover fill fades in and out instead of
    // jumping.
    connect(&hover, &ui::OrvoAnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &OrvoPressable::hoverChanged, this, [this](bool on) { hover.animateTo(on ? 1 : 0); });
}

void _ProductRow::setState(const QString &subtitle, const QString &badge, const QColor &badgeColor)
{
    subtitleView->setText(subtitle);
    badgeView->set(badge, badgeColor);
}

QString _ProductRow::title() const
{
    return titleView->text();
}

QString _ProductRow::subtitle() const
{
    return subtitleView->text();
}

void _ProductRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = hover.value();
    // Fills below 0.01 would be invisible, so they are skipped. The white alpha scales with hover:
    // 12 at full hover, 6 at half.
    if (h > 0.01) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(12 * h)));
        painter.drawRect(rect());
    }
    // The focus ring is inset 2 pixels on each side and rounded at 12, while the hover fill is a
    // plain rectangle over the full row.
    paintFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 12);
}

} // namespace orvo::dashboard
