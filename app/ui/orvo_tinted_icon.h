#pragma once
// An icon glyph centred in a rounded square tinted with the accent: the update banner's arrow
// and the update gate's badge.

#include <QColor>
#include <QWidget>

namespace orvo::ui {

class OrvoTintedIcon : public QWidget
{
    Q_OBJECT
public:
    // A `box`-sized square with corners of `radius`, holding `glyph` at `px` in the secondary accent.
    OrvoTintedIcon(QChar glyph, int box, int px, qreal radius, QWidget *parent = nullptr);

    QChar glyph() const { return symbol; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar symbol;
    int px;
    qreal corner;
};

} // namespace orvo::ui
