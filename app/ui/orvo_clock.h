#pragma once
// The one source of time for behaviour-shaping timers (stage poll, connection clock, resend
// countdown, debounce, reconnect pause), so tests can run them on virtual time.

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace orvo::ui {

class OrvoTimer;

class OrvoClock
{
public:
    virtual ~OrvoClock();

    // The clock in use: the system clock unless a test installed another.
    static OrvoClock &instance();
    // Installs `clock` (not owned); nullptr puts the system clock back. Timers already running
    // stay on the clock they were started on.
    static void install(OrvoClock *clock);

    // Monotonic milliseconds, for measuring durations.
    virtual qint64 elapsedMs() const = 0;
    // Wall-clock milliseconds since 1970 (cache busters, expiry checks).
    virtual qint64 msecsSinceEpoch() const = 0;

    // Resumes after `delay` on the current clock.
    static QCoro::Task<> sleep(std::chrono::milliseconds delay);

protected:
    friend class OrvoTimer;
    // Called by OrvoTimer: schedule (or re-schedule) `timer` to fire after `intervalMs`, and
    // forget it. A clock must never touch a timer after `disarm`.
    virtual void arm(OrvoTimer *timer, int intervalMs) = 0;
    virtual void disarm(OrvoTimer *timer) = 0;
    // Lets a clock deliver a tick; repeating timers stay armed, single-shot ones stop first.
    static void deliver(OrvoTimer *timer);
};

} // namespace orvo::ui
