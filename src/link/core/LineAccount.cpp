#include "LineAccount.h"

#include <limits>

namespace vx {

qint64 CharacterTimeNs(int baud, int dataBits, bool parity, int stopBits)
{
    if (baud <= 0 || dataBits <= 0 || stopBits <= 0) return 0;
    const int bits = 1 + dataBits + (parity ? 1 : 0) + stopBits;
    return bits * 1'000'000'000LL / baud;
}

namespace {
// How long a driver may go on counting bytes that have left: a USB serial
// adapter's driver counts a transfer until the adapter has taken it, about
// a millisecond at full speed.
constexpr qint64 kReportLagNs = 1'000'000;
// Every wake-up costs CPU time, so while the line is free each one writes
// as much of the cushion as it may: what stays on the line at the wake-up
// covers this and the lateness of the recent wake-ups, so that a machine
// that wakes the loop late gets smaller bursts and a longer lead.
constexpr qint64 kKeepNs = 500'000;
// Wake-ups while the line is free are at least this far apart.
constexpr qint64 kShortestWakeGapNs = 250'000;
// While the printer is busy, the queue stands above the account or the
// frame's last bytes are on their way, the port is read this often (or once
// a character time) at first: the line stands idle from the printer's ready
// until it is seen. A wait that goes on longer is read less often, a
// sixteenth of its time so far, up to the longest pause here: what it takes
// after a long busy spell is large beside that delay, and every read is a
// wake-up.
constexpr qint64 kFirstPollNs = 250'000;
constexpr qint64 kLongestPollNs = 2'000'000;
// A printer's busy spells are much alike from one to the next: after a drop
// of DSR the first read comes this share (in eighths) of the shorter of the
// last two spells later (one seen long through a late wake-up does not
// count), and the reads start afresh from there.
constexpr int kBusySleepEighths = 7;
// A long way back: the line has been idle since before anything was written.
constexpr qint64 kIdle = std::numeric_limits<qint64>::min() / 4;

qint64 pollAfter(qint64 waitedNs, qint64 characterNs)
{
    const qint64 first = qMax(kFirstPollNs, characterNs);
    return qMax(first, qMin(waitedNs / 16, kLongestPollNs));
}

// The driver's queue against the account. A queue at or below what the
// account allows moves with the line; above it, the line may be held (XOFF,
// CTS low, a stalled adapter) or slower than the account, and nothing more
// is written until it is back within the allowance. How long it has stood
// above without going down sets how often it is read.
class QueueWatch {
public:
    bool over(qint64 now, int queue, int allowed)
    {
        const bool goingDown = m_last >= 0 && queue < m_last;
        m_last = queue;
        if (queue <= allowed) {
            m_since = -1;
            return false;
        }
        if (m_since < 0 || goingDown) m_since = now;
        return true;
    }
    qint64 stuckFor(qint64 now) const { return m_since < 0 ? 0 : now - m_since; }
    // The queue grows by what was written since it was read.
    void wrote(int bytes)
    {
        if (m_last >= 0) m_last += bytes;
    }

private:
    int m_last = -1;
    qint64 m_since = -1;
};
}  // namespace

LineAccount::LineAccount(qint64 nominalCharacterNs)
    : m_characterNs(qMax<qint64>(nominalCharacterNs, 1000) * (1000 + kDriftMargin) / 1000), m_lineFree(kIdle)
{
}

int LineAccount::burst() const
{
    const auto chars = [this](qint64 ns) { return int((ns + m_characterNs - 1) / m_characterNs); };
    const int keep = chars(kKeepNs + m_lateNs);
    return qBound(1, qMax(chars(kShortestWakeGapNs), kCushionBytes - keep), kCushionBytes - 2);
}

void LineAccount::wokeLate(qint64 lateNs)
{
    // The lateness seen lately: a late wake-up counts at once, and fades
    // over some tens of wake-ups.
    m_lateNs = qMax(qMax<qint64>(lateNs, 0), m_lateNs - m_lateNs / 8);
}

int LineAccount::room(qint64 now) const
{
    const qint64 lead = qMax<qint64>(0, m_lineFree - now);
    return int(qMax<qint64>(0, (kCushionBytes * m_characterNs - lead) / m_characterNs));
}

qint64 LineAccount::roomAt(int bytes) const
{
    return m_lineFree - qint64(kCushionBytes - qMin(bytes, kCushionBytes)) * m_characterNs;
}

void LineAccount::wrote(qint64 now, int bytes) { m_lineFree = qMax(m_lineFree, now) + bytes * m_characterNs; }

int LineAccount::onLine(qint64 now) const
{
    const qint64 left = m_lineFree - now;
    return left > 0 ? static_cast<int>((left + m_characterNs - 1) / m_characterNs) : 0;
}

int LineAccount::queueAllowed(qint64 now) const { return onLine(now - kReportLagNs); }

quint8 SendPacedFrame(PacedPort& port, LineAccount& account, const char* data, int size, int& sent,
                      qint64 timeoutNs, bool dtrDsr)
{
    const auto sleepUntil = [&](qint64 at) {
        port.sleepUntil(at);
        account.wokeLate(port.now() - at);
    };
    // A port that is gone fails at once: nothing would ever drain.
    if (!port.isOpen()) return kLineNotEmpty;
    qint64 deadline = port.now() + timeoutNs;
    QueueWatch queue;
    qint64 busySince = -1;
    while (sent < size) {
        qint64 now = port.now();
        // The line first: nothing is read until it has room for a burst.
        const int wanted = qMin(account.burst(), size - sent);
        if (account.room(now) < wanted) {
            sleepUntil(qMax(account.roomAt(wanted), now + 1));
            continue;
        }
        // DSR is read before every burst: it stops what is not yet written,
        // and the account keeps what is written to the cushion.
        const bool busy = dtrDsr && !port.dsr();
        if (!port.isOpen()) return kLineNotEmpty;
        now = port.now();
        bool over = false;
        if (!busy) {
            if (busySince >= 0) {
                account.m_busyNs[1] = account.m_busyNs[0];
                account.m_busyNs[0] = now - busySince;
            }
            busySince = -1;
            over = queue.over(now, port.outQueue(), account.queueAllowed(now));
            if (!port.isOpen()) return kLineNotEmpty;
            if (!over) {
                const int count = qMin(account.room(now), size - sent);
                const int took = port.write(data + sent, count);
                if (took < 0 || !port.isOpen()) return kLineNotEmpty;
                if (took > 0) {
                    const qint64 at = port.now();
                    account.wrote(at, took);
                    queue.wrote(took);
                    sent += took;
                    deadline = at + timeoutNs;
                    continue;
                }
                over = true;  // the driver's buffer is full: the line does not move
            }
        }
        if (now >= deadline) {
            // What kept the byte back: a busy printer, a queue that did not move.
            quint8 result = kLineTimeOut;
            if (busy) {
                result |= kLineBusy;
                if (port.outQueue() > account.queueAllowed(now)) result |= kLineNotEmpty;
            } else {
                result |= kLineNotEmpty;
            }
            return result;
        }
        qint64 next;
        const qint64 likelyBusy = qMin(account.m_busyNs[0], account.m_busyNs[1]) * kBusySleepEighths / 8;
        if (busy) {
            if (busySince < 0) {
                busySince = now;
                next = now + qMax(pollAfter(0, account.characterNs()), likelyBusy);
            } else {
                const qint64 from = busySince + likelyBusy;
                next = now + pollAfter(qMax<qint64>(0, now - from), account.characterNs());
            }
        } else {
            next = now + pollAfter(queue.stuckFor(now), account.characterNs());
        }
        sleepUntil(qMin(deadline, next));
    }
    // The frame has gone only when the line has sent its last byte.
    const qint64 endFrom = port.now();
    for (;;) {
        if (!port.isOpen()) return kLineNotEmpty;
        const qint64 now = port.now();
        if (account.sent(now) && port.outQueue() == 0 && port.transmitterEmpty() && port.isOpen()) return 0;
        if (!port.isOpen()) return kLineNotEmpty;
        if (now >= deadline) return kLineNotEmpty | kLineTimeOut;
        const qint64 next = account.sent(now) ? now + pollAfter(now - qMax(endFrom, account.lineFree()),
                                                                account.characterNs())
                                              : account.lineFree();
        port.sleepUntil(qMin(deadline, next));
    }
}

}  // namespace vx
