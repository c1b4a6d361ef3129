// The print queue's time-outs and the end's wait for a print left behind, on
// a model of the print queue's steady clock (Clock::setSteadySource) against
// the fake scheduler on 127.0.0.1: each time-out fires at its time and the
// end keeps the bound it states, whatever the load, with no stopwatch.
#include "Machine.h"
#include "TestSupport.h"
#include "cups/FakeScheduler.h"

#include "platform/PrintQueue.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <mutex>

using namespace vx;
using vxtest::FakeScheduler;

namespace {
// The steady clock as a model that moves in steps of 250 ms (every moment
// the print queue and the end decide at falls on one), and only once both sides saw where it stands: the
// worker looked at it twice from its waits (its decision on the first look
// is then carried out: it is waiting again), and after that the window's
// thread, which moves it, looked at it twice (its check between the two saw
// that decision). Each step is so seen by the worker and then by the
// window, however late either thread runs; the model stands still while
// the test's own code runs, and while the worker does not wait. Hooks run
// on the window's thread when the model reaches their moment. A model that
// stood still for the hang guard (a wait without a deadline and without a
// look at the clock) jumps far ahead so that everything ends, and says so.
class ModelSteady {
public:
    static constexpr qint64 kStep = 250;
    static constexpr qint64 kStart = 1'000'000;
    ModelSteady()
    {
        std::lock_guard<std::mutex> l(m());
        state() = State{};
        state().sinceStep.start();
        Clock::setSteadySource(&read);
    }
    ~ModelSteady()
    {
        Clock::setSteadySource(nullptr);
        std::lock_guard<std::mutex> l(m());
        state().busy = nullptr;
    }
    ModelSteady(const ModelSteady&) = delete;
    ModelSteady& operator=(const ModelSteady&) = delete;

    // Where the model stands (not a look: it moves nothing).
    qint64 now() const
    {
        std::lock_guard<std::mutex> l(m());
        return state().now;
    }
    bool stoodStill() const
    {
        std::lock_guard<std::mutex> l(m());
        return state().hung;
    }
    // The model stands still while busy() says the peer has work in hand
    // (a request not yet read or answered): a late thread of the peer's
    // then costs the print no model time.
    void holdWhile(std::function<bool()> busy) const
    {
        std::lock_guard<std::mutex> l(m());
        state().busy = std::move(busy);
    }
    // fn runs once the model reaches at.
    void at(qint64 at, std::function<void()> fn) const
    {
        std::lock_guard<std::mutex> l(m());
        state().hooks.emplace(at, std::move(fn));
    }

private:
    struct State {
        qint64 now = kStart;
        int workerLooks = 0;  // waiting looks of the worker since the last step
        int windowLooks = 0;  // the window's looks since the worker's second
        bool hung = false;
        QElapsedTimer sinceStep;
        std::function<bool()> busy;
        std::multimap<qint64, std::function<void()>> hooks;
    };
    static std::mutex& m()
    {
        static std::mutex mutex;
        return mutex;
    }
    static State& state()
    {
        static State s;
        return s;
    }
    static qint64 read(Clock::SteadyRead how)
    {
        std::vector<std::function<void()>> due;
        qint64 now;
        {
            std::lock_guard<std::mutex> l(m());
            State& s = state();
            if (s.sinceStep.elapsed() > vxtest::kHangGuardMs && !s.hung) {
                s.hung = true;
                s.now += 1'000'000'000;
            }
            const bool window = QCoreApplication::instance() &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
            if (!window) {
                if (how == Clock::SteadyRead::Waiting) ++s.workerLooks;
            } else if (s.workerLooks >= 2 && !(s.busy && s.busy()) && ++s.windowLooks >= 2) {
                s.now += kStep;
                s.workerLooks = s.windowLooks = 0;
                s.sinceStep.restart();
                while (!s.hooks.empty() && s.hooks.begin()->first <= s.now) {
                    due.push_back(std::move(s.hooks.begin()->second));
                    s.hooks.erase(s.hooks.begin());
                }
            }
            now = s.now;
        }
        for (auto& fn : due) fn();
        return now;
    }
};

// No run of an earlier case still holds the print queue (it ends once its
// scheduler is gone, on the machine's clock).
bool noWorkerLeft()
{
    return vxtest::waitFor([] { return CupsPrintQueue::workersAlive() == 0; });
}

void useScheduler(const FakeScheduler& fake)
{
    qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(fake.port()));
}

// A print left behind by the window: the Create-Job's answer is held, so
// the window goes on at the time-out and the worker listens on for the
// number. The model's time when the window went on.
qint64 leaveAPrint(const ModelSteady& model, int timeoutSeconds)
{
    CupsPrintQueue queue;
    PrintFailure failure;
    const bool sent = queue.printRaw(QStringLiteral("hrv450"), QByteArray("\x1b\x40", 2), timeoutSeconds, &failure);
    if (sent) return -1;
    return model.now();
}
}  // namespace

class TestPrintClock : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        VX_NEED(vxtest::lackOfLoopback());
        QVERIFY(noWorkerLeft());
    }
    void cleanup() { QVERIFY(noWorkerLeft()); }

    // Each time-out of a print fires at its time on the model, not before
    // and not a step after: the Create-Job's (the window goes on as the
    // number's time is over), the document's answer and then the question
    // about the job (at most 2 s), a question the scheduler answers with a
    // job still without its document (asked again until the question's time
    // is over). The print's steps before its first wait take no model time;
    // a scheduler thread so slow to answer one of them that the worker
    // waited twice for it can only start the clock a step late, never
    // early.
    void printTimesOut_data()
    {
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<QString>("scheduler");
        QTest::addColumn<qint64>("returnsAt");  // after the print began, on the model
        QTest::addColumn<bool>("unconfirmed");
        QTest::newRow("Create-Job unanswered, 2 s") << 2 << "number held" << qint64(2000) << false;
        QTest::newRow("Create-Job unanswered, 5 s") << 5 << "number held" << qint64(5000) << false;
        QTest::newRow("the document's answer and the question unanswered, 3 s")
            << 3 << "silent after the document" << qint64(3000 + 2000) << true;
        QTest::newRow("the document's answer unanswered, 1 s: the question has 1 s")
            << 1 << "silent after the document" << qint64(1000 + 1000) << true;
        QTest::newRow("the job still without its document, 2 s")
            << 2 << "no document seen" << qint64(2000 + 2000) << true;
    }
    void printTimesOut()
    {
        QFETCH(int, timeoutSeconds);
        QFETCH(QString, scheduler);
        QFETCH(qint64, returnsAt);
        QFETCH(bool, unconfirmed);
        FakeScheduler::Script script;
        if (scheduler == "number held") script.createJobHeld = true;
        if (scheduler != "number held") {
            script.document = FakeScheduler::Document::LateAnswer;
            script.documentDelayMs = -1;
        }
        if (scheduler == "silent after the document") script.questionDelayMs = -1;
        if (scheduler == "no document seen") {
            script.state = 3;
            script.documents = 0;
        }
        FakeScheduler fake(script);
        QVERIFY(fake.port());
        useScheduler(fake);
        bool sent = true;
        PrintFailure failure;
        qint64 at = 0;
        {
            const ModelSteady model;
            model.holdWhile([&] { return fake.busy(); });
            CupsPrintQueue queue;
            sent = queue.printRaw(QStringLiteral("hrv450"), QByteArray("\x1b\x40", 2), timeoutSeconds, &failure);
            at = model.now() - ModelSteady::kStart;
            QVERIFY2(!model.stoodStill(), "the clock stood still for the hang guard");
        }
        QVERIFY(!sent);
        QCOMPARE(failure.silentSeconds, timeoutSeconds);
        QCOMPARE(failure.unconfirmed, unconfirmed);
        QVERIFY2(at >= returnsAt, qPrintable(QString::number(at)));
        QVERIFY2(at < returnsAt + 2 * ModelSteady::kStep, qPrintable(QString::number(at)));
    }

    // The printer list of a scheduler that never answers is given up at the
    // time-out.
    void printerListTimesOut()
    {
        quint16 port = 0;
        // Connections are taken by the kernel and never answered.
        const int listener = vxtest::listenOnLoopback(&port);
        QVERIFY(listener >= 0);
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
        qint64 at = 0;
        std::optional<QList<InstalledPrinter>> list;
        {
            const ModelSteady model;
            CupsPrintQueue queue;
            list = queue.printers(3);
            at = model.now() - ModelSteady::kStart;
            QVERIFY2(!model.stoodStill(), "the clock stood still for the hang guard");
        }
        ::close(listener);
        QVERIFY(!list);
        QVERIFY2(at >= 3000 && at < 3000 + 2 * ModelSteady::kStep, qPrintable(QString::number(at)));
    }

    // The end after a print left behind keeps the bound its line states,
    // says what became of the job, and the figure of its last line is the
    // time it waited: a scheduler frozen after the number (the end waits
    // its whole bound and says the fate is not known); the number 12 s into
    // a 14 s end (it is cancelled, and the end says nothing more); a cancel
    // whose answer never comes while the scheduler says the job is already
    // cancelled (settled: nothing more said); the number never given.
    void endKeepsItsBound_data()
    {
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<qint64>("numberAt");  // after the end began; -1: never
        QTest::addColumn<QString>("scheduler");
        QTest::addColumn<qint64>("overAt");    // the end's wait over, after it began; -1: before its bound
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QByteArray>("lastLine");  // empty: none after the first
        QTest::newRow("frozen after the number")
            << 2 << qint64(1000) << "frozen" << qint64(4000) << false
            << QByteArray("VELNORIX: the printing system did not confirm within 4 s what became of job 7; the job may "
                          "stay in its queue until the scheduler's own limit (MultipleOperationTimeout) removes it\n");
        QTest::newRow("the number 12 s into a 14 s end")
            << 7 << qint64(12000) << "answers" << qint64(-1) << true << QByteArray();
        QTest::newRow("the cancel unanswered, the job already cancelled")
            << 2 << qint64(500) << "cancel unanswered, job cancelled" << qint64(-1) << false << QByteArray();
        QTest::newRow("the number never given")
            << 2 << qint64(-1) << "answers" << qint64(3000) << false
            << QByteArray("VELNORIX: the printing system gave no job number within 3 s; a job it may have made "
                          "stays in its queue without a document until the scheduler's own limit "
                          "(MultipleOperationTimeout) removes it\n");
    }
    void endKeepsItsBound()
    {
        QFETCH(int, timeoutSeconds);
        QFETCH(qint64, numberAt);
        QFETCH(QString, scheduler);
        QFETCH(qint64, overAt);
        QFETCH(bool, cancelled);
        QFETCH(QByteArray, lastLine);
        FakeScheduler::Script script;
        script.createJobHeld = true;
        script.frozenAfterNumber = scheduler == "frozen";
        if (scheduler == "cancel unanswered, job cancelled") {
            script.cancelDelayMs = -1;
            script.state = 7;
            script.documents = 0;
            // Known by the uuid its Create-Job's answer gave: a number that
            // came late had no question about its job, and without a uuid
            // another job under that number proves nothing.
            script.answerUuid = script.uuid;
        }
        FakeScheduler fake(script);
        QVERIFY(fake.port());
        useScheduler(fake);
        const ModelSteady model;
        model.holdWhile([&] { return fake.busy(); });
        QVERIFY(leaveAPrint(model, timeoutSeconds) > 0);
        const qint64 start = model.now();
        if (numberAt >= 0) model.at(start + numberAt, [&] { fake.releaseCreateJob(); });
        const QByteArray said = vxtest::stderrOf([&] { AwaitPrintLeftBehind(timeoutSeconds); });
        const qint64 over = model.now() - start;
        QVERIFY2(!model.stoodStill(), "the end waited past its bound: the clock stood still for the hang guard");
        const int bound = 2 * timeoutSeconds;
        QVERIFY2(said.startsWith(QStringLiteral("VELNORIX: waiting up to %1 s for the printing system's answer "
                                                "about a job it left, to cancel it\n")
                                     .arg(bound)
                                     .toUtf8()),
                 said.constData());
        QVERIFY2(over <= bound * 1000, qPrintable(QString::number(over)));
        if (overAt >= 0) QCOMPARE(over, overAt);
        QCOMPARE(fake.answered().contains("Cancel-Job 7"), cancelled);
        const QByteArray rest = said.mid(said.indexOf('\n') + 1);
        QCOMPARE(rest, lastLine);
    }

    // The end comes while the window still waits for a print whose whole
    // document went without an answer, 3 s into a 7 s time-out (the toolkit
    // exits from inside that wait when the X server goes away): the end asks
    // the scheduler about the job before it calls the print's fate unknown,
    // at the answer's time (4 s on), the question its 2 s. A job it printed
    // settles it; one the scheduler says nothing of is named, with the 6 s
    // the end waited.
    void endAsksAboutADocumentThatWent_data()
    {
        QTest::addColumn<bool>("questionAnswered");
        QTest::addColumn<QByteArray>("lastLine");
        QTest::newRow("printed") << true << QByteArray();
        QTest::newRow("no answer to the question")
            << false
            << QByteArray("VELNORIX: the printing system did not confirm within 6 s what became of job 7, whose "
                          "document went; it may still print\n");
    }
    void endAsksAboutADocumentThatWent()
    {
        QFETCH(bool, questionAnswered);
        QFETCH(QByteArray, lastLine);
        FakeScheduler::Script script;
        script.document = FakeScheduler::Document::LateAnswer;
        script.documentDelayMs = -1;
        if (!questionAnswered) script.questionDelayMs = -1;
        FakeScheduler fake(script);
        QVERIFY(fake.port());
        useScheduler(fake);
        const ModelSteady model;
        model.holdWhile([&] { return fake.busy(); });
        QByteArray said;
        qint64 start = 0, over = 0;
        // The end from inside the window's wait, 3 s after the document went.
        bool ended = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (ended || !fake.requests().contains("Send-Document 7")) return;
            if (start == 0) {
                start = model.now() + 3000;
                return;
            }
            if (model.now() < start) return;
            ended = true;
            start = model.now();
            said = vxtest::stderrOf([&] { AwaitPrintLeftBehind(7); });
            over = model.now() - start;
        });
        watch.start(1);
        CupsPrintQueue queue;
        PrintFailure failure;
        queue.printRaw(QStringLiteral("hrv450"), QByteArray("\x1b\x40", 2), 7, &failure);
        watch.stop();
        QVERIFY2(!model.stoodStill(), "the clock stood still for the hang guard");
        QVERIFY(ended);
        QVERIFY2(said.startsWith("VELNORIX: waiting up to 7 s for the printing system's word on a print whose "
                                 "document went\n"),
                 said.constData());
        QVERIFY2(fake.requests().contains("Get-Job-Attributes 7"), qPrintable(fake.requests().join(", ")));
        QVERIFY2(over <= 7000, qPrintable(QString::number(over)));
        if (!questionAnswered) QCOMPARE(over, qint64(6000));
        QCOMPARE(said.mid(said.indexOf('\n') + 1), lastLine);
        QVERIFY(!fake.requests().contains("Cancel-Job 7"));
    }
};

QTEST_GUILESS_MAIN(TestPrintClock)
#include "tst_print_clock.moc"
