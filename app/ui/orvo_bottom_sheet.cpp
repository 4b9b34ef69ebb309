/*
 * Places the modal's panel as a sheet pinned to the bottom edge, and paints its surface and drag
 * handle. The content column is nested in a layout whose 28 px top margin leaves room for the
 * handle.
 */
#include "app/ui/orvo_bottom_sheet.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvo::ui {

OrvoBottomSheet::OrvoBottomSheet(QWidget *context, int width) : OrvoModal(context), maxWidth(width)
{
    auto *outer = new QVBoxLayout(panel());
    outer->setContentsMargins(22, 28, 22, 22);
    column = new QVBoxLayout;
    column->setSpacing(12);
    outer->addLayout(column);
}

QRect OrvoBottomSheet::panelGeometry() const
{
    // This also fixes the panel's width, so heightForWidth and the placed rect agree. Example: an
    // 800×600 window with maxWidth 560 gives a width of 560 at x 120. A hint of 700 is capped at
    // 540 (nine tenths), so the sheet starts at y 60.
    const int width = qMin(maxWidth, this->width());
    panel()->setFixedWidth(width);
    const int hint = panel()->layout()->hasHeightForWidth() ? panel()->layout()->heightForWidth(width)
                                                            : panel()->sizeHint().height();
    const int height = qMin(hint, this->height() * 9 / 10);
    return {(this->width() - width) / 2, this->height() - height, width, height};
}

void OrvoBottomSheet::paintEvent(QPaintEvent *event)
{
    OrvoModal::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = panel()->geometry();
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0, 0, 0, 24), 24, 24); // only the top corners show
    // Clipping to the panel cuts off the rect's extra 24 px below the bottom, one full radius.
    painter.setClipRect(box);
    painter.setPen(QPen(orvoHairline().color, orvoHairline().width));
    painter.setBrush(orvoTheme().surface);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 50));
    // The handle is a 40×4 pill centred 10 px below the top, white at alpha 50.
    painter.drawRoundedRect(QRectF(box.center().x() - 20, box.top() + 10, 40, 4), 2, 2);
}

} // namespace orvo::ui
