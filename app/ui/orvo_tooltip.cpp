/*
 * Shows a tooltip inside the window. An OrvoTooltip, owned by its target, filters that target's
 * events. Hovering or keyboard focus starts a single-shot OrvoTimer, and its timeout creates a
 * Bubble child of the top-level window, placed next to the target and clamped inside the window.
 * While a bubble is up, the object also filters all application events, so a mouse press elsewhere
 * can close a bubble opened by focus. hideBubble removes that filter again. showBubble checks
 * hover and focus again when the timer fires, so a late timeout opens nothing.
 */
#include "app/ui/orvo_tooltip.h"

#include "app/ui/orvo_focus_ring.h"
#include "app/ui/orvo_theme.h"
#include "app/ui/orvo_timer.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace orvo::ui {

namespace {

bool isKeyboardFocus(Qt::FocusReason reason)
{
    // Tab, backtab and shortcut focus always count as keyboard focus. Any other reason except a
    // mouse click counts while OrvoFocusRing reports the keyboard in use.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
           (OrvoFocusRing::keyboardInUse() && reason != Qt::MouseFocusReason);
}

class Bubble : public QWidget
{
public:
    Bubble(QWidget *window, const QString &text) : QWidget(window), text(text)
    {
        setObjectName(QStringLiteral("OrvoTooltipBubble"));
        // The bubble lets the mouse pass through, so clicks and hover reach the widgets beneath
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetrics metrics(orvoTheme().font(12.5, QFont::Medium));
        // The size is the text width plus 10 px on each side and the text height plus 6 px top and
        // bottom. It is measured in the same font that paintEvent uses.
        resize(metrics.horizontalAdvance(text) + 20, metrics.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(orvoHairline().color, orvoHairline().width));
        painter.setBrush(orvoTheme().infoGround);
        // A half-pixel inset keeps the hairline stroke fully inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(orvoTheme().text);
        painter.setFont(orvoTheme().font(12.5, QFont::Medium));
        painter.drawText(rect(), Qt::AlignCenter, text);
    }

private:
    QString text;
};

} // namespace

OrvoTooltip *OrvoTooltip::attach(QWidget *target, const QString &text, std::chrono::milliseconds delay,
                                 Placement placement)
{
    // The object is owned by the target through QObject parenting, so it is destroyed along with
    // the target.
    return new OrvoTooltip(target, text, delay, placement);
}

OrvoTooltip::OrvoTooltip(QWidget *widget, const QString &text, std::chrono::milliseconds delay, Placement where)
    : QObject(widget), target(widget), label(text), placement(where), timer(new OrvoTimer(this))
{
    timer->setSingleShot(true);
    timer->setInterval(delay);
    connect(timer, &OrvoTimer::timeout, this, &OrvoTooltip::showBubble);
    widget->installEventFilter(this);
    widget->setToolTip(QString()); // never the platform tooltip as well
}

void OrvoTooltip::setText(const QString &text)
{
    label = text;
    // The bubble keeps its own copy of the text and sizes itself to it, so a visible bubble is
    // rebuilt. A hidden one picks up the new label the next time it shows.
    if (isShown()) {
        hideBubble();
        showBubble();
    }
}

bool OrvoTooltip::eventFilter(QObject *watched, QEvent *event)
{
    // A bubble up for keyboard focus goes away once the user turns to the pointer somewhere else.
    if (watched != target && event->type() == QEvent::MouseButtonPress && isShown() && !hovered) {
        hideBubble();
        return QObject::eventFilter(watched, event);
    }
    if (watched == target) {
        switch (event->type()) {
        case QEvent::Enter:
            hovered = true;
            timer->start();
            break;
        case QEvent::FocusIn:
            // A keyboard user gets the tooltip a pointer user gets by resting on the control.
            if (isKeyboardFocus(static_cast<QFocusEvent *>(event)->reason())) timer->start();
            break;
        case QEvent::FocusOut:
            // Losing focus keeps a bubble the pointer is still resting on.
            if (!target->underMouse()) {
                timer->stop();
                hideBubble();
            }
            break;
        case QEvent::Leave:
            hovered = false;
            // Leaving with the pointer keeps the bubble while the target has keyboard focus.
            if (target->hasFocus() && OrvoFocusRing::keyboardInUse()) break;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::EnabledChange:
            timer->stop();
            hideBubble();
            break;
        // Returning true swallows the platform's tooltip request.
        case QEvent::ToolTip: return true; // ours replaces the platform's
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OrvoTooltip::showBubble()
{
    // target is a QPointer, so a deleted target reads as null and nothing is shown. An empty label
    // also shows nothing.
    if (!target || !target->isVisible() || label.isEmpty()) return;
    // Neither rested on nor reached by the keyboard any more: the moment for this bubble has passed.
    if (!hovered && !(target->hasFocus() && OrvoFocusRing::keyboardInUse())) return;
    // Any earlier bubble, and the application filter, are removed first, so the filter installed
    // below is never doubled.
    hideBubble();
    QWidget *window = target->window();
    auto *tip = new Bubble(window, label);
    // This is the target's rectangle in window coordinates, where the bubble lives.
    const QRect box(target->mapTo(window, QPoint(0, 0)), target->size());
    QPoint at;
    switch (placement) {
    case Placement::above: at = QPoint(box.center().x() - tip->width() / 2, box.top() - tip->height() - 6); break;
    case Placement::below: at = QPoint(box.center().x() - tip->width() / 2, box.bottom() + 6); break;
    case Placement::right: at = QPoint(box.right() + 8, box.center().y() - tip->height() / 2); break;
    }
    // The bubble keeps a 4 px margin inside the window. qMax keeps the upper bound at least 4 when
    // the bubble is wider than the window. With window 300 and tip 200, an x of -50 becomes 4 and
    // an x of 150 becomes 96.
    at.setX(qBound(4, at.x(), qMax(4, window->width() - tip->width() - 4)));
    at.setY(qBound(4, at.y(), qMax(4, window->height() - tip->height() - 4)));
    tip->move(at);
    tip->show();
    // raise() stacks the bubble above its sibling widgets.
    tip->raise();
    bubble = tip;
    qApp->installEventFilter(this);
}

void OrvoTooltip::hideBubble()
{
    // Deletion is deferred because hideBubble can run while an event is still being dispatched.
    if (bubble) bubble->deleteLater();
    bubble = nullptr;
    qApp->removeEventFilter(this);
}

} // namespace orvo::ui
