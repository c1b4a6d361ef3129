#include "EndWait.h"

namespace vx {

EndDeadlines PlanEnd(qint64 startMs, LeftPrint left, int timeoutSeconds)
{
    const qint64 t = qint64(qMax(1, timeoutSeconds)) * 1000;
    switch (left) {
    case LeftPrint::None:
        return {startMs, startMs};
    case LeftPrint::AwaitingNumber:
        return {startMs + t, startMs + 2 * t};
    case LeftPrint::Sending:
    case LeftPrint::Cancelling:
        break;
    }
    // A run under way may still be waiting for its number; a cancel under
    // way has it. Either shares the one time-out with what follows.
    return {startMs + t, startMs + t};
}

int EndBoundSeconds(LeftPrint left, int timeoutSeconds)
{
    const EndDeadlines d = PlanEnd(0, left, timeoutSeconds);
    return int(d.endBy / 1000);
}

qint64 StepEndAt(qint64 nowMs, qint64 stepMs, const std::optional<EndDeadlines>& end)
{
    const qint64 own = nowMs + qMax<qint64>(0, stepMs);
    return end ? qMin(own, end->endBy) : own;
}

bool WaitGoesOn(StepKind kind, qint64 nowMs, qint64 stepEndMs, bool abandoned,
                const std::optional<EndDeadlines>& end, qint64 lateNumberMs)
{
    switch (kind) {
    case StepKind::Cleanup:
        return nowMs < stepEndMs && (!end || nowMs < end->endBy);
    case StepKind::JobNumber:
        if (end) return nowMs < end->numberBy;
        return nowMs < stepEndMs + lateNumberMs;
    case StepKind::Request:
        break;
    }
    return nowMs < stepEndMs && !abandoned && (!end || nowMs < end->endBy);
}

EndWord WordAfterEnd(JobFate fate)
{
    switch (fate) {
    case JobFate::NotAsked:
    case JobFate::NoJob:
    case JobFate::Settled:
        return EndWord::Nothing;
    case JobFate::Unanswered:
        // A run that ended without the answer was cut off: it made its job
        // or not, the program cannot tell.
        return EndWord::NoNumber;
    case JobFate::Open:
        break;
    }
    return EndWord::FateUnknown;
}

}  // namespace vx
