/*
 * Paints the vertical base gradient over the whole widget, then the optional tint band on top of
 * it.
 */
#include "app/ui/orvo_background.h"

#include "app/ui/orvo_theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace orvo::ui {

OrvoBackground::OrvoBackground(QWidget *child, std::optional<QColor> tint, int tintHeight, QWidget *parent)
    : OrvoSingleChild(0, parent), tintColor(tint), band(tintHeight)
{
    // paintEvent fills every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (child) setChild(child);
}

void OrvoBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient base(0, 0, 0, height());
    base.setColorAt(0, orvoTheme().nearBlack);
    base.setColorAt(1, QColor(0x00, 0x00, 0x00));
    painter.fillRect(rect(), base);
    // The band starts as the tint at 0.22 alpha and fades to transparent at band pixels. With no
    // tint, or a band of 0 or less, it is skipped.
    if (tintColor && band > 0) {
        QColor top = *tintColor;
        top.setAlphaF(0.22f);
        QColor clear = *tintColor;
        clear.setAlpha(0);
        QLinearGradient tintBand(0, 0, 0, band);
        tintBand.setColorAt(0, top);
        tintBand.setColorAt(1, clear);
        painter.fillRect(QRect(0, 0, width(), band), tintBand);
    }
}

} // namespace orvo::ui
