/*
 * Keeps the assets folder in a function-local static, resolves relative paths inside it and
 * renders an asset as a rounded square pixmap.
 */
#include "app/ui/orvo_assets.h"

#include "app/ui/orvo_theme.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace orvo::ui {

namespace {
QString &storedDir()
{
    static QString dir;
    return dir;
}
} // namespace

void setAssetsDir(const QString &dir)
{
    storedDir() = dir;
}

QString assetsDir()
{
    return storedDir();
}

QString assetPath(const QString &relative)
{
    QString path = relative;
    // Strips the 7-character prefix, so "assets/brand/x.png" and "brand/x.png" resolve to the same
    // file.
    if (path.startsWith(QLatin1String("assets/"))) path = path.mid(7);
    return QDir(storedDir()).filePath(path);
}

QPixmap roundedAsset(const QString &relative, int size, qreal radius, qreal ratio)
{
    // The image is drawn in device pixels and then tagged with the ratio. Size 40 at ratio 1.5
    // gives a 60 px image that lays out as 40, with the radius scaled to match. qMax keeps it at
    // least 1 px.
    const int px = qMax(1, qRound(size * ratio));
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, px, px), radius * ratio, radius * ratio);
    painter.setClipPath(clip);
    const QImage image(assetPath(relative));
    // The clip also applies to the fallback fill, so a missing image still shows rounded corners.
    if (image.isNull()) painter.fillRect(out.rect(), orvoTheme().primary);
    else painter.drawImage(QRect(0, 0, px, px), image);
    painter.end();
    out.setDevicePixelRatio(ratio);
    return out;
}

} // namespace orvo::ui
