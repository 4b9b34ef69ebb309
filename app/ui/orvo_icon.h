#pragma once
// One glyph of the icon font, drawn centred in its box in one colour.

#include <QColor>
#include <QWidget>

namespace orvo::ui {

class OrvoIcon : public QWidget
{
    Q_OBJECT
public:
    OrvoIcon(QChar glyph, int px, const QColor &color, QWidget *parent = nullptr);

    QChar glyph() const { return symbol; }
    QColor color() const { return tint; }
    void setGlyph(QChar glyph);
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {px, px}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar symbol;
    int px;
    QColor tint;
};

} // namespace orvo::ui
