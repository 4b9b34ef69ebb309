/*
 * Renders the map through a _WorldMapPainter into an offscreen image sized in device pixels, then
 * copies that image to the screen on every paint. The setters build a new painter and drop the
 * cache only when shouldRepaint reports a difference. The event filter follows the parent's size,
 * and any size change forces a fresh render.
 */
#include "app/dashboard/orvo_world_map.h"

#include <QEvent>
#include <QPainter>

namespace orvo::dashboard {

OrvoWorldMap::OrvoWorldMap(double intensity, QString highlightCode, QWidget *parent)
    : QWidget(parent), painter(intensity, std::move(highlightCode))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        // lower() puts the map beneath its siblings, so the cards draw over it.
        lower();
    }
}

void OrvoWorldMap::setIntensity(double intensity)
{
    setPainter(_WorldMapPainter(intensity, painter.highlightCode()));
}

void OrvoWorldMap::setHighlightCode(const QString &code)
{
    setPainter(_WorldMapPainter(painter.intensity(), code));
}

void OrvoWorldMap::setPainter(const _WorldMapPainter &next)
{
    if (!next.shouldRepaint(painter)) return;
    painter = next;
    // For a non-empty widget, the cleared image no longer matches the pixel size, so the next
    // paint renders again.
    cache = QImage();
    update();
}

bool OrvoWorldMap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OrvoWorldMap::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A change in size or in pixel ratio changes the target pixel size. For example, 300x200 at
    // ratio 2 needs a 600x400 image.
    if (cache.size() != pixels) {
        cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache.setDevicePixelRatio(ratio);
        cache.fill(Qt::transparent);
        QPainter offscreen(&cache);
        painter.paint(offscreen, QSizeF(size()));
        ++renders;
    }
    QPainter screen(this);
    screen.setClipRect(rect());
    screen.drawImage(0, 0, cache);
}

} // namespace orvo::dashboard
