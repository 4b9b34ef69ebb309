/*
 * Every OrvoTimer runs on the clock returned by instance(): the system clock, built on first use,
 * or one a test installed. start() binds a timer to the current clock through arm, and the clock
 * later calls deliver, which emits timeout. stop() and the destructor disarm on the clock the
 * timer was armed on, so swapping clocks leaves running timers on their own clock.
 */
#include "app/ui/orvo_clock.h"

#include "app/ui/orvo_timer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace orvo::ui {

namespace {

class SystemClock final : public OrvoClock
{
public:
    SystemClock() { started.start(); }

    qint64 elapsedMs() const override { return started.elapsed(); }
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

protected:
    void arm(OrvoTimer *timer, int intervalMs) override
    {
        // The reference into the hash creates an empty entry on first arm, so one QTimer is made
        // per OrvoTimer and reused when it is re-armed.
        QTimer *&qt = timers[timer];
        if (!qt) {
            // Owned by the OrvoTimer, so it dies with it even if disarm is skipped.
            qt = new QTimer(timer);
            qt->setTimerType(Qt::PreciseTimer);
            QObject::connect(qt, &QTimer::timeout, timer, [timer] { deliver(timer); });
        }
        qt->start(intervalMs);
    }

    void disarm(OrvoTimer *timer) override
    {
        if (QTimer *qt = timers.take(timer)) {
            qt->stop();
            // Deferred deletion, because a single-shot timer is disarmed from inside this QTimer's
            // own timeout.
            qt->deleteLater();
        }
    }

private:
    QElapsedTimer started;
    QHash<OrvoTimer *, QTimer *> timers;
};

OrvoClock *installed = nullptr;

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace

OrvoClock::~OrvoClock() = default;

OrvoClock &OrvoClock::instance()
{
    return installed ? *installed : systemClock();
}

void OrvoClock::install(OrvoClock *clock)
{
    installed = clock;
}

void OrvoClock::deliver(OrvoTimer *timer)
{
    if (!timer->armedOn) return;
    // A single-shot timer is disarmed before timeout is emitted, so a slot that calls start()
    // again keeps its new arming.
    if (timer->single) {
        timer->armedOn->disarm(timer);
        timer->armedOn = nullptr;
    }
    emit timer->timeout();
}

QCoro::Task<> OrvoClock::sleep(std::chrono::milliseconds delay)
{
    OrvoTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(&timer, &OrvoTimer::timeout);
}

OrvoTimer::OrvoTimer(QObject *parent) : QObject(parent) {}

OrvoTimer::~OrvoTimer()
{
    stop();
}

void OrvoTimer::setInterval(std::chrono::milliseconds newInterval)
{
    interval = int(newInterval.count());
    if (armedOn) start();
}

void OrvoTimer::start()
{
    // Stopping first disarms on the clock the timer was last armed on, which may no longer be the
    // current one.
    stop();
    armedOn = &OrvoClock::instance();
    armedOn->arm(this, interval);
}

void OrvoTimer::start(std::chrono::milliseconds newInterval)
{
    interval = int(newInterval.count());
    start();
}

void OrvoTimer::stop()
{
    if (!armedOn) return;
    OrvoClock *clock = armedOn;
    armedOn = nullptr;
    clock->disarm(this);
}

} // namespace orvo::ui
