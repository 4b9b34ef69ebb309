/*
 * Builds the error banner as a row of an error icon and a wrapping label in the error colour,
 * hidden at first. setMessage keeps the label text, the accessible name and the visibility in
 * step, and paintEvent draws the tinted rounded box behind them.
 */
#include "app/account/error_banner.h"

#include "app/ui/orvo_accessibility.h"
#include "app/ui/orvo_icon.h"
#include "app/ui/orvo_icons.h"
#include "app/ui/orvo_label.h"
#include "app/ui/orvo_theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvo::account {

_ErrorBanner::_ErrorBanner(QWidget *parent) : QWidget(parent), text(new ui::OrvoLabel(QString(), this))
{
    const ui::OrvoTheme &theme = ui::orvoTheme();
    setObjectName(QStringLiteral("errorBanner"));
    ui::setAccessibleRole(this, QAccessible::AlertMessage);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // Top-aligned so the icon stays beside the first line when a long message wraps.
    row->addWidget(new ui::OrvoIcon(ui::icons::errorOutline, 18, theme.error, this), 0, Qt::AlignTop);
    text->setWordWrap(true);
    text->setFont(theme.font(13.5, QFont::Medium));
    text->setColor(theme.error);
    row->addWidget(text, 1);
    hide();
}

void _ErrorBanner::setMessage(const QString &message)
{
    // Compared before setText: sending the same message again, or clearing it, announces nothing.
    // An alert goes out only for new text while the banner is actually visible, which also needs
    // every parent shown.
    const bool changed = message != text->text();
    text->setText(message);
    setAccessibleName(message);
    setVisible(!message.isEmpty());
    if (changed && isVisible()) ui::announceAlert(this);
}

QString _ErrorBanner::message() const
{
    return text->text();
}

void _ErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = ui::orvoTheme().error;
    edge.setAlphaF(0.28f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(ui::orvoTheme().errorGround);
    // Half-pixel inset keeps the one-pixel edge, drawn in the error colour at 28% opacity, inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

} // namespace orvo::account
