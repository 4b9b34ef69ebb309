#include "app/ui/orvo_cross_fade.h"

#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_clock.h"
#include "app/ui/orvo_timer.h"

#include <QPainter>
#include <QScreen>

namespace orvo::ui {

namespace {

// Both ends of the fade as pictures over the live incoming child, which paints as it always does.
class Still : public QWidget
{
public:
    Still(QWidget *parent, QPixmap from) : QWidget(parent), from(std::move(from))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    qreal progress = 0;
    QPixmap to;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, from);
        painter.setOpacity(progress);
        painter.drawPixmap(0, 0, to);
    }

private:
    QPixmap from;
};

} // namespace

namespace {
constexpr int kFrameMs = 16;

// What the window last showed of `widget`. Rendering the outgoing screen again (QWidget::grab)
// in the middle of its own update can leave a real window with no further repaints at all.
QPixmap onScreen(QWidget *widget)
{
    QWidget *window = widget->window();
    QScreen *screen = window->screen();
    if (!screen) return {};
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return screen->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height());
}
} // namespace

OrvoCrossFade::OrvoCrossFade(int durationMs, QWidget *parent)
    : QWidget(parent), duration(qMax(1, durationMs)), curve(orvoCurve()), frames(new OrvoTimer(this))
{
    frames->setSingleShot(true);
    connect(frames, &OrvoTimer::timeout, this, &OrvoCrossFade::step);
}

bool OrvoCrossFade::isFading() const
{
    return frames->isActive();
}

void OrvoCrossFade::step()
{
    const qint64 elapsed = OrvoClock::instance().elapsedMs() - startedMs;
    if (elapsed >= duration) {
        setProgress(1);
        finishFade();
        return;
    }
    // The same curve for the incoming and the outgoing child.
    setProgress(curve.valueForProgress(qreal(elapsed) / duration));
    // The last frame lands on the end of the fade, not up to a frame after it.
    frames->start(std::chrono::milliseconds(qMin<qint64>(kFrameMs, duration - elapsed)));
}

void OrvoCrossFade::setProgress(qreal t)
{
    if (auto *still = static_cast<Still *>(outgoing.data())) {
        // The incoming child stays live: a spinner or a late layout shows through the fade.
        if (child) still->to = child->grab();
        still->progress = t;
        still->update();
    }
}

void OrvoCrossFade::showChild(const QString &newKey, const std::function<QWidget *()> &build)
{
    if (child && newKey == key) return;
    if (isFading()) {
        frames->stop();
        finishFade();
    }
    QWidget *old = child;
    key = newKey;
    child = build();
    child->setParent(this);
    child->setGeometry(rect());
    if (old && isVisible() && width() > 0 && height() > 0) {
        auto *still = new Still(this, onScreen(old));
        still->setGeometry(rect());
        outgoing = still;
        child->show();
        still->show();
        still->raise();
        startedMs = OrvoClock::instance().elapsedMs();
        frames->start(std::chrono::milliseconds(qMin(kFrameMs, duration)));
    } else {
        child->show();
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // A hidden fade (a page pushed over it) must not take the keyboard from the page on top.
    if (isVisible()) child->setFocus();
    emit switched(key);
    if (!isFading()) emit fadeFinished();
}

void OrvoCrossFade::finishFade()
{
    frames->stop();
    if (outgoing) {
        outgoing->hide();
        outgoing->deleteLater();
    }
    outgoing = nullptr;
    emit fadeFinished();
}

void OrvoCrossFade::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (child) child->setGeometry(rect());
    if (outgoing) outgoing->setGeometry(rect());
}

} // namespace orvo::ui
