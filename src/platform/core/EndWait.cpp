#include "EndWait.h"

namespace vx {

qint64 JobQuestionMs(qint64 timeoutMs)
{
    constexpr qint64 kJobQuestionMs = 2000;
    return qMin(qMax<qint64>(0, timeoutMs), kJobQuestionMs);
}

EndDeadlines PlanEnd(qint64 startMs, LeftPrint left, int timeoutSeconds)
{
    const qint64 t = qint64(qMax(1, timeoutSeconds)) * 1000;
    // The number counts while the end still has the time to cancel its job.
    const qint64 cancel = qMin(t / 2, kEndCancelMs);
    switch (left) {
    case LeftPrint::None:
        return {startMs, startMs, startMs};
    case LeftPrint::AwaitingNumber: {
        const qint64 endBy = startMs + 2 * t;
        return {endBy - cancel, endBy, endBy};
    }
    case LeftPrint::Sending:
        // It may still be waiting for its number; it shares the one
        // time-out with the cancel that follows.
        return {startMs + t - cancel, startMs + t, startMs + t};
    case LeftPrint::Delivered:
        // The document's answer leaves the question about the job its time.
        return {startMs, startMs + t - JobQuestionMs(t), startMs + t};
    case LeftPrint::Cancelling:
        break;
    }
    return {startMs, startMs + t, startMs + t};
}

int EndBoundSeconds(LeftPrint left, int timeoutSeconds)
{
    const EndDeadlines d = PlanEnd(0, left, timeoutSeconds);
    return int(d.endBy / 1000);
}

qint64 StepEndWithin(StepKind kind, qint64 ownEndMs, const std::optional<EndDeadlines>& end)
{
    if (!end) return ownEndMs;
    return qMin(ownEndMs, kind == StepKind::Answer ? end->answerBy : end->endBy);
}

qint64 StepEndAt(qint64 nowMs, qint64 stepMs, const std::optional<EndDeadlines>& end, StepKind kind)
{
    return StepEndWithin(kind, nowMs + qMax<qint64>(0, stepMs), end);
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
    case StepKind::Answer:
        if (end && nowMs >= end->answerBy) return false;
        break;
    case StepKind::Request:
        break;
    }
    return nowMs < stepEndMs && !abandoned && (!end || nowMs < end->endBy);
}

bool EndWaitGoesOn(qint64 nowMs, bool runOver, const EndDeadlines& end)
{
    return !runOver && nowMs < end.endBy;
}

JobFate FateOfSeenJob(bool own, std::optional<int> state)
{
    constexpr int kCanceled = 7, kAborted = 8, kCompleted = 9;
    if (own && state && (*state == kCanceled || *state == kAborted || *state == kCompleted))
        return JobFate::Settled;
    return JobFate::Open;
}

EndWord WordAfterEnd(JobFate fate, bool documentWent)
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
    return documentWent ? EndWord::PrintUnknown : EndWord::FateUnknown;
}

QByteArray WaitedSecondsText(qint64 waitedMs)
{
    if (waitedMs <= 0) return QByteArrayLiteral("0");
    const qint64 tenths = qMax<qint64>(1, (waitedMs + 50) / 100);
    QByteArray text = QByteArray::number(tenths / 10);
    if (tenths % 10) text += '.' + QByteArray::number(tenths % 10);
    return text;
}

}  // namespace vx
