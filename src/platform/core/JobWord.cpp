#include "JobWord.h"

#include <QUrl>

namespace vx {
namespace {
// The job was created within the exchange, before its answer's Date was
// written: at most the exchange's length (rounded up to the clocks' whole
// seconds) before it, and, for a Date the scheduler takes from a clock it
// reads once a second, up to a second after it.
constexpr qint64 kSlackSeconds = 1;

constexpr int kPending = 3, kHeld = 4, kProcessing = 5, kStopped = 6, kCanceled = 7, kAborted = 8, kCompleted = 9;

// The queue a printer URI names, whatever host and port the scheduler put
// in it ("ipp://localhost/printers/hrv450", "ipp://host:631/printers/hrv450").
QString queueOf(const QString& uri)
{
    const QUrl url(uri);
    const QString path = url.isValid() ? url.path() : QString();
    const QString prefix = QStringLiteral("/printers/");
    if (!path.startsWith(prefix)) return {};
    return path.mid(prefix.size());
}

bool createdInTime(const CreatedJob& c, qint64 at)
{
    if (c.createdAt) return at == *c.createdAt;
    if (!c.answeredAt) return false;
    const qint64 exchange = (qMax<qint64>(0, c.exchangeMs) + 999) / 1000;
    return at >= *c.answeredAt - exchange && at <= *c.answeredAt + kSlackSeconds;
}
}  // namespace

bool IsOwnJob(const CreatedJob& c, const SeenJob& s)
{
    if (c.id <= 0 || (s.id && *s.id != c.id)) return false;
    if (!c.uuid.isEmpty()) return s.uuid == c.uuid;
    if (!c.givesNoUuid) return false;
    if (c.user.isEmpty() || s.owner != c.user) return false;
    if (c.name.isEmpty() || s.name != c.name) return false;
    if (c.queue.isEmpty() || queueOf(s.printerUri) != c.queue) return false;
    return s.createdAt && createdInTime(c, *s.createdAt);
}

JobVerdict JudgeJob(const CreatedJob& c, const SeenJob& s)
{
    if (!IsOwnJob(c, s) || !s.state) return {};
    switch (*s.state) {
    // Whatever the document count: a scheduler that keeps no job files
    // counts none for a job it printed.
    case kProcessing:
    case kStopped:
    case kCompleted:
        return {JobVerdict::Taken, {}};
    case kCanceled:
    case kAborted:
        return {JobVerdict::Failed, s.stateMessage.isEmpty()
                                        ? (*s.state == kCanceled ? QStringLiteral("job canceled")
                                                                 : QStringLiteral("job aborted"))
                                        : s.stateMessage};
    case kPending:
    case kHeld:
        if (s.documents && *s.documents > 0) return {JobVerdict::Taken, {}};
        return {JobVerdict::Waiting, {}};
    default:
        return {};
    }
}

bool MayCancelJob(const CreatedJob& c, const SeenJob& s)
{
    return IsOwnJob(c, s) && s.state && (*s.state == kPending || *s.state == kHeld) && s.documents &&
           *s.documents == 0;
}

}  // namespace vx
