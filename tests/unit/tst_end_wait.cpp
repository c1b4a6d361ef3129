// The end's one deadline for a print left behind: how long the late job
// number counts, when each step after it (the cancel on the creating
// connection, a new connection's question, the cancel there) ends, and what
// the end says afterwards. On plain numbers and a model clock.
#include "platform/core/EndWait.h"

#include <QtTest>

using namespace vx;

Q_DECLARE_METATYPE(vx::LeftPrint)
Q_DECLARE_METATYPE(vx::StepKind)
Q_DECLARE_METATYPE(vx::JobFate)
Q_DECLARE_METATYPE(vx::EndWord)

namespace {
constexpr qint64 kStart = 1000000;  // the end begins (ms on the model clock)
constexpr qint64 kLateNumberMs = 30000;
constexpr qint64 kNever = -1;

// A worker through the steps that follow a late job number, on a model clock
// that ticks as often as the library asks whether to go on (every 100 ms),
// against a scheduler that answers each request so long after it came
// (kNever: never). What it did, and when the end's wait was over.
struct Run {
    bool cancelled = false;
    bool asked = false;       // the question on a new connection went
    qint64 endedAt = 0;       // the worker's last step over
    qint64 waitOverAt = 0;    // the end's own wait over
};
Run modelEnd(int timeoutSeconds, qint64 numberAfter, qint64 cancelAfter, qint64 questionAfter)
{
    const EndDeadlines end = PlanEnd(kStart, LeftPrint::AwaitingNumber, timeoutSeconds);
    const qint64 t = qint64(timeoutSeconds) * 1000;
    qint64 now = kStart;
    // A request that begins now: answered, or given up on at its step's end.
    auto request = [&](StepKind kind, qint64 stepEnd, qint64 after) {
        const qint64 asked = now;
        for (;;) {
            if (after != kNever && now >= asked + after) return true;
            if (!WaitGoesOn(kind, now, stepEnd, true, end, kLateNumberMs)) return false;
            now += 100;
        }
    };
    Run run;
    // The window's own wait for the number was over before the end began.
    if (request(StepKind::JobNumber, kStart - 1, numberAfter)) {
        run.cancelled = request(StepKind::Cleanup, StepEndAt(now, t, end), cancelAfter);
        if (!run.cancelled) {
            run.asked = StepEndAt(now, t, end) > now;
            if (request(StepKind::Cleanup, StepEndAt(now, t, end), questionAfter))
                run.cancelled = request(StepKind::Cleanup, StepEndAt(now, t, end), cancelAfter);
        }
    }
    run.endedAt = now;
    run.waitOverAt = qMin(now, end.endBy);
    return run;
}
}  // namespace

class TestEndWait : public QObject {
    Q_OBJECT
private slots:
    void plan_data()
    {
        QTest::addColumn<LeftPrint>("left");
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<qint64>("numberBy");  // after the start
        QTest::addColumn<qint64>("endBy");
        QTest::newRow("nothing") << LeftPrint::None << 7 << qint64(0) << qint64(0);
        QTest::newRow("a late number, 7 s") << LeftPrint::AwaitingNumber << 7 << qint64(7000) << qint64(14000);
        QTest::newRow("a late number, 60 s") << LeftPrint::AwaitingNumber << 60 << qint64(60000) << qint64(120000);
        QTest::newRow("a late number, 0 s taken as 1 s") << LeftPrint::AwaitingNumber << 0 << qint64(1000)
                                                         << qint64(2000);
        QTest::newRow("a print under way") << LeftPrint::Sending << 7 << qint64(7000) << qint64(7000);
        QTest::newRow("a cancel under way") << LeftPrint::Cancelling << 7 << qint64(7000) << qint64(7000);
    }
    // The number has the interface time-out; the cancel and its
    // confirmation share the same again; the bound the line states covers
    // it all and is never more than twice the time-out.
    void plan()
    {
        QFETCH(LeftPrint, left);
        QFETCH(int, timeoutSeconds);
        QFETCH(qint64, numberBy);
        QFETCH(qint64, endBy);
        const EndDeadlines d = PlanEnd(kStart, left, timeoutSeconds);
        QCOMPARE(d.numberBy - kStart, numberBy);
        QCOMPARE(d.endBy - kStart, endBy);
        QCOMPARE(qint64(EndBoundSeconds(left, timeoutSeconds)) * 1000, endBy);
        QVERIFY(EndBoundSeconds(left, timeoutSeconds) <= 2 * qMax(1, timeoutSeconds));
    }

    void steps_data()
    {
        QTest::addColumn<StepKind>("kind");
        QTest::addColumn<bool>("atEnd");      // the end's deadlines hold
        QTest::addColumn<bool>("abandoned");  // the window gave up on the run
        QTest::addColumn<qint64>("at");       // the moment asked, after the step began
        QTest::addColumn<bool>("goesOn");
        // A step begun at kStart + 1000 with 7 s of its own; at the end,
        // numberBy is kStart + 7000, endBy kStart + 14000.
        QTest::newRow("request within its time") << StepKind::Request << false << false << qint64(6000) << true;
        QTest::newRow("request past its time") << StepKind::Request << false << false << qint64(7000) << false;
        QTest::newRow("request given up on") << StepKind::Request << false << true << qint64(10) << false;
        QTest::newRow("job number past its time, listened for")
            << StepKind::JobNumber << false << true << qint64(30000) << true;
        QTest::newRow("job number, the late listening over")
            << StepKind::JobNumber << false << true << qint64(37000) << false;
        QTest::newRow("job number at the end, before numberBy")
            << StepKind::JobNumber << true << true << qint64(5900) << true;
        QTest::newRow("job number at the end, numberBy passed")
            << StepKind::JobNumber << true << true << qint64(6000) << false;
        QTest::newRow("cleanup within its time, given up on")
            << StepKind::Cleanup << false << true << qint64(6900) << true;
        QTest::newRow("cleanup past its time") << StepKind::Cleanup << false << true << qint64(7000) << false;
        QTest::newRow("cleanup at the end within both") << StepKind::Cleanup << true << true << qint64(6900) << true;
    }
    void steps()
    {
        QFETCH(StepKind, kind);
        QFETCH(bool, atEnd);
        QFETCH(bool, abandoned);
        QFETCH(qint64, at);
        QFETCH(bool, goesOn);
        std::optional<EndDeadlines> end;
        if (atEnd) end = PlanEnd(kStart, LeftPrint::AwaitingNumber, 7);
        const qint64 begun = kStart + 1000;
        const qint64 stepEnd = StepEndAt(begun, 7000, end);
        QCOMPARE(WaitGoesOn(kind, begun + at, stepEnd, abandoned, end, kLateNumberMs), goesOn);
    }

    // Once the end began, a step gets its own time only as far as the end's
    // deadline reaches.
    void stepEndKeepsTheDeadline()
    {
        const EndDeadlines end = PlanEnd(kStart, LeftPrint::AwaitingNumber, 7);
        QCOMPARE(StepEndAt(kStart + 100, 7000, std::nullopt), kStart + 7100);
        QCOMPARE(StepEndAt(kStart + 100, 7000, end), kStart + 7100);
        QCOMPARE(StepEndAt(kStart + 9000, 7000, end), kStart + 14000);
        QCOMPARE(StepEndAt(kStart + 15000, 7000, end), kStart + 14000);
        // A cleanup begun past the deadline does not go on at all.
        const qint64 late = StepEndAt(kStart + 15000, 7000, end);
        QVERIFY(!WaitGoesOn(StepKind::Cleanup, kStart + 15000, late, true, end, kLateNumberMs));
    }

    void wholeEnd_data()
    {
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<qint64>("numberAfter");  // after the end began
        QTest::addColumn<qint64>("cancelAfter");
        QTest::addColumn<qint64>("questionAfter");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("asked");
        QTest::newRow("cancel answered at once") << 7 << qint64(1000) << qint64(0) << qint64(0) << true << false;
        QTest::newRow("Cancel-Job answered late, within the time-out")
            << 7 << qint64(1000) << qint64(5000) << qint64(0) << true << false;
        QTest::newRow("Cancel-Job answered past the time-out")
            << 7 << qint64(1000) << qint64(9000) << qint64(0) << false << true;
        QTest::newRow("the question late too") << 7 << qint64(1000) << qint64(9000) << qint64(9000) << false << true;
        QTest::newRow("frozen after the number") << 7 << qint64(1000) << kNever << kNever << false << true;
        QTest::newRow("the number at the last moment") << 7 << qint64(6900) << kNever << kNever << false << true;
        QTest::newRow("the number never comes") << 7 << kNever << qint64(0) << qint64(0) << false << false;
        QTest::newRow("frozen, a time-out of 60 s") << 60 << qint64(1000) << kNever << kNever << false << true;
    }
    // The worker's steps and the end's wait on the model clock: whatever the
    // scheduler does, all is over by the bound the line states, which is at
    // most twice the time-out; a cancel answered within it counts.
    void wholeEnd()
    {
        QFETCH(int, timeoutSeconds);
        QFETCH(qint64, numberAfter);
        QFETCH(qint64, cancelAfter);
        QFETCH(qint64, questionAfter);
        QFETCH(bool, cancelled);
        QFETCH(bool, asked);
        const Run run = modelEnd(timeoutSeconds, numberAfter, cancelAfter, questionAfter);
        const qint64 bound = qint64(EndBoundSeconds(LeftPrint::AwaitingNumber, timeoutSeconds)) * 1000;
        QVERIFY(bound <= 2000 * qint64(timeoutSeconds));
        // The library asks every 100 ms: the worker's last step is over
        // within one tick of the deadline, the end's wait at it.
        QVERIFY2(run.endedAt <= kStart + bound + 100, qPrintable(QString::number(run.endedAt - kStart)));
        QVERIFY(run.waitOverAt <= kStart + bound);
        QCOMPARE(run.cancelled, cancelled);
        QCOMPARE(run.asked, asked);
    }

    void word_data()
    {
        QTest::addColumn<JobFate>("fate");
        QTest::addColumn<EndWord>("word");
        QTest::newRow("no Create-Job went") << JobFate::NotAsked << EndWord::Nothing;
        QTest::newRow("the number never came") << JobFate::Unanswered << EndWord::NoNumber;
        QTest::newRow("no job made") << JobFate::NoJob << EndWord::Nothing;
        QTest::newRow("the job not cancelled, or not confirmed") << JobFate::Open << EndWord::FateUnknown;
        QTest::newRow("cancelled, printed or failed") << JobFate::Settled << EndWord::Nothing;
    }
    void word()
    {
        QFETCH(JobFate, fate);
        QFETCH(EndWord, word);
        QCOMPARE(WordAfterEnd(fate), word);
    }
};

QTEST_GUILESS_MAIN(TestEndWait)
#include "tst_end_wait.moc"
