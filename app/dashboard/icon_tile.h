#pragma once
// A rounded square with a white icon on a diagonal gradient, with an optional soft glow.

#include <QColor>
#include <QList>
#include <QWidget>

namespace orvo::dashboard {

class IconTile : public QWidget
{
    Q_OBJECT
public:
    IconTile(QChar icon, const QList<QColor> &gradient, int side, QWidget *parent = nullptr);

    void set(QChar icon, const QList<QColor> &gradient);
    void setGlow(bool on);
    void setTileOpacity(qreal opacity);
    QChar icon() const { return glyph; }
    QList<QColor> gradient() const { return colors; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar glyph;
    QList<QColor> colors;
    int side;
    bool glow = false;
    qreal opacity = 1;
};

} // namespace orvo::dashboard
