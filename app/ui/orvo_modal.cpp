/*
 * An in-window modal: a full-window child that paints a dark scrim and holds a panel the subclass
 * places through panelGeometry(). open() remembers the focused widget, lays out, shows, and
 * focuses the default control or the first tab stop. done() runs once: it restores that focus,
 * emits finished, which openForResult awaits, and deletes the modal later. While open, Tab cycles
 * only through tabStops(), an event filter keeps the overlay sized to the window, and clicks on
 * the scrim or Escape dismiss unless that is turned off.
 */
#include "app/ui/orvo_modal.h"

#include "app/ui/orvo_accessibility.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <qcoro/qcorosignal.h>

namespace orvo::ui {

namespace {

class Panel : public QWidget
{
public:
    using QWidget::QWidget;
};

} // namespace

// The modal is parented to the context's top-level window, so the scrim covers the whole window
// rather than just the context widget.
OrvoModal::OrvoModal(QWidget *context) : QWidget(context->window()), body(new Panel(this))
{
    setObjectName(QStringLiteral("OrvoModal"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(body, QAccessible::Dialog);
    hide();
    // The window's resize events reach eventFilter, which relays out the modal while it is open.
    parentWidget()->installEventFilter(this);
}

void OrvoModal::open()
{
    if (opened) return;
    opened = true;
    QWidget *focused = QApplication::focusWidget();
    // Only a widget in this same window is remembered, so closing never moves focus into another
    // window.
    if (focused && focused->window() == window()) returnFocus = focused;
    relayout();
    show();
    raise();
    QWidget *first = defaultFocus ? defaultFocus.data() : initialFocus();
    while (first && first->focusProxy()) first = first->focusProxy();
    if (first && tabStops().contains(first)) first->setFocus(Qt::PopupFocusReason);
    else setFocus(Qt::PopupFocusReason);
}

void OrvoModal::setDefaultFocus(QWidget *control)
{
    defaultFocus = control;
}

QWidget *OrvoModal::initialFocus() const
{
    const QList<QWidget *> stops = tabStops();
    return stops.isEmpty() ? nullptr : stops.first();
}

QList<QWidget *> OrvoModal::tabStops() const
{
    QList<QWidget *> stops;
    // The focus chain is the window's, in tab order; keep what lies inside the panel.
    QWidget *w = body;
    // The guard stops the walk after 10 000 steps even if the chain never returns to the panel.
    for (int guard = 0; guard < 10'000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == body) break;
        if (body->isAncestorOf(w) && w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            stops.append(w);
    }
    return stops;
}

bool OrvoModal::focusNextPrevChild(bool next)
{
    if (!isOpen()) return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> stops = tabStops();
    if (stops.isEmpty()) return true;
    const int count = int(stops.size());
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    // The index wraps: with 3 stops, Tab at index 2 gives (2 + 1) % 3 = 0, and Backtab at index 0
    // gives (0 + 2) % 3 = 2. With no stop focused, Tab goes to the first stop and Backtab to the
    // last.
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QCoro::Task<QVariant> OrvoModal::openForResult()
{
    open();
    const QVariant result = co_await qCoro(this, &OrvoModal::finished);
    co_return result;
}

void OrvoModal::done(const QVariant &result)
{
    if (closed) return;
    closed = true;
    const QPointer<QWidget> back = returnFocus;
    hide();
    if (back && back->isVisible() && back->isEnabled()) back->setFocus(Qt::PopupFocusReason);
    emit finished(result);
    // Deletion waits for the event loop, so code still on the current stack after finished keeps a
    // live object.
    deleteLater();
}

OrvoModal *OrvoModal::topmost(QWidget *context)
{
    if (!context) return nullptr;
    const auto modals = context->window()->findChildren<OrvoModal *>(QString(), Qt::FindDirectChildrenOnly);
    // The child list is searched from its end, so the last-listed open modal wins.
    for (auto it = modals.crbegin(); it != modals.crend(); ++it) {
        if ((*it)->isOpen()) return *it;
    }
    return nullptr;
}

void OrvoModal::relayout()
{
    setGeometry(parentWidget()->rect());
    body->setGeometry(panelGeometry());
}

bool OrvoModal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen()) relayout();
    return QWidget::eventFilter(watched, event);
}

void OrvoModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
}

void OrvoModal::mousePressEvent(QMouseEvent *event)
{
    if (dismissible && !body->geometry().contains(event->position().toPoint())) done();
    // The press is accepted either way, so it does not propagate to the window beneath.
    event->accept();
}

void OrvoModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && dismissible) {
        done();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvo::ui
