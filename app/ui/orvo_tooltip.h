#pragma once
// A tooltip drawn inside the window, above (or below) its widget, after the pointer has rested
// on the widget for a delay (on the clock seam).

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace orvo::ui {

class OrvoTimer;

class OrvoTooltip : public QObject
{
    Q_OBJECT
public:
    enum class Placement { above, below, right };

    // Attaches a tooltip to `target`; it lives as long as the target.
    static OrvoTooltip *attach(QWidget *target, const QString &text,
                               std::chrono::milliseconds delay = std::chrono::milliseconds(350),
                               Placement placement = Placement::above);

    QString text() const { return label; }
    void setText(const QString &text);
    bool isShown() const { return bubble && bubble->isVisible(); }
    QWidget *bubbleWidget() const { return bubble; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OrvoTooltip(QWidget *target, const QString &text, std::chrono::milliseconds delay, Placement placement);
    void showBubble();
    void hideBubble();

    QPointer<QWidget> target;
    QString label;
    Placement placement;
    OrvoTimer *timer;
    QPointer<QWidget> bubble;
    bool hovered = false;
};

} // namespace orvo::ui
