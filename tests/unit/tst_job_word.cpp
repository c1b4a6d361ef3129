// What the print scheduler's word on a job means: whether the job it names
// is provably the one the program's Create-Job made, and what its state says
// of a document that went without an answer.
#include "platform/core/JobWord.h"

#include <QtTest>

using namespace vx;

// Feeds pairs of a created job and a seen job to IsOwnJob, JudgeJob and MayCancelJob and checks
// their answers. Two builders supply a matching pair, and each row changes the facts it is about,
// so a wrong answer points at that fact. The slots first settle ownership, then what happens when
// the uuid question proved nothing, then the verdict and the right to cancel, both of which depend
// on ownership. The declaration below lets a SeenJob travel through a test data column and must
// stand at global scope.
Q_DECLARE_METATYPE(vx::SeenJob)

namespace {
constexpr qint64 kAnswered = 1797664025;  // the Create-Job answer's Date

// Agrees with ours() on number, user, name and queue. No uuid or createdAt is set here; a test
// that needs one sets it on its own copy.
CreatedJob created()
{
    CreatedJob c;
    c.id = 7;
    c.user = QStringLiteral("ana");
    c.name = QStringLiteral("VELNORIX");
    c.queue = QStringLiteral("hrv450");
    c.answeredAt = kAnswered;
    c.exchangeMs = 40;
    c.givesNoUuid = true;  // its uuid question was answered without one
    return c;
}

// The job as a CUPS 2.4 scheduler tells it to its owner.
SeenJob ours(int state = 9, int documents = 1)
{
    // The defaults describe a completed job with one document. The identity rows keep them, while
    // the verdict rows pass their own state and document count.
    SeenJob s;
    s.id = 7;
    s.uuid = QStringLiteral("urn:uuid:b76d4bbd-112c-3859-4d35-4d385fa0a5a5");
    s.owner = QStringLiteral("ana");
    s.name = QStringLiteral("VELNORIX");
    s.printerUri = QStringLiteral("ipp://localhost/printers/hrv450");
    s.createdAt = kAnswered;
    s.state = state;
    s.documents = documents;
    return s;
}
}  // namespace

class TestJobWord : public QObject {
    Q_OBJECT
private slots:
    void identity_data()
    {
        QTest::addColumn<SeenJob>("seen");
        QTest::addColumn<QString>("answerUuid");  // the Create-Job answer's; empty: none
        QTest::addColumn<qint64>("exchangeMs");
        QTest::addColumn<bool>("own");
        // Builds a fresh matching job for each call, so one row's change can't leak into the next.
        auto with = [](auto change) {
            SeenJob s = ours();
            change(s);
            return s;
        };
        const QString uuid = ours().uuid;
        QTest::newRow("all facts match") << ours() << QString() << qint64(40) << true;
        // Host and port differ from ours() and the job still counts as own: the queue is
        // recognised by the path, not by the server's address.
        QTest::newRow("printer URI with host and port") << with([](SeenJob& s) {
            s.printerUri = QStringLiteral("ipp://printhost:8631/printers/hrv450");
        }) << QString() << qint64(40) << true;
        // The earliest creation time accepted moves with the length of the exchange. In these rows
        // 40 ms allows one second before the answer but not two, and 3500 ms allows four but not
        // five, which fits the exchange rounded up to whole seconds.
        QTest::newRow("created the second before the answer")
            << with([](SeenJob& s) { s.createdAt = kAnswered - 1; }) << QString() << qint64(40) << true;
        QTest::newRow("created two seconds before the answer")
            << with([](SeenJob& s) { s.createdAt = kAnswered - 2; }) << QString() << qint64(40) << false;
        QTest::newRow("created early in a long exchange")
            << with([](SeenJob& s) { s.createdAt = kAnswered - 4; }) << QString() << qint64(3500) << true;
        QTest::newRow("created before a long exchange")
            << with([](SeenJob& s) { s.createdAt = kAnswered - 5; }) << QString() << qint64(3500) << false;
        QTest::newRow("created the second after the answer")
            << with([](SeenJob& s) { s.createdAt = kAnswered + 1; }) << QString() << qint64(40) << true;
        // Together with the row above this brackets the upper limit: one second late passes,
        // thirty fail. The exact limit between them is not pinned down.
        QTest::newRow("created after the answer")
            << with([](SeenJob& s) { s.createdAt = kAnswered + 30; }) << QString() << qint64(40) << false;
        QTest::newRow("another owner")
            << with([](SeenJob& s) { s.owner = QStringLiteral("bo"); }) << QString() << qint64(40) << false;
        QTest::newRow("another name")
            << with([](SeenJob& s) { s.name = QStringLiteral("report.pdf"); }) << QString() << qint64(40) << false;
        // hrv4500 begins with hrv450, so a comparison by prefix or substring would wrongly accept
        // it.
        QTest::newRow("another queue") << with([](SeenJob& s) {
            s.printerUri = QStringLiteral("ipp://localhost/printers/hrv4500");
        }) << QString() << qint64(40) << false;
        QTest::newRow("a class, not the queue") << with([](SeenJob& s) {
            s.printerUri = QStringLiteral("ipp://localhost/classes/hrv450");
        }) << QString() << qint64(40) << false;
        QTest::newRow("another number")
            << with([](SeenJob& s) { s.id = 8; }) << QString() << qint64(40) << false;
        // Empty facts must count as unproven; skipping them would let number, queue and time alone
        // claim the job.
        QTest::newRow("owner and name kept private")
            << with([](SeenJob& s) { s.owner.clear(), s.name.clear(); }) << QString() << qint64(40) << false;
        QTest::newRow("no creation time")
            << with([](SeenJob& s) { s.createdAt.reset(); }) << QString() << qint64(40) << false;
        // A matching uuid is enough even with owner, name, printer and time all gone.
        QTest::newRow("uuid of the answer, nothing else")
            << with([](SeenJob& s) { s.owner.clear(), s.name.clear(), s.printerUri.clear(), s.createdAt.reset(); })
            << uuid << qint64(40) << true;
        // The reverse also holds: a differing uuid outweighs every other fact, all of which match
        // here.
        QTest::newRow("another uuid than the answer's")
            << ours() << QStringLiteral("urn:uuid:11111111-2222-3333-4444-555555555555") << qint64(40) << false;
        // Once the answer gave a uuid, a job seen without one is refused, with no fallback to the
        // other facts.
        QTest::newRow("uuid of the answer missing")
            << with([](SeenJob& s) { s.uuid.clear(); }) << uuid << qint64(40) << false;
    }
    void identity()
    {
        QFETCH(SeenJob, seen);
        QFETCH(QString, answerUuid);
        QFETCH(qint64, exchangeMs);
        QFETCH(bool, own);
        // givesNoUuid stays true even in the rows that supply a uuid; the uuid still decides
        // there.
        CreatedJob c = created();
        c.uuid = answerUuid;
        c.exchangeMs = exchangeMs;
        QCOMPARE(IsOwnJob(c, seen), own);
    }

    // Facts the Create-Job's answer lacked prove nothing.
    void answerWithoutFacts()
    {
        CreatedJob c = created();
        c.answeredAt.reset();
        QVERIFY(!IsOwnJob(c, ours()));
        c.createdAt = kAnswered;  // a time-at-creation of its own is exact
        QVERIFY(IsOwnJob(c, ours()));
        // The same one-second difference passes in identity(), where only the answer's Date is
        // known. With an exact creation time that allowance is gone.
        SeenJob s = ours();
        s.createdAt = kAnswered - 1;
        QVERIFY(!IsOwnJob(c, s));
        // Both sides are empty here, so a plain string comparison would call them equal; two
        // missing owners must not make a match.
        CreatedJob nobody = created();
        nobody.user.clear();
        SeenJob noOwner = ours();
        noOwner.owner.clear();
        QVERIFY(!IsOwnJob(nobody, noOwner));
    }

    // Where the uuid question proved nothing (refused, not answered,
    // answered after the library reconnected, or never asked), the job's
    // other facts do not show it: a restarted scheduler may have given the
    // number to the same user's job of the same second. A uuid learned
    // shows it all the same.
    void unprovenQuestion_data()
    {
        QTest::addColumn<SeenJob>("seen");
        QTest::addColumn<QString>("uuid");  // learned for the job; empty: none
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("mayCancel");
        // Kinds are held as plain ints, so their column needs no metatype of its own; the test
        // casts the verdict's kind to match.
        const int taken = JobVerdict::Taken, waiting = JobVerdict::Waiting, unknown = JobVerdict::Unknown;
        QTest::newRow("all facts match, printed") << ours(9, 1) << QString() << false << unknown << false;
        QTest::newRow("all facts match, waiting without a document")
            << ours(4, 0) << QString() << false << unknown << false;
        QTest::newRow("uuid learned, printed") << ours(9, 1) << ours().uuid << true << taken << false;
        QTest::newRow("uuid learned, waiting without a document")
            << ours(4, 0) << ours().uuid << true << waiting << true;
        SeenJob other = ours(9, 1);
        other.uuid = QStringLiteral("urn:uuid:0f0e0d0c-0b0a-3908-8706-050403020100");
        QTest::newRow("another uuid than the one learned") << other << ours().uuid << false << unknown << false;
    }
    void unprovenQuestion()
    {
        QFETCH(SeenJob, seen);
        QFETCH(QString, uuid);
        QFETCH(bool, own);
        QFETCH(int, kind);
        QFETCH(bool, mayCancel);
        CreatedJob c = created();
        // This flag is the only change from created() in the rows without a uuid, so it alone
        // turns a full match into an unproven one.
        c.givesNoUuid = false;
        c.uuid = uuid;
        QCOMPARE(IsOwnJob(c, seen), own);
        QCOMPARE(int(JudgeJob(c, seen).kind), kind);
        QCOMPARE(MayCancelJob(c, seen), mayCancel);
    }

    void verdict_data()
    {
        QTest::addColumn<SeenJob>("seen");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("mayCancel");
        const int taken = JobVerdict::Taken, failed = JobVerdict::Failed, waiting = JobVerdict::Waiting,
                  unknown = JobVerdict::Unknown;
        QTest::newRow("completed") << ours(9, 1) << taken << QString() << false;
        QTest::newRow("completed, no job files kept") << ours(9, 0) << taken << QString() << false;
        // With the job already processing, a count of zero does not make it Waiting. The count
        // matters only in states 3 and 4, where zero means Waiting and one means Taken.
        QTest::newRow("processing, no document counted") << ours(5, 0) << taken << QString() << false;
        QTest::newRow("stopped") << ours(6, 1) << taken << QString() << false;
        QTest::newRow("pending with its document") << ours(3, 1) << taken << QString() << false;
        QTest::newRow("held with its document") << ours(4, 1) << taken << QString() << false;
        QTest::newRow("held without a document") << ours(4, 0) << waiting << QString() << true;
        QTest::newRow("pending without a document") << ours(3, 0) << waiting << QString() << true;
        // A missing count is not a count of zero: the job is still judged Waiting, but cancelling
        // is refused because a document may be there.
        SeenJob noCount = ours(4, 0);
        noCount.documents.reset();
        QTest::newRow("held, no count given") << noCount << waiting << QString() << false;
        QTest::newRow("cancelled") << ours(7, 1) << failed << QStringLiteral("job canceled") << false;
        QTest::newRow("aborted") << ours(8, 0) << failed << QStringLiteral("job aborted") << false;
        // The scheduler's message replaces the built-in reason seen in the two rows above.
        SeenJob said = ours(8, 1);
        said.stateMessage = QStringLiteral("The printer is not responding.");
        QTest::newRow("aborted, with the scheduler's reason")
            << said << failed << QStringLiteral("The printer is not responding.") << false;
        SeenJob noState = ours();
        noState.state.reset();
        QTest::newRow("no state") << noState << unknown << QString() << false;
        // IPP numbers its job states from 3 to 9, so 12 must fall to Unknown and not to a
        // neighbouring case.
        QTest::newRow("a state unknown") << ours(12, 1) << unknown << QString() << false;
        // The same state and count give Waiting and a permitted cancel for an own job. Here the
        // owner alone must withhold both, or another user's job could be cancelled.
        SeenJob other = ours(4, 0);
        other.owner = QStringLiteral("bo");
        QTest::newRow("another user's job waiting") << other << unknown << QString() << false;
        SeenJob otherDone = ours(9, 1);
        otherDone.owner = QStringLiteral("bo");
        QTest::newRow("another user's job printed") << otherDone << unknown << QString() << false;
    }
    void verdict()
    {
        QFETCH(SeenJob, seen);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QFETCH(bool, mayCancel);
        const JobVerdict v = JudgeJob(created(), seen);
        QCOMPARE(int(v.kind), kind);
        QCOMPARE(v.reason, reason);
        QCOMPARE(MayCancelJob(created(), seen), mayCancel);
    }
};

// Runs without an application object, which suffices because no test here needs an event loop.
QTEST_APPLESS_MAIN(TestJobWord)
#include "tst_job_word.moc"
