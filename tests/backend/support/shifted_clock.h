#pragma once
// A clock for tests that run against a real backend: wall time shifted by an offset (to make a
// stored session look lapsed) and timers that fire `scale` times sooner on real time.

#include "app/ui/orvo_clock.h"
#include "app/ui/orvo_timer.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QTimer>

namespace backend_test {

class ShiftedClock final : public orvo::ui::OrvoClock {
public:
    explicit ShiftedClock(qint64 offsetMs_, int scale_ = 1) : offsetMs(offsetMs_), scale(scale_)
    {
        started.start();
        install(this);
    }
    ~ShiftedClock() override
    {
        install(nullptr);
        qDeleteAll(timers);
    }

    qint64 elapsedMs() const override { return started.elapsed(); }
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch() + offsetMs; }

    qint64 offsetMs;
    int scale;

protected:
    void arm(orvo::ui::OrvoTimer *timer, int intervalMs) override
    {
        QTimer *&qt = timers[timer];
        if (!qt) {
            qt = new QTimer;
            QObject::connect(qt, &QTimer::timeout, timer, [timer] { deliver(timer); });
        }
        qt->start(std::max(1, intervalMs / scale));
    }
    void disarm(orvo::ui::OrvoTimer *timer) override
    {
        if (QTimer *qt = timers.take(timer))
            qt->deleteLater();
    }

private:
    QElapsedTimer started;
    QHash<orvo::ui::OrvoTimer *, QTimer *> timers;
};

} // namespace backend_test
