#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace vx {

// What a print the window gave up on still does when the program ends.
enum class LeftPrint {
    None,            // nothing: the end waits for nothing
    AwaitingNumber,  // its Create-Job is unanswered: the number, then the cancel of that job
    Sending,         // it was under way (the window still waited for it): it ends, cancelling a job it made
    Delivered,       // its document went in full: the answer to it, else the question about the job
    Cancelling,      // it cancels a job it left
};

// The end's deadlines, in ms on the steady clock (Clock::steadyMs): a late
// job number counts until numberBy, which leaves the end the time to cancel
// its job; the answer to a document that went in full is awaited until
// answerBy, which leaves the question about the job its time; every step
// (the cancel on the creating connection, a new connection, the question
// about the job, the cancel on it) and the end's own wait end by endBy,
// whatever the scheduler does.
struct EndDeadlines {
    qint64 numberBy = 0;
    qint64 answerBy = 0;
    qint64 endBy = 0;
};
// What the end keeps for the cancel of a job whose number came late: this,
// or half the time-out where that is less.
constexpr qint64 kEndCancelMs = 1000;
// How long the question about a job whose document went without an answer
// takes at most, for a time-out of timeoutMs.
qint64 JobQuestionMs(qint64 timeoutMs);
// For an end that begins at startMs: twice the interface time-out for a late
// number and the cancel of its job; the time-out for a run under way, a
// document's answer and the question after it, or a cancel.
EndDeadlines PlanEnd(qint64 startMs, LeftPrint left, int timeoutSeconds);
// The longest the end can take, in whole seconds, as its line states it.
int EndBoundSeconds(LeftPrint left, int timeoutSeconds);

// The kind of exchange a run of the print queue is in.
enum class StepKind {
    Request,    // ends with its time, or at once when the window gives up
    JobNumber,  // a Create-Job: at its time the window goes on, and the worker
                // listens on for the number of the job to cancel
    Answer,     // the answer to a document that went in full: a request that,
                // once the end has begun, ends by the end's answerBy
    Cleanup,    // runs its time even when nobody waits
};
// When a step of that kind that ends at ownEndMs by its own time ends once
// the end has begun: never after endBy, an answer never after answerBy.
qint64 StepEndWithin(StepKind kind, qint64 ownEndMs, const std::optional<EndDeadlines>& end);
// When a step that begins at nowMs with its own time stepMs ends.
qint64 StepEndAt(qint64 nowMs, qint64 stepMs, const std::optional<EndDeadlines>& end,
                 StepKind kind = StepKind::Request);
// Whether a wait inside the print library goes on at nowMs. A request or an
// answer: until its step's end, and not once the window gave up on it. A
// job number: also lateNumberMs after its step's end, for the cancel; once
// the end has begun, until the end's numberBy. A cleanup: until its step's
// end.
bool WaitGoesOn(StepKind kind, qint64 nowMs, qint64 stepEndMs, bool abandoned,
                const std::optional<EndDeadlines>& end, qint64 lateNumberMs);

// Whether the end's own wait goes on at nowMs: until the run it waits for
// is over, and never past endBy, whatever the run still does.
bool EndWaitGoesOn(qint64 nowMs, bool runOver, const EndDeadlines& end);

// What became of the job of a run the end waited for, as far as the
// program knows.
enum class JobFate {
    NotAsked,    // no Create-Job went
    Unanswered,  // the Create-Job went and has had no answer
    NoJob,       // it was answered without a job
    Open,        // a job with that number may wait in the queue
    Settled,     // printed, failed, or cancelled with the scheduler's answer
};
// What a scheduler's answer about a job left to cancel makes of its fate:
// a job provably the program's own (own) in a state it never leaves
// (job-state 7 canceled, 8 aborted, 9 completed) is settled, however it got
// there; anything else leaves the fate open.
JobFate FateOfSeenJob(bool own, std::optional<int> state);
// What the end says once its wait is over, whether the run ended in it or
// not.
enum class EndWord {
    Nothing,
    NoNumber,     // a job may have been made; its number never came
    FateUnknown,  // the job's number is known, not what became of it
    PrintUnknown, // the job has its document; whether it printed is not known
};
// documentWent: the whole document went to the job.
EndWord WordAfterEnd(JobFate fate, bool documentWent = false);
// A time waited, as a line says it: seconds to the nearest tenth, whole
// seconds without a fraction ("14", "0.1"); never "0" for a wait that was.
QByteArray WaitedSecondsText(qint64 waitedMs);

}  // namespace vx
