#pragma once
// A serial line to a modelled printer, on whatever clock the test gives
// (nanoseconds). Bytes written go through the driver's queue (what TIOCOUTQ
// counts) into a hidden buffer it does not count (a UART's FIFO, a USB
// adapter's chip), then over the wire one character time each. The printer
// takes them into its receive buffer, prints from it at its own pace, drops
// DSR when only busyRoom bytes of room are left and raises it again once it
// has drained down to resumeFill. A byte that comes while the buffer is full
// is lost. A report lag makes the driver's count hold each byte for that
// long after it was written, gone or not, as a USB serial adapter's driver
// counts a transfer in flight.
#include "platform/core/SerialControl.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <deque>

struct PrinterLine {
    struct Setup {
        qint64 characterNs = 0;    // the wire's own character time
        int hidden = 0;            // bytes the driver does not count
        int bufferSize = 45;
        int busyRoom = 16;
        int resumeFill = 0;        // DSR on again at this fill or less
        int startFill = 0;         // what the printer holds already
        qint64 printNsPerByte = 0; // the printer's own pace
        qint64 reportLagNs = 0;    // the driver counts a byte this long at least
    };
    Setup s;

    // A printer's receive buffer as the flow-control tests have it: DSR drops
    // with busyRoom bytes of room left. A small buffer starts empty and comes
    // back at half its busy fill; a large one comes back 256 bytes below it
    // and starts 100 bytes short of busy, so that it goes busy within the
    // bytes a test sends.
    static Setup buffered(qint64 characterNs, int hidden, int bufferSize, int busyRoom, qint64 printNsPerByte)
    {
        Setup s;
        s.characterNs = characterNs;
        s.hidden = hidden;
        s.bufferSize = bufferSize;
        s.busyRoom = busyRoom;
        const int busyFill = bufferSize - busyRoom;
        s.resumeFill = bufferSize > 256 ? busyFill - 256 : busyFill / 2;
        s.startFill = bufferSize > 256 ? busyFill - 100 : 0;
        s.printNsPerByte = printNsPerByte;
        return s;
    }

    // Figures.
    int written = 0, delivered = 0, lost = 0, drops = 0, mostAfterDrop = 0;
    // The time the wire stood idle between bytes.
    qint64 idleNs = 0;
    // The wire starts no byte before this moment (XOFF, CTS low, a stalled
    // adapter); the driver keeps what it holds meanwhile.
    qint64 heldUntil = 0;

    explicit PrinterLine(const Setup& setup)
        : s(setup), m_fill(setup.startFill), m_dsr(setup.bufferSize - setup.startFill > setup.busyRoom)
    {
    }

    void write(qint64 now)
    {
        advance(now);
        ++written;
        m_pending.push_back(now);
        if (s.reportLagNs > 0) m_recent.push_back(now);
    }
    int outQueue(qint64 now)
    {
        while (!m_recent.empty() && m_recent.front() <= now - s.reportLagNs) m_recent.pop_front();
        return std::max({0, unsent(now) - s.hidden, int(m_recent.size())});
    }
    bool transmitterEmpty(qint64 now) { return unsent(now) == 0; }
    bool dsr(qint64 now)
    {
        advance(now);
        return m_dsr;
    }
    // Bytes written that have not reached the printer, the one on the wire
    // included.
    int unsent(qint64 now)
    {
        advance(now);
        return int(m_pending.size());
    }

    // Brings the model up to now: bytes reach the printer in order, the
    // printer prints between arrivals.
    void advance(qint64 now)
    {
        while (!m_pending.empty()) {
            const qint64 start = std::max({m_pending.front(), m_wireEnd, heldUntil});
            const qint64 arrives = start + s.characterNs;
            if (arrives > now) break;
            if (m_wireEnd > 0 && m_pending.front() > m_wireEnd) idleNs += m_pending.front() - m_wireEnd;
            m_pending.pop_front();
            m_wireEnd = arrives;
            print(arrives);
            arrive();
        }
        print(now);
    }

private:
    void print(qint64 at)
    {
        if (m_printedTo < 0) m_printedTo = at;  // the clock's first reading
        if (at <= m_printedTo) return;
        if (s.printNsPerByte > 0) {
            m_printCredit += at - m_printedTo;
            const qint64 n = m_printCredit / s.printNsPerByte;
            m_printCredit -= n * s.printNsPerByte;
            m_fill = int(std::max<qint64>(0, m_fill - n));
            if (m_fill == 0) m_printCredit = 0;
        }
        m_printedTo = at;
        if (!m_dsr && m_fill <= s.resumeFill) m_dsr = true;
    }
    void arrive()
    {
        if (!m_dsr) mostAfterDrop = std::max(mostAfterDrop, ++m_sinceDrop);
        if (m_fill >= s.bufferSize) {
            ++lost;
        } else {
            ++m_fill;
            ++delivered;
        }
        if (m_dsr && s.bufferSize - m_fill <= s.busyRoom) {
            m_dsr = false;
            ++drops;
            m_sinceDrop = 0;
        }
    }

    std::deque<qint64> m_pending;  // write times of bytes not yet on the wire
    std::deque<qint64> m_recent;   // write times within the report lag
    qint64 m_wireEnd = 0;          // when the byte on the wire has arrived
    qint64 m_printedTo = -1, m_printCredit = 0;
    int m_fill = 0, m_sinceDrop = 0;
    bool m_dsr = true;
};

// A model clock for a send on its own thread (nanoseconds). It moves only
// when the send sleeps: to the moment asked for, plus up to lateNs, as a
// busy machine wakes a sleeper late (pseudo-random, the same every run).
// What a test asserts of the line's pace and of the send's time-outs then
// holds however the machine schedules the test. beforeSleep, when set,
// runs on the send's thread before each sleep.
struct ModelLineClock {
    std::atomic<qint64> t{1'000'000'000};
    qint64 lateNs = 0;
    std::function<void()> beforeSleep;

    qint64 now() const { return t.load(); }
    void sleepUntil(qint64 at)
    {
        if (beforeSleep) beforeSleep();
        qint64 late = 0;
        if (lateNs > 0) {
            m_seed = m_seed * 1103515245u + 12345u;
            late = qint64((m_seed >> 8) % quint32(lateNs));
        }
        t.store(std::max(t.load() + 1000, at) + late);
    }
    // The serial control's send runs on this clock.
    void drive(vx::FakeSerial& serial)
    {
        serial.lineClock = [this] { return now(); };
        serial.lineSleep = [this](qint64 at) { sleepUntil(at); };
    }

private:
    quint32 m_seed = 7;
};
