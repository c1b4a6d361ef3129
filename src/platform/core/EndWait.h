#pragma once
#include <QtGlobal>
#include <optional>

namespace vx {

// What a print the window gave up on still does when the program ends.
enum class LeftPrint {
    None,            // nothing: the end waits for nothing
    AwaitingNumber,  // its Create-Job is unanswered: the number, then the cancel of that job
    Sending,         // it was under way (the window still waited for it): it ends, cancelling a job it made
    Cancelling,      // it cancels a job it left
};

// The end's deadlines, in ms on a steady clock: a late job number counts
// until numberBy; every step after it (the cancel on the creating
// connection, a new connection, the question about the job, the cancel on
// it) and the end's own wait end by endBy, whatever the scheduler does.
struct EndDeadlines {
    qint64 numberBy = 0;
    qint64 endBy = 0;
};
// For an end that begins at startMs: the interface time-out for the number,
// the same again for the cancel and its confirmation (never more than twice
// the time-out in all); the time-out for a run under way or a cancel.
EndDeadlines PlanEnd(qint64 startMs, LeftPrint left, int timeoutSeconds);
// The longest the end can take, in whole seconds, as its line states it.
int EndBoundSeconds(LeftPrint left, int timeoutSeconds);

// The kind of exchange a run of the print queue is in.
enum class StepKind {
    Request,    // ends with its time, or at once when the window gives up
    JobNumber,  // a Create-Job: at its time the window goes on, and the worker
                // listens on for the number of the job to cancel
    Cleanup,    // runs its time even when nobody waits
};
// When a step that begins at nowMs with its own time stepMs ends: once the
// end has begun, never after its endBy.
qint64 StepEndAt(qint64 nowMs, qint64 stepMs, const std::optional<EndDeadlines>& end);
// Whether a wait inside the print library goes on at nowMs. A request: until
// its step's end, and not once the window gave up on it. A job number: also
// lateNumberMs after its step's end, for the cancel; once the end has begun,
// until the end's numberBy. A cleanup: until its step's end.
bool WaitGoesOn(StepKind kind, qint64 nowMs, qint64 stepEndMs, bool abandoned,
                const std::optional<EndDeadlines>& end, qint64 lateNumberMs);

// What became of the job of a run the end waited for, as far as the
// program knows.
enum class JobFate {
    NotAsked,    // no Create-Job went
    Unanswered,  // the Create-Job went and has had no answer
    NoJob,       // it was answered without a job
    Open,        // a job with that number may wait in the queue
    Settled,     // printed, failed, or cancelled with the scheduler's answer
};
// What the end says once its wait is over, whether the run ended in it or
// not.
enum class EndWord {
    Nothing,
    NoNumber,     // a job may have been made; its number never came
    FateUnknown,  // the job's number is known, not what became of it
};
EndWord WordAfterEnd(JobFate fate);

}  // namespace vx
