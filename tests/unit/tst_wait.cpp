// The wait: its length on a wrapping tick (a model tick), events dispatched
// inside it, and next to no CPU used while it blocks.
#include "TestSupport.h"
#include "platform/core/Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

using namespace vx;

namespace {
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

class TestWait : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        Clock::setTickOffset(0);
        Clock::setWaitScale(1.0);
    }

    // On the program's tick, as a model clock that moves a millisecond at
    // each pass of the event loop: the wait lasts exactly its time,
    // whatever the machine's load. How long it takes on the machine's clock
    // is bench_wait_cpu's figure.
    void lastsItsTime_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<int>("ms");
        QTest::newRow("plain") << quint32(1000) << 150;
        // The tick wraps 40 ms into the wait (like a clock passing midnight).
        QTest::newRow("across the wrap") << quint32(0xFFFFFFFFu - 40u) << 150;
    }
    void lastsItsTime()
    {
        QFETCH(quint32, start);
        QFETCH(int, ms);
        const vxtest::ModelTick tick(start);
        Wait(ms);
        QCOMPARE(int(tick.now() - start), ms);
    }

    // On the machine's clock a wait lasts at least its time, however late
    // the thread runs.
    void lastsAtLeastItsTimeOnTheMachine()
    {
        QElapsedTimer t;
        t.start();
        Wait(150);
        QVERIFY2(t.elapsed() >= 148, qPrintable(QString::number(t.elapsed())));
    }

    void deadlineAcrossTheWrap()
    {
        const vxtest::ModelTick tick(0xFFFFFFFFu - 10u);
        Deadline d(100);
        QVERIFY(!d.passed());
        QCOMPARE(d.remaining(), 100);
        tick.set(0xFFFFFFFFu - 10u + 99u);
        QVERIFY(!d.passed());
        QCOMPARE(d.remaining(), 1);
        tick.set(0xFFFFFFFFu - 10u + 100u);
        QVERIFY(d.passed());
        QCOMPARE(d.remaining(), 0);
    }

    void nothingForZeroOrLess()
    {
        int fired = 0;
        QTimer::singleShot(0, [&] { ++fired; });
        // A tick that never moves: a wait that waited would not return.
        {
            vxtest::ModelTick tick;
            tick.timer.stop();
            Wait(0);
            Wait(-5);
        }
        QCOMPARE(fired, 0);
        Wait(10);
        QCOMPARE(fired, 1);
    }

    // A timer of the window's goes on ticking inside the wait: it is due
    // well before the wait ends, however late the thread runs. How many
    // ticks a wait serves on the machine is bench_wait_cpu's figure.
    void dispatchesEventsWhileWaiting()
    {
        const vxtest::TimerTicks ticks(20);
        Wait(210);
        QVERIFY2(ticks.count >= 1, qPrintable(QString::number(ticks.count)));
    }

    void scaled_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("expected");
        QTest::newRow("short waits stay whole") << 80 << 80;
        QTest::newRow("the rest is scaled") << 1000 << 190;
    }
    void scaled()
    {
        QFETCH(int, ms);
        QFETCH(int, expected);
        Clock::setWaitScale(0.1);
        QCOMPARE(Clock::scaledMs(ms), qint64(expected));
        const vxtest::ModelTick tick(500);
        Wait(ms);
        QCOMPARE(int(tick.now() - 500), expected);
    }

    void idleWaitCostsNextToNothing()
    {
        const double before = cpuSeconds();
        Wait(600);
        const double used = cpuSeconds() - before;
        QVERIFY2(used < 0.06, qPrintable(QString::number(used)));
    }
};

QTEST_GUILESS_MAIN(TestWait)
#include "tst_wait.moc"
