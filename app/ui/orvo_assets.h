#pragma once
// Where the packaged assets are (data/assets beside the executable, as the host reports it).

#include <QPixmap>
#include <QString>

namespace orvo::ui {

void setAssetsDir(const QString &dir);
QString assetsDir();
// `relative` like "assets/brand/orvo_badge.png" or "brand/orvo_badge.png".
QString assetPath(const QString &relative);
// The image scaled to `size` (device pixels for the screen's ratio) with rounded corners; a
// plain accent square when the file is missing, so a broken install still looks intentional.
QPixmap roundedAsset(const QString &relative, int size, qreal radius, qreal devicePixelRatio = 1);

} // namespace orvo::ui
