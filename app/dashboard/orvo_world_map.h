#pragma once
// The dotted world map behind the connect card and the hero card. It fills its parent, takes no
// pointer input and draws again only when its inputs or its size change.

#include "app/dashboard/world_map_painter.h"

#include <QImage>
#include <QWidget>

namespace orvo::dashboard {

class OrvoWorldMap : public QWidget
{
    Q_OBJECT
public:
    OrvoWorldMap(double intensity, QString highlightCode, QWidget *parent);

    void setIntensity(double intensity);
    void setHighlightCode(const QString &code);
    double intensity() const { return painter.intensity(); }
    QString highlightCode() const { return painter.highlightCode(); }
    // How many times the map has been drawn (not merely copied to the screen).
    int renderCount() const { return renders; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPainter(const _WorldMapPainter &next);

    _WorldMapPainter painter;
    QImage cache;
    int renders = 0;
};

} // namespace orvo::dashboard
