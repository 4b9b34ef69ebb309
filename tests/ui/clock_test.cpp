// The clock seam: timers on virtual time fire at their own instants, stop cleanly and never
// outlive the clock they run on.

#include "app/ui/orvo_clock.h"
#include "app/ui/orvo_timer.h"
#include "ui/support/test_clock.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace orvo::ui;
using namespace std::chrono_literals;

// Each test builds a TestClock, which OrvoTimer and OrvoClock::sleep then run on; the last two
// tests show what happens once it is gone and without one.
class ClockTest : public QObject
{
    Q_OBJECT
private slots:
    void repeatingTimerFiresAtEachInterval()
    {
        TestClock clock;
        OrvoTimer timer;
        QList<qint64> fired;
        connect(&timer, &OrvoTimer::timeout, this, [&] { fired << clock.elapsedMs(); });
        timer.start(1000ms);
        clock.advance(999);
        QVERIFY(fired.isEmpty());
        // The clock now stands at 3500 ms, past three deadlines, so one advance fires each of them
        // at its own instant.
        clock.advance(2501);
        QCOMPARE(fired, (QList<qint64>{1000, 2000, 3000}));
        timer.stop();
        clock.advance(5000);
        QCOMPARE(fired.size(), 3);
        // A stopped timer leaves the clock, so later advances find nothing to fire.
        QCOMPARE(clock.armedTimers(), 0);
    }

    void singleShotFiresOnceAndTimersInterleave()
    {
        TestClock clock;
        OrvoTimer once;
        once.setSingleShot(true);
        OrvoTimer tick;
        QStringList order;
        connect(&once, &OrvoTimer::timeout, this, [&] { order << u"once@%1"_qs.arg(clock.elapsedMs()); });
        connect(&tick, &OrvoTimer::timeout, this, [&] { order << u"tick@%1"_qs.arg(clock.elapsedMs()); });
        tick.start(400ms);
        once.start(600ms);
        clock.advance(1000);
        // Deadlines fire in time order across timers: ticks at 400 and 800, the single shot at
        // 600, and nothing at 1000 since the advance ends there.
        QCOMPARE(order, (QStringList{u"tick@400"_qs, u"once@600"_qs, u"tick@800"_qs}));
        QVERIFY(!once.isActive());
        QVERIFY(tick.isActive());
    }

    void restartingAndStoppingFromTheHandler()
    {
        TestClock clock;
        OrvoTimer timer;
        int ticks = 0;
        // A countdown that cancels itself from its own tick, as the resend countdown does.
        connect(&timer, &OrvoTimer::timeout, this, [&] { if (++ticks == 3) timer.stop(); });
        timer.start(1000ms);
        // The third tick stops the timer, so 10 s of virtual time still gives exactly 3 ticks.
        clock.advance(10'000);
        QCOMPARE(ticks, 3);
        timer.start(1000ms);
        clock.advance(500);
        timer.start(1000ms); // restarting moves the deadline instead of adding a second one
        // The deadline moved to 1000 ms after the restart at 500, so at 1499 nothing has fired and
        // the next millisecond fires once.
        clock.advance(999);
        QCOMPARE(ticks, 3);
        clock.advance(1);
        QCOMPARE(ticks, 4);
    }

    void timerDestroyedWhileArmedIsForgotten()
    {
        TestClock clock;
        {
            OrvoTimer timer;
            timer.start(100ms);
            QCOMPARE(clock.armedTimers(), 1);
        }
        QCOMPARE(clock.armedTimers(), 0);
        // Must not touch the destroyed timer.
        clock.advance(1000);
    }

    void sleepResumesOnVirtualTime()
    {
        // Starts virtual time at a given epoch in milliseconds, so the check below can see that
        // sleeping advanced wall time by exactly 600 ms.
        TestClock clock(1'767'225'600'000);
        bool resumed = false;
        auto task = [](bool &flag) -> QCoro::Task<> {
            co_await OrvoClock::sleep(600ms);
            flag = true;
        }(resumed);
        clock.advance(599);
        QVERIFY(!resumed);
        clock.advance(1);
        QVERIFY(resumed);
        QCOMPARE(clock.msecsSinceEpoch(), 1'767'225'600'000 + 600);
    }

    void timersOutlivingTheTestClockGoOnOnTheSystemClock()
    {
        OrvoTimer timer;
        QSignalSpy spy(&timer, &OrvoTimer::timeout);
        {
            TestClock clock;
            timer.start(20ms);
        }
        // The clock is gone but the timer stays armed and fires on real time within 2 s.
        QVERIFY(timer.isActive());
        QVERIFY(spy.wait(2000));
    }

    void systemClockRunsRealTimers()
    {
        OrvoTimer timer;
        timer.setSingleShot(true);
        QSignalSpy spy(&timer, &OrvoTimer::timeout);
        timer.start(10ms);
        QVERIFY(spy.wait(2000));
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "clock_test.moc"
