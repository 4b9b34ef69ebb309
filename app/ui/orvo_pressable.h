#pragma once
// Base of every custom-drawn control: a button to the keyboard and to accessibility services,
// with hover tracking, the clickable cursor and a focus ring drawn by the subclass.

#include <QAbstractButton>

namespace orvo::ui {

class OrvoPressable : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OrvoPressable(QWidget *parent = nullptr);

    bool isHovered() const { return hovered; }

signals:
    void hoverChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Draws the keyboard focus ring around `rect` with `radius` when focused by the keyboard.
    void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const;

private:
    void setHovered(bool value);
    bool hovered = false;
};

} // namespace orvo::ui
