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
// A driver may count a byte that has just left for a little while longer.
constexpr qint64 kReportLagNs = 200'000;
// While the line is held, the queue is looked at this often.
constexpr qint64 kHeldPollNs = 2'000'000;
// While the printer is busy, DSR is read this often (or once a character
// time) at first: the line stands idle from the printer's ready until it is
// seen. A printer that stays busy longer is read less often, a sixteenth of
// its busy time so far, up to the longest pause here: what it takes after a
// long busy spell is large beside that delay, and every read is a wake-up.
constexpr qint64 kBusyPollNs = 750'000;
constexpr qint64 kLongestBusyPollNs = 2'000'000;
// A long way back: the line has been idle since before anything was written.
constexpr qint64 kIdle = std::numeric_limits<qint64>::min() / 4;
}  // namespace

LineAccount::LineAccount(qint64 nominalCharacterNs)
    : m_characterNs(qMax<qint64>(nominalCharacterNs, 1000) * (1000 + kDriftMargin) / 1000), m_lineFree(kIdle)
{
}

void LineAccount::wrote(qint64 now) { m_lineFree = qMax(m_lineFree, now) + m_characterNs; }

int LineAccount::onLine(qint64 now) const
{
    const qint64 left = m_lineFree - now;
    return left > 0 ? static_cast<int>((left + m_characterNs - 1) / m_characterNs) : 0;
}

bool LineAccount::held(qint64 now, int outQueue) const { return outQueue > onLine(now - kReportLagNs); }

quint8 SendPacedByte(PacedPort& port, LineAccount& account, quint8 value, qint64 deadline, bool dtrDsr)
{
    // A port that is gone fails the byte at once: nothing would ever drain.
    if (!port.isOpen()) return kLineNotEmpty;
    // The bytes of one burst go on one reading of DSR and the queue, taken
    // at most a character time before.
    if (port.now() < account.m_clearUntil && account.mayWrite(port.now())) {
        if (port.write(value)) {
            account.wrote(port.now());
            return 0;
        }
    }
    account.m_clearUntil = 0;
    qint64 busySince = -1;
    for (;;) {
        qint64 now = port.now();
        // The line first: nothing is read while it has no room.
        if (!account.mayWrite(now) && now < deadline) {
            port.sleepUntil(qMin(deadline, qMax(account.nextWakeAt(), now + 1)));
            continue;
        }
        // DSR is read before every burst: it stops what is not yet written,
        // and the account keeps what is written to a burst.
        const bool busy = dtrDsr && !port.dsr();
        if (!port.isOpen()) return kLineNotEmpty;
        now = port.now();
        if (!busy) busySince = -1;
        bool held = !busy && account.held(now, port.outQueue());
        if (!port.isOpen()) return kLineNotEmpty;
        if (!busy && !held && account.mayWrite(now)) {
            if (port.write(value)) {
                account.wrote(port.now());
                account.m_clearUntil = now + account.characterNs();
                return 0;
            }
            if (!port.isOpen()) return kLineNotEmpty;
            held = true;  // the driver's buffer is full: the line does not move
        }
        if (now >= deadline) {
            // What kept the byte back: a busy printer, a queue that did not move.
            quint8 result = kLineTimeOut;
            if (busy) {
                result |= kLineBusy;
                if (account.held(now, port.outQueue())) result |= kLineNotEmpty;
            } else if (held) {
                result |= kLineNotEmpty;
            }
            return result;
        }
        if (busy) {
            if (busySince < 0) busySince = now;
            const qint64 first = qMax(kBusyPollNs, account.characterNs());
            const qint64 poll = qMax(first, qMin((now - busySince) / 16, kLongestBusyPollNs));
            port.sleepUntil(qMin(deadline, now + poll));
        } else if (held) {
            port.sleepUntil(qMin(deadline, now + qMax(kHeldPollNs, account.characterNs())));
        } else {
            port.sleepUntil(qMin(deadline, qMax(account.nextWakeAt(), now + 1)));
        }
    }
}

quint8 FinishPacedFrame(PacedPort& port, LineAccount& account, qint64 deadline)
{
    for (;;) {
        if (!port.isOpen()) return kLineNotEmpty;
        const qint64 now = port.now();
        if (account.sent(now) && port.outQueue() == 0 && port.transmitterEmpty() && port.isOpen()) return 0;
        if (!port.isOpen()) return kLineNotEmpty;
        if (now >= deadline) return kLineNotEmpty | kLineTimeOut;
        const qint64 next = account.sent(now) ? now + qMax(kHeldPollNs / 2, account.characterNs())
                                              : account.lineFree();
        port.sleepUntil(qMin(deadline, next));
    }
}

}  // namespace vx
