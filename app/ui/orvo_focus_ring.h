#pragma once
// The keyboard focus ring: one overlay per application that follows the focused control and
// draws a ring a small gap outside the control's fill, so it reads on filled and selected
// controls alike. It shows while the keyboard is in use (a key was pressed since the last click)
// and only around controls that told it their outline.

#include <QPointer>
#include <QWidget>

namespace orvo::ui {

class OrvoFocusRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kGap = 2;
    static constexpr qreal kWidth = 2;

    // Called by a control (usually from its paint) with the outline of its fill in its own
    // coordinates; the ring shows around it while the control has keyboard focus.
    static void declare(QWidget *control, const QRectF &outline, qreal radius);
    // The ring now shown, or null.
    static OrvoFocusRing *shown();
    // A key was pressed since the last mouse press or touch.
    static bool keyboardInUse();

    QWidget *target() const { return control; }
    // The ring's outline in the window's coordinates.
    QRectF ringRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class FocusRingTracker;
    explicit OrvoFocusRing(QWidget *window);
    void follow(QWidget *control, const QRectF &outline, qreal radius);
    void place();

    QPointer<QWidget> control;
    QRectF outline;
    qreal radius = 0;
};

} // namespace orvo::ui
