/*
 * Lays out a page stack above a 30-pixel strip of dots, one animated width per page. addPage
 * appends a page and its dot together, and setCurrent is the one path that changes the page: it
 * clamps, switches the stack, animates the dots, renames the pager for screen readers and emits
 * pageChanged. Drags, dot clicks, horizontal wheel turns and the arrow keys all lead into
 * setCurrent, while paintEvent draws the dots from their current animated widths.
 */
#include "app/account/onboard_pager.h"

#include "app/account/onboard_pane.h"
#include "app/ui/orvo_animation.h"
#include "app/ui/orvo_focus_ring.h"
#include "app/ui/orvo_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>

namespace orvo::account {

namespace {
constexpr int kDotsHeight = 6;
constexpr int kDotsArea = 30;
constexpr int kWide = 22;
constexpr int kNarrow = 6;
constexpr int kDotGap = 6;
// Smallest horizontal drag, in pixels, that counts as a swipe.
constexpr int kSwipe = 40;
} // namespace

_Pager::_Pager(QWidget *parent) : QWidget(parent), stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("onboardPager"));
    // A tab stop of its own: the arrow keys turn the pages.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleDescription(QStringLiteral("Use the Left and Right arrow keys to change the page."));
}

void _Pager::nameForPage()
{
    const _OnboardPane *shown = pane(index);
    setAccessibleName(QStringLiteral("Page %1 of %2: %3").arg(index + 1).arg(count()).arg(shown ? shown->title() : QString()));
}

void _Pager::addPage(_OnboardPane *pane)
{
    stack->addWidget(pane);
    // The first dot starts wide because index starts at 0; later dots start narrow. Each animation
    // step repaints the pager.
    auto *dot = new ui::OrvoAnimatedValue(dots.isEmpty() ? kWide : kNarrow, 300, this);
    connect(dot, &ui::OrvoAnimatedValue::changed, this, qOverload<>(&QWidget::update));
    dots.append(dot);
    nameForPage();
}

int _Pager::count() const
{
    return stack->count();
}

_OnboardPane *_Pager::pane(int page) const
{
    return qobject_cast<_OnboardPane *>(stack->widget(page));
}

void _Pager::setCurrent(int page)
{
    // Clamping turns Right on the last page and Left on the first into no-ops: the clamped page
    // equals index, so nothing changes and no signal is emitted.
    page = qBound(0, page, count() - 1);
    if (page == index) return;
    index = page;
    stack->setCurrentIndex(page);
    for (int i = 0; i < dots.size(); ++i) dots[i]->animateTo(i == page ? kWide : kNarrow);
    nameForPage();
    emit pageChanged(page);
}

qreal _Pager::dotWidth(int page) const
{
    return dots.value(page) ? dots[page]->value() : 0;
}

QRect _Pager::dotsRect() const
{
    qreal total = 0;
    for (auto *dot : dots) total += dot->value();
    total += kDotGap * qMax(0, int(dots.size()) - 1);
    // Three settled dots make a row of 22+6+6 plus two 6-pixel gaps, 46 pixels, centred
    // horizontally; its top sits 12 pixels into the strip, so y is 382 in a 400-pixel pager.
    return QRect(int((width() - total) / 2), height() - kDotsArea + (kDotsArea - kDotsHeight) / 2, int(total), kDotsHeight);
}

void _Pager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The stack fills everything above the dot strip, which stays free for painting and dot
    // clicks.
    stack->setGeometry(0, 0, width(), height() - kDotsArea);
}

void _Pager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRect area = dotsRect();
    qreal x = area.left();
    for (int i = 0; i < dots.size(); ++i) {
        const qreal w = dots[i]->value();
        // The colour follows the width, so a dot turns accent as it widens.
        const qreal t = qBound(0.0, (w - kNarrow) / (kWide - kNarrow), 1.0);
        painter.setBrush(ui::orvoMix(QColor(255, 255, 255, 46), ui::orvoTheme().primary, t));
        painter.drawRoundedRect(QRectF(x, area.top(), w, kDotsHeight), kDotsHeight / 2.0, kDotsHeight / 2.0);
        x += w + kDotGap;
    }
    // The keyboard ring goes around the dots, the part that shows which page is up.
    ui::OrvoFocusRing::declare(this, QRectF(area).adjusted(-9, -5, 9, 5), 8);
}

void _Pager::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    pressAt = event->position().toPoint();
    event->accept();
}

void _Pager::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed) return;
    pressed = false;
    const QPoint at = event->position().toPoint();
    const int dx = at.x() - pressAt.x();
    // Dragging left by 40 or more pixels goes forward, dragging right goes back; a smaller move
    // counts only as a click, and only inside the dot strip.
    if (dx <= -kSwipe) setCurrent(index + 1);
    else if (dx >= kSwipe) setCurrent(index - 1);
    else if (qAbs(dx) < 6 && at.y() >= height() - kDotsArea) {
        // A click on a dot shows its page.
        const QRect area = dotsRect();
        qreal x = area.left();
        for (int i = 0; i < dots.size(); ++i) {
            const qreal w = dots[i]->value();
            // Each dot's hit range reaches half a gap, 3 pixels, past both of its edges.
            if (at.x() >= x - kDotGap / 2 && at.x() <= x + w + kDotGap / 2) setCurrent(i);
            x += w + kDotGap;
        }
    }
    event->accept();
}

void _Pager::wheelEvent(QWheelEvent *event)
{
    // Only horizontal scrolling turns pages; a purely vertical wheel is ignored, so Qt passes it
    // on to the parent.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : 0;
    if (delta == 0) {
        event->ignore();
        return;
    }
    wheelAccumulated += delta;
    // One wheel notch is 120 units. Smaller touchpad deltas add up until they reach that, then the
    // sum starts again at zero; negative sums go forward.
    if (wheelAccumulated <= -120) {
        setCurrent(index + 1);
        wheelAccumulated = 0;
    } else if (wheelAccumulated >= 120) {
        setCurrent(index - 1);
        wheelAccumulated = 0;
    }
    event->accept();
}

void _Pager::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right) setCurrent(index + 1);
    else if (event->key() == Qt::Key_Left) setCurrent(index - 1);
    else QWidget::keyPressEvent(event);
}

} // namespace orvo::account
