/*
 * A fixed-size ring that drives its own rotation with a QVariantAnimation member. The diameter
 * passed to the constructor sets both its fixed size and its size hint, and the stroke starts at
 * 2.2 pixels.
 */
#pragma once
// An indeterminate progress ring in the theme's progress colour.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace orvo::ui {

class OrvoSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit OrvoSpinner(int diameter = 18, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setStrokeWidth(qreal width);
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter;
    qreal stroke = 2.2;
    QColor color;
    QVariantAnimation spin;
};

} // namespace orvo::ui
