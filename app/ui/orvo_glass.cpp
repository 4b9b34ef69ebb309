#include "app/ui/orvo_glass.h"

#include "app/ui/orvo_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvo::ui {

OrvoGlass::OrvoGlass(QWidget *child, int padding, qreal radius, QWidget *parent)
    : QWidget(parent), inner(padding), corner(radius)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    if (child) setChild(child);
}

void OrvoGlass::setChild(QWidget *child)
{
    if (content == child) return;
    if (content) {
        layout()->removeWidget(content);
        content->deleteLater();
    }
    content = child;
    if (child) layout()->addWidget(child);
}

void OrvoGlass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OrvoHairline hairline = orvoHairline();
    const qreal half = hairline.width / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(hairline.color, hairline.width));
    painter.setBrush(orvoTheme().card);
    painter.drawRoundedRect(box, corner, corner);
}

} // namespace orvo::ui
