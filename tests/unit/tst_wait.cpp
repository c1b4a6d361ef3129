// The wait: its length on a wrapping tick, events dispatched inside it, and
// next to no CPU used while it blocks.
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

    void lastsItsTime_data()
    {
        QTest::addColumn<quint32>("offset");
        QTest::addColumn<int>("ms");
        QTest::newRow("plain") << quint32(0) << 150;
        // The tick wraps 40 ms into the wait (like a clock passing midnight).
        QTest::newRow("across the wrap") << quint32(0xFFFFFFFFu - 40u) - Clock::now() << 150;
    }
    void lastsItsTime()
    {
        QFETCH(quint32, offset);
        QFETCH(int, ms);
        Clock::setTickOffset(offset);
        QElapsedTimer t;
        t.start();
        Wait(ms);
        QVERIFY2(t.elapsed() >= ms - 2 && t.elapsed() < ms + 60, qPrintable(QString::number(t.elapsed())));
    }

    void deadlineAcrossTheWrap()
    {
        Clock::setTickOffset(quint32(0xFFFFFFFFu - 10u) - Clock::now());
        Deadline d(100);
        QVERIFY(!d.passed());
        QVERIFY(d.remaining() > 80);
        QTest::qSleep(120);
        QVERIFY(d.passed());
        QCOMPARE(d.remaining(), 0);
    }

    void nothingForZeroOrLess()
    {
        int fired = 0;
        QTimer::singleShot(0, [&] { ++fired; });
        QElapsedTimer t;
        t.start();
        Wait(0);
        Wait(-5);
        QCOMPARE(fired, 0);
        QVERIFY(t.elapsed() < 5);
        Wait(10);
        QCOMPARE(fired, 1);
    }

    void dispatchesEventsWhileWaiting()
    {
        const vxtest::TimerTicks ticks(20);
        Wait(210);
        QVERIFY2(ticks.count >= 8 && ticks.count <= 11, qPrintable(QString::number(ticks.count)));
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
        QElapsedTimer t;
        t.start();
        Wait(ms);
        QVERIFY2(t.elapsed() >= expected - 2 && t.elapsed() < expected + 60, qPrintable(QString::number(t.elapsed())));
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
