#pragma once
// Virtual time for tests: install it, then advance() fires every timer that falls due, in order.

#include "app/ui/orvo_clock.h"

#include <QList>

#include <optional>

namespace orvo::ui {

class TestClock final : public OrvoClock
{
public:
    // Installs itself; the destructor puts the system clock back. The wall clock starts at the
    // real time unless `epochMs` is given, so tokens issued by a real server stay plausible.
    explicit TestClock(std::optional<qint64> epochMs = std::nullopt);
    ~TestClock() override;

    qint64 elapsedMs() const override { return now; }
    qint64 msecsSinceEpoch() const override { return epoch + now; }

    // Moves time forward by `ms`, firing due timers at their own instants (a 1 s repeating timer
    // fires three times in advance(3000)). Posted events are delivered after each tick, so
    // coroutines resumed by a tick run before the next one.
    void advance(qint64 ms);
    int armedTimers() const { return int(timers.size()); }

protected:
    void arm(OrvoTimer *timer, int intervalMs) override;
    void disarm(OrvoTimer *timer) override;

private:
    struct Entry { OrvoTimer *timer; qint64 due; int interval; quint64 order; };
    QList<Entry> timers;
    qint64 epoch;
    qint64 now = 0;
    quint64 sequence = 0;
};

} // namespace orvo::ui
