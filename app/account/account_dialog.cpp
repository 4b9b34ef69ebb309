/*
 * Restyles the shared OrvoDialog for account screens. The constructor forces child QLabels to
 * plain text and enlarges the one named dialogTitle. paintEvent draws a dark panel with a diagonal
 * gradient over what OrvoModal paints.
 */
#include "app/account/account_dialog.h"

#include "app/ui/orvo_theme.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace orvo::account {

AccountDialog::AccountDialog(QWidget *context, const QString &title, const QString &message)
    : OrvoDialog(context, title, message)
{
    // This runs after the base constructor has built its labels, so it reaches every label that
    // exists at this point.
    for (auto *label : findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (auto *heading = findChild<QLabel *>(QStringLiteral("dialogTitle")))
        heading->setFont(ui::orvoTheme().font(18, QFont::Bold, -0.2));
}

void AccountDialog::paintEvent(QPaintEvent *event)
{
    OrvoModal::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(panel()->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, QColor(0x1C, 0x1D, 0x26));
    ground.setColorAt(1, QColor(0x10, 0x10, 0x16));
    painter.setPen(QPen(ui::orvoHairline().color, ui::orvoHairline().width));
    painter.setBrush(ground);
    painter.drawRoundedRect(box, 20, 20);
}

} // namespace orvo::account
