#include "ui/support/test_clock.h"

#include "app/ui/orvo_timer.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

namespace orvo::ui {

TestClock::TestClock(std::optional<qint64> epochMs)
    : epoch(epochMs.value_or(QDateTime::currentMSecsSinceEpoch()))
{
    OrvoClock::install(this);
}

TestClock::~TestClock()
{
    // Timers still armed here belong to objects that outlive the test clock (a service's poll, the
    // backend client's refresh tick): they go on, restarted on the system clock.
    if (&OrvoClock::instance() == this) OrvoClock::install(nullptr);
    QList<OrvoTimer *> running;
    for (const Entry &entry : std::as_const(timers)) running.append(entry.timer);
    for (OrvoTimer *timer : running) timer->start();
    timers.clear();
}

void TestClock::arm(OrvoTimer *timer, int intervalMs)
{
    disarm(timer);
    timers.append({timer, now + std::max(0, intervalMs), std::max(0, intervalMs), sequence++});
}

void TestClock::disarm(OrvoTimer *timer)
{
    timers.removeIf([timer](const Entry &entry) { return entry.timer == timer; });
}

void TestClock::advance(qint64 ms)
{
    const qint64 target = now + std::max<qint64>(0, ms);
    QCoreApplication::processEvents();
    for (;;) {
        auto next = std::min_element(timers.begin(), timers.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == timers.end() || next->due > target) break;
        now = next->due;
        OrvoTimer *timer = next->timer;
        // A zero interval would spin forever on one instant; step it by a millisecond.
        next->due = now + std::max(1, next->interval);
        next->order = sequence++;
        deliver(timer);
        QCoreApplication::processEvents();
    }
    now = target;
}

} // namespace orvo::ui
