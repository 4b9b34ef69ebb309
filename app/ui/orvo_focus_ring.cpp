/*
 * Keeps one focus ring per window in step with keyboard focus. Controls declare the outline of
 * their fill, usually while painting. The tracker stores these shapes and filters application
 * events to tell whether the keyboard is in use. On a focus change, a change of input mode or a
 * geometry change of the focused control or its ancestors it calls refresh, which creates, moves
 * or hides the ring. The ring widget itself only works out its rectangle from the stored outline
 * and paints.
 */
#include "app/ui/orvo_focus_ring.h"

#include "app/ui/orvo_theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvo::ui {

namespace {
// How far the ring reaches beyond a control's outline, plus one pixel: 2 gap + 2 width + 1 = 5.
constexpr int kMargin = int(OrvoFocusRing::kGap + OrvoFocusRing::kWidth) + 1;
} // namespace

// Watches focus, input and the focused control's ancestors, and moves the one ring.
class FocusRingTracker : public QObject
{
public:
    static FocusRingTracker &instance()
    {
        static auto *tracker = new FocusRingTracker;
        return *tracker;
    }

    struct Shape
    {
        QRectF outline;
        qreal radius = 0;
    };

    void declare(QWidget *control, const QRectF &outline, qreal radius)
    {
        auto found = shapes.find(control);
        bool changed = false;
        if (found == shapes.end()) {
            // The captured pointer is used only as a hash key, so the entry is dropped when the
            // control dies without the control being touched.
            connect(control, &QObject::destroyed, this, [this, control] { shapes.remove(control); });
            shapes.insert(control, {outline, radius});
            changed = true;
        } else if (found->outline != outline || found->radius != radius) {
            *found = {outline, radius};
            changed = true;
        }
        // Declared from a paint: move the ring once that paint is over, never inside it.
        if (control->hasFocus() && (changed || !ring || ring->control != control)) refreshSoon();
    }

    void refreshSoon()
    {
        // Several declares in one paint cycle collapse into one queued refresh.
        if (pending) return;
        pending = true;
        QMetaObject::invokeMethod(this, [this] {
            pending = false;
            refresh();
        }, Qt::QueuedConnection);
    }

    bool keyboard = false;
    bool pending = false;
    QPointer<OrvoFocusRing> ring;

    void refresh()
    {
        QWidget *focused = QApplication::focusWidget();
        const auto shape = focused ? shapes.constFind(focused) : shapes.constEnd();
        // The ring shows only in keyboard mode, and only around a visible control that declared a
        // shape and is not itself a window, since the ring is a child of that window.
        const bool wanted = keyboard && shape != shapes.constEnd() && focused->isVisible() && focused->window() &&
                            focused->window() != focused;
        watch(wanted ? focused : nullptr);
        if (!wanted) {
            if (ring) ring->hide();
            return;
        }
        QWidget *window = focused->window();
        // When focus moves to another window, the old ring is discarded and a new one is made as a
        // child there.
        if (!ring || ring->parentWidget() != window) {
            if (ring) ring->deleteLater();
            ring = new OrvoFocusRing(window);
        }
        ring->follow(focused, shape->outline, shape->radius);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                                      key == Qt::Key_Meta || key == Qt::Key_AltGr;
            // A modifier key alone, such as Shift held before a click, does not switch to keyboard
            // mode.
            if (!modifierOnly && !keyboard) {
                keyboard = true;
                refresh();
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (keyboard) {
                keyboard = false;
                refresh();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            // Only the focused control and its ancestors matter; geometry events elsewhere are
            // ignored.
            if (watchedChain.contains(watched)) refresh();
            break;
        default: break;
        }
        // Events are never consumed; the filter only observes.
        return QObject::eventFilter(watched, event);
    }

private:
    FocusRingTracker() : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
    }

    // The control and every ancestor up to its window: scrolling or a re-layout moves them.
    void watch(QWidget *control)
    {
        watchedChain.clear();
        for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) watchedChain.append(w);
    }

    QHash<const QWidget *, Shape> shapes;
    // Compared only, never followed: a stale entry is harmless until the next refresh.
    QList<const QObject *> watchedChain;
};

OrvoFocusRing::OrvoFocusRing(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("OrvoFocusRing"));
    // The ring takes no clicks and no focus, so showing it never moves focus or blocks the control
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void OrvoFocusRing::declare(QWidget *control, const QRectF &outline, qreal radius)
{
    if (control) FocusRingTracker::instance().declare(control, outline, radius);
}

OrvoFocusRing *OrvoFocusRing::shown()
{
    OrvoFocusRing *ring = FocusRingTracker::instance().ring;
    return ring && ring->isVisible() ? ring : nullptr;
}

bool OrvoFocusRing::keyboardInUse()
{
    return FocusRingTracker::instance().keyboard;
}

void OrvoFocusRing::follow(QWidget *target, const QRectF &shape, qreal corner)
{
    control = target;
    outline = shape;
    radius = corner;
    place();
    show();
    raise();
    update();
}

QRectF OrvoFocusRing::ringRect() const
{
    if (!control) return {};
    const QPointF origin = control->mapTo(parentWidget(), QPoint(0, 0));
    // The pen is centred half its width beyond the gap, so its inner edge sits kGap outside the
    // fill. An outline at 0,0 sized 40 by 40, on a control at window point 100,50, gives a ring of
    // 97,47 sized 46 by 46.
    const qreal grow = kGap + kWidth / 2;
    return outline.translated(origin).adjusted(-grow, -grow, grow, grow);
}

void OrvoFocusRing::place()
{
    if (!control) return;
    // One more pixel on each side leaves room for antialiasing.
    QRect box = ringRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    // Inside a scroll area the ring may stand out over the viewport's edge by its own width, no
    // further: a control scrolled half out of view must not paint over what lies beyond.
    for (QWidget *w = control->parentWidget(); w && w != parentWidget(); w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); scroll && scroll->viewport() == w) {
            const QRect viewport(w->mapTo(parentWidget(), QPoint(0, 0)), w->size());
            box &= viewport.adjusted(-kMargin, -kMargin, kMargin, kMargin);
        }
    }
    setGeometry(box);
}

void OrvoFocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = ringRect().translated(-pos());
    const qreal grow = kGap + kWidth / 2;
    painter.setPen(QPen(orvoTheme().focusRing, kWidth));
    painter.setBrush(Qt::NoBrush);
    // Growing the radius by the same amount keeps the ring concentric with the control's rounded
    // corners.
    painter.drawRoundedRect(ring, radius + grow, radius + grow);
}

} // namespace orvo::ui
