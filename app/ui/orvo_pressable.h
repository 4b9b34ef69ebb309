#pragma once
// Base of every custom-drawn control: a button to the keyboard (Space, Return and keypad Enter
// press it) and to accessibility services, with hover tracking, the clickable cursor and the
// keyboard focus ring around the outline the subclass names.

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
    void keyPressEvent(QKeyEvent *event) override;
    // Names the outline of the control's fill (`rect`, corner `radius`); the shared focus ring
    // draws a gap outside it while the control has keyboard focus. Call it from paintEvent.
    void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const;

private:
    void setHovered(bool value);
    bool hovered = false;
};

} // namespace orvo::ui
