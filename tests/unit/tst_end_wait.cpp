// The end's one deadline for a print left behind: how long the late job
// number counts, when each step after it (the cancel on the creating
// connection, a new connection's question, the cancel there) ends, and what
// the end says afterwards. On plain numbers and a model clock.
#include "platform/core/EndSignals.h"
#include "platform/core/EndWait.h"

#include <QtTest>

using namespace vx;

Q_DECLARE_METATYPE(vx::LeftPrint)
Q_DECLARE_METATYPE(vx::StepKind)
Q_DECLARE_METATYPE(vx::JobFate)
Q_DECLARE_METATYPE(vx::EndWord)
Q_DECLARE_METATYPE(vx::HeldWork)

namespace {
constexpr qint64 kStart = 1000000;  // the end begins (ms on the model clock)
constexpr qint64 kLateNumberMs = 30000;
constexpr qint64 kNever = -1;

// A worker through the steps that follow a late job number, on a model clock
// that ticks as often as the library asks whether to go on (every 100 ms),
// against a scheduler that answers each request so long after it came
// (kNever: never), with a new connection whose name look-up takes lookUpMs
// (the library's look-up has no time-out of its own). What it did, and
// when the end's wait, which the model runs beside it on the same ticks,
// was over.
struct Run {
    bool cancelled = false;
    bool asked = false;       // the question on a new connection went
    qint64 endedAt = 0;       // the worker's last step over
    qint64 waitOverAt = 0;    // the end's own wait over
};
Run modelEnd(int timeoutSeconds, qint64 numberAfter, qint64 cancelAfter, qint64 questionAfter,
             qint64 lookUpMs = 0)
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
        if (!run.cancelled && StepEndAt(now, t, end) > now) {
            now += lookUpMs;
            run.asked = StepEndAt(now, t, end) > now;
            if (run.asked && request(StepKind::Cleanup, StepEndAt(now, t, end), questionAfter))
                run.cancelled = request(StepKind::Cleanup, StepEndAt(now, t, end), cancelAfter);
        }
    }
    run.endedAt = now;
    // The end's wait looks at each tick whether the run is over.
    qint64 at = kStart;
    while (EndWaitGoesOn(at, at >= run.endedAt, end)) at += 100;
    run.waitOverAt = at;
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
        QTest::addColumn<qint64>("answerBy");
        QTest::addColumn<qint64>("endBy");
        QTest::newRow("nothing") << LeftPrint::None << 7 << qint64(0) << qint64(0) << qint64(0);
        // The number counts as long as a second is left for its cancel.
        QTest::newRow("a late number, 7 s")
            << LeftPrint::AwaitingNumber << 7 << qint64(13000) << qint64(14000) << qint64(14000);
        QTest::newRow("a late number, 60 s")
            << LeftPrint::AwaitingNumber << 60 << qint64(119000) << qint64(120000) << qint64(120000);
        QTest::newRow("a late number, 0 s taken as 1 s: half a second for the cancel")
            << LeftPrint::AwaitingNumber << 0 << qint64(1500) << qint64(2000) << qint64(2000);
        QTest::newRow("a print under way")
            << LeftPrint::Sending << 7 << qint64(6000) << qint64(7000) << qint64(7000);
        // The answer leaves the question its 2 s, or all of a shorter
        // time-out.
        QTest::newRow("a document gone, 7 s")
            << LeftPrint::Delivered << 7 << qint64(0) << qint64(5000) << qint64(7000);
        QTest::newRow("a document gone, 1 s")
            << LeftPrint::Delivered << 1 << qint64(0) << qint64(0) << qint64(1000);
        QTest::newRow("a cancel under way")
            << LeftPrint::Cancelling << 7 << qint64(0) << qint64(7000) << qint64(7000);
    }
    // The number has until a second (at most half the time-out) before the
    // end, twice the time-out for a number still to come, the time-out for a
    // run under way; a document's answer leaves the question about the job
    // its time; the bound the line states covers it all and is never more
    // than twice the time-out.
    void plan()
    {
        QFETCH(LeftPrint, left);
        QFETCH(int, timeoutSeconds);
        QFETCH(qint64, numberBy);
        QFETCH(qint64, answerBy);
        QFETCH(qint64, endBy);
        const EndDeadlines d = PlanEnd(kStart, left, timeoutSeconds);
        QCOMPARE(d.numberBy - kStart, numberBy);
        QCOMPARE(d.answerBy - kStart, answerBy);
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
            << StepKind::JobNumber << true << true << qint64(11900) << true;
        QTest::newRow("job number at the end, numberBy passed")
            << StepKind::JobNumber << true << true << qint64(12000) << false;
        QTest::newRow("answer within its time") << StepKind::Answer << false << false << qint64(6900) << true;
        QTest::newRow("answer past its time") << StepKind::Answer << false << false << qint64(7000) << false;
        QTest::newRow("answer given up on") << StepKind::Answer << false << true << qint64(10) << false;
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
        const qint64 stepEnd = StepEndAt(begun, 7000, end, kind);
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

    // A document's answer at the end ends early enough for the question
    // about the job, which then has its own time up to the end's deadline.
    void answerLeavesTheQuestionItsTime()
    {
        const EndDeadlines end = PlanEnd(kStart, LeftPrint::Delivered, 7);
        const qint64 answerEnd = StepEndAt(kStart - 3000, 7000, end, StepKind::Answer);
        QCOMPARE(answerEnd, kStart + 4000);
        QVERIFY(WaitGoesOn(StepKind::Answer, answerEnd - 1, answerEnd, false, end, kLateNumberMs));
        QVERIFY(!WaitGoesOn(StepKind::Answer, answerEnd, answerEnd, false, end, kLateNumberMs));
        const qint64 questionEnd = StepEndAt(answerEnd, JobQuestionMs(7000), end);
        QCOMPARE(questionEnd, kStart + 6000);
        QVERIFY(questionEnd <= end.endBy);
        // Begun late, the question still ends by the end's deadline.
        QCOMPARE(StepEndAt(kStart + 6500, JobQuestionMs(7000), end), end.endBy);
    }

    void wholeEnd_data()
    {
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<qint64>("numberAfter");  // after the end began
        QTest::addColumn<qint64>("cancelAfter");
        QTest::addColumn<qint64>("questionAfter");
        QTest::addColumn<qint64>("lookUpMs");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<qint64>("waitOver");  // after the start; -1: at the run's end
        QTest::newRow("cancel answered at once")
            << 7 << qint64(1000) << qint64(0) << qint64(0) << qint64(0) << true << false << qint64(-1);
        QTest::newRow("Cancel-Job answered late, within the time-out")
            << 7 << qint64(1000) << qint64(5000) << qint64(0) << qint64(0) << true << false << qint64(-1);
        QTest::newRow("Cancel-Job answered past the time-out")
            << 7 << qint64(1000) << qint64(9000) << qint64(0) << qint64(0) << false << true << qint64(14000);
        QTest::newRow("the question late too")
            << 7 << qint64(1000) << qint64(9000) << qint64(9000) << qint64(0) << false << true << qint64(14000);
        QTest::newRow("frozen after the number")
            << 7 << qint64(1000) << kNever << kNever << qint64(0) << false << true << qint64(14000);
        QTest::newRow("the number at the last moment")
            << 7 << qint64(6900) << kNever << kNever << qint64(0) << false << true << qint64(14000);
        // The number 12 s into a 14 s end leaves 2 s: its cancel goes and
        // is answered.
        QTest::newRow("the number 12 s into a 14 s end")
            << 7 << qint64(12000) << qint64(0) << qint64(0) << qint64(0) << true << false << qint64(-1);
        QTest::newRow("the number after the cancel's last second")
            << 7 << qint64(13100) << qint64(0) << qint64(0) << qint64(0) << false << false << qint64(-1);
        QTest::newRow("the number never comes")
            << 7 << kNever << qint64(0) << qint64(0) << qint64(0) << false << false << qint64(-1);
        QTest::newRow("frozen, a time-out of 60 s")
            << 60 << qint64(1000) << kNever << kNever << qint64(0) << false << true << qint64(120000);
        // A look-up that outlasts the deadline: the worker is late, the
        // end's wait is not.
        QTest::newRow("the new connection's look-up takes 20 s")
            << 7 << qint64(1000) << kNever << qint64(0) << qint64(20000) << false << false << qint64(14000);
    }
    // The worker's steps and the end's wait on the model clock: whatever the
    // scheduler does, the end's wait is over by the bound the line states,
    // which is at most twice the time-out (at the worker's end when that
    // comes first); a cancel answered within it counts.
    void wholeEnd()
    {
        QFETCH(int, timeoutSeconds);
        QFETCH(qint64, numberAfter);
        QFETCH(qint64, cancelAfter);
        QFETCH(qint64, questionAfter);
        QFETCH(qint64, lookUpMs);
        QFETCH(bool, cancelled);
        QFETCH(bool, asked);
        QFETCH(qint64, waitOver);
        const Run run = modelEnd(timeoutSeconds, numberAfter, cancelAfter, questionAfter, lookUpMs);
        const qint64 bound = qint64(EndBoundSeconds(LeftPrint::AwaitingNumber, timeoutSeconds)) * 1000;
        QVERIFY(bound <= 2000 * qint64(timeoutSeconds));
        // The library asks every 100 ms: where the worker keeps to its
        // waits, its last step is over within one tick of the deadline.
        if (lookUpMs == 0)
            QVERIFY2(run.endedAt <= kStart + bound + 100, qPrintable(QString::number(run.endedAt - kStart)));
        // The end's wait ticks with it: over at the tick the run ended, or
        // at the deadline.
        const qint64 expected = waitOver >= 0 ? kStart + waitOver : kStart + ((run.endedAt - kStart + 99) / 100) * 100;
        QCOMPARE(run.waitOverAt - kStart, expected - kStart);
        QVERIFY(run.waitOverAt <= kStart + bound);
        QCOMPARE(run.cancelled, cancelled);
        QCOMPARE(run.asked, asked);
    }

    void endWait_data()
    {
        QTest::addColumn<qint64>("at");  // after the start of a 7 s late-number end
        QTest::addColumn<bool>("runOver");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("the run under way") << qint64(13900) << false << true;
        QTest::newRow("the run over") << qint64(100) << true << false;
        QTest::newRow("the deadline, the run still under way") << qint64(14000) << false << false;
        QTest::newRow("past the deadline") << qint64(20000) << false << false;
    }
    void endWait()
    {
        QFETCH(qint64, at);
        QFETCH(bool, runOver);
        QFETCH(bool, goesOn);
        const EndDeadlines end = PlanEnd(kStart, LeftPrint::AwaitingNumber, 7);
        QCOMPARE(EndWaitGoesOn(kStart + at, runOver, end), goesOn);
    }

    void seenJob_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("state");  // 0: no job-state in the answer
        QTest::addColumn<JobFate>("fate");
        QTest::newRow("ours, pending") << true << 3 << JobFate::Open;
        QTest::newRow("ours, held") << true << 4 << JobFate::Open;
        QTest::newRow("ours, processing") << true << 5 << JobFate::Open;
        QTest::newRow("ours, stopped") << true << 6 << JobFate::Open;
        QTest::newRow("ours, canceled (a cancel answered late)") << true << 7 << JobFate::Settled;
        QTest::newRow("ours, aborted") << true << 8 << JobFate::Settled;
        QTest::newRow("ours, completed") << true << 9 << JobFate::Settled;
        QTest::newRow("ours, no state") << true << 0 << JobFate::Open;
        QTest::newRow("not shown to be ours, canceled") << false << 7 << JobFate::Open;
        QTest::newRow("not shown to be ours, completed") << false << 9 << JobFate::Open;
    }
    void seenJob()
    {
        QFETCH(bool, own);
        QFETCH(int, state);
        QFETCH(JobFate, fate);
        QCOMPARE(FateOfSeenJob(own, state ? std::optional<int>(state) : std::nullopt), fate);
    }

    void word_data()
    {
        QTest::addColumn<JobFate>("fate");
        QTest::addColumn<bool>("documentWent");
        QTest::addColumn<EndWord>("word");
        QTest::newRow("no Create-Job went") << JobFate::NotAsked << false << EndWord::Nothing;
        QTest::newRow("the number never came") << JobFate::Unanswered << false << EndWord::NoNumber;
        QTest::newRow("no job made") << JobFate::NoJob << false << EndWord::Nothing;
        QTest::newRow("the job not cancelled, or not confirmed") << JobFate::Open << false << EndWord::FateUnknown;
        QTest::newRow("the document went, no word on it") << JobFate::Open << true << EndWord::PrintUnknown;
        QTest::newRow("cancelled, printed or failed") << JobFate::Settled << false << EndWord::Nothing;
        QTest::newRow("printed after its document went") << JobFate::Settled << true << EndWord::Nothing;
    }
    void word()
    {
        QFETCH(JobFate, fate);
        QFETCH(bool, documentWent);
        QFETCH(EndWord, word);
        QCOMPARE(WordAfterEnd(fate, documentWent), word);
    }

    void heldWork_data()
    {
        QTest::addColumn<bool>("printQueue");
        QTest::addColumn<bool>("checkingModel");
        QTest::addColumn<bool>("awaitingReply");
        QTest::addColumn<bool>("sentFrame");
        QTest::addColumn<QByteArray>("words");
        const QByteArray send("it sends all of its data at the line's speed");
        const QByteArray read("it waits for the printer's replies");
        const QByteArray model("it asks the printer for its model, then sends or reads all of its data at the line's "
                               "speed");
        const QByteArray queue("it waits for the printing system's answers, up to the interface time-out for each");
        const QByteArray notYet("it has sent nothing to the printer yet; it may still open the link and send or read "
                                "data at the line's speed");
        QTest::newRow("a send over a line") << false << false << false << true << send;
        QTest::newRow("a read over a line") << false << false << true << true << read;
        QTest::newRow("the model question's send") << false << true << false << true << model;
        QTest::newRow("the model question's reply") << false << true << true << true << model;
        QTest::newRow("a print through the queue") << true << false << false << true << queue;
        // The print queue answers no reads: what waits is the scheduler.
        QTest::newRow("a read asked of the print queue") << true << true << true << true << queue;
        // The start, a file being loaded: no frame has gone yet.
        QTest::newRow("nothing sent yet") << false << false << false << false << notYet;
        QTest::newRow("a print not begun") << true << false << false << false << queue;

    }
    // The words of the line for an end signal held during an operation fit
    // what the operation does when the signal comes.
    void heldWork()
    {
        QFETCH(bool, printQueue);
        QFETCH(bool, checkingModel);
        QFETCH(bool, awaitingReply);
        QFETCH(bool, sentFrame);
        QFETCH(QByteArray, words);
        QCOMPARE(QByteArray(HeldWorkWords(HeldWorkOf(printQueue, checkingModel, awaitingReply, sentFrame))),
                 words);
    }

    void waited_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("the whole bound") << qint64(14000) << QByteArray("14");
        QTest::newRow("a little past it") << qint64(14030) << QByteArray("14");
        QTest::newRow("part of a second") << qint64(9450) << QByteArray("9.5");
        QTest::newRow("next to nothing, still a wait") << qint64(7) << QByteArray("0.1");
        QTest::newRow("no wait") << qint64(0) << QByteArray("0");
    }
    // The figure a line gives is the time waited, to the tenth.
    void waited()
    {
        QFETCH(qint64, ms);
        QFETCH(QByteArray, text);
        QCOMPARE(WaitedSecondsText(ms), text);
    }
};

QTEST_GUILESS_MAIN(TestEndWait)
#include "tst_end_wait.moc"
