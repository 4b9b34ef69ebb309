#pragma once
// The intro's pager: onboarding pages swiped sideways (drag, wheel or arrow keys), with the row
// of dots under it, the shown page's dot wide and accent-coloured.

#include <QList>
#include <QWidget>

class QStackedWidget;

namespace orvo::ui {
class OrvoAnimatedValue;
}

namespace orvo::account {

class _OnboardPane;

class _Pager : public QWidget
{
    Q_OBJECT
public:
    explicit _Pager(QWidget *parent = nullptr);

    void addPage(_OnboardPane *pane);
    int count() const;
    int current() const { return index; }
    void setCurrent(int page);
    _OnboardPane *pane(int page) const;
    // Width of each dot as drawn now (22 for the shown page, 6 for the others once settled).
    qreal dotWidth(int page) const;
    QRect dotsRect() const;

signals:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // "Page 2 of 3: Threat Protection", for screen readers.
    void nameForPage();

    QStackedWidget *stack;
    QList<ui::OrvoAnimatedValue *> dots;
    int index = 0;
    QPoint pressAt;
    bool pressed = false;
    int wheelAccumulated = 0;
};

} // namespace orvo::account
