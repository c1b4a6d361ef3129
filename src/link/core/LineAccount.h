#pragma once
#include <QtGlobal>

namespace vx {

// One character on an asynchronous line: start bit, data bits, the parity
// bit when there is one, stop bits, at baud bit/s. 0 for unusable values.
qint64 CharacterTimeNs(int baud, int dataBits, bool parity, int stopBits);

// The serial line's own account of what it still has to send. Neither the
// driver's output count (TIOCOUTQ) nor anything else shows the bytes a
// UART's FIFO or a USB adapter's chip already holds, and the printer's busy
// line (DSR) only stops bytes not yet written. So the byte loop writes no
// faster than the line sends, at most a small burst ahead of it: whatever
// buffer lies between, only that burst is on its way when DSR drops.
//
// lineFree is the moment the line will have sent every byte written so far.
// Each byte adds one character time, taken a little longer than nominal so
// that a line whose clock runs slightly slow cannot pile bytes up in a
// hidden buffer. Times are nanoseconds on any monotonic clock.
class LineAccount {
public:
    // Share of a character time added for clock drift, in thousandths.
    static constexpr int kDriftMargin = 20;

    explicit LineAccount(qint64 nominalCharacterNs);

    qint64 characterNs() const { return m_characterNs; }
    // How far ahead of the line the loop may be when it writes a byte.
    qint64 burstNs() const { return 2 * m_characterNs; }
    qint64 lineFree() const { return m_lineFree; }

    // A byte may go now: the line is at most a burst behind.
    bool mayWrite(qint64 now) const { return m_lineFree - now <= burstNs(); }
    // When the loop wakes to write the next burst: with one character left
    // on the line, so a wake-up a little late still finds it busy and one
    // wake-up serves two bytes.
    qint64 nextWakeAt() const { return m_lineFree - m_characterNs; }
    void wrote(qint64 now);

    // Bytes that the account still has on the line at now, the one being
    // shifted out included.
    int onLine(qint64 now) const;
    // The driver holds more than the account has on the line: the line does
    // not move (XOFF, CTS low, a stalled adapter). A driver may report a
    // byte that has just left a little late; that much is allowed for.
    bool held(qint64 now, int outQueue) const;
    // Every byte written has left, by the account.
    bool sent(qint64 now) const { return now >= m_lineFree; }

private:
    friend quint8 SendPacedByte(class PacedPort&, LineAccount&, quint8, qint64, bool);
    qint64 m_characterNs;
    qint64 m_lineFree;
    // DSR on and the queue moving, as read just before this moment.
    qint64 m_clearUntil = 0;
};

// What the byte loop needs of a serial port and of the time. The program's
// port reads the serial control and sleeps (dispatching window events every
// few milliseconds); tests give it a fake clock and a modelled printer.
class PacedPort {
public:
    virtual ~PacedPort() = default;
    virtual qint64 now() = 0;
    virtual bool isOpen() = 0;
    virtual bool dsr() = 0;
    virtual int outQueue() = 0;
    // The transmitter is empty where the driver tells (true where it cannot).
    virtual bool transmitterEmpty() = 0;
    // False: the driver took nothing (its buffer is full).
    virtual bool write(quint8 byte) = 0;
    // Sleeps until at (or earlier); never past the moment given.
    virtual void sleepUntil(qint64 at) = 0;
};

// Result bits, as the retry box reports them.
enum : quint8 { kLineBusy = 1, kLineNotEmpty = 2, kLineTimeOut = 4 };

// Writes one byte once DSR is on (with DTR/DSR flow), the account has room
// and the driver's queue is not held; before deadline, or not at all. The
// byte is never written while DSR is off: a failed byte is sent by the next
// call for it. Returns 0 when written, else the result bits.
quint8 SendPacedByte(PacedPort& port, LineAccount& account, quint8 value, qint64 deadline, bool dtrDsr);

// After the last byte of a frame: waits until the account's line is free,
// the driver's queue is empty and the transmitter is empty. Returns 0, or
// kLineNotEmpty | kLineTimeOut when that did not happen before deadline.
quint8 FinishPacedFrame(PacedPort& port, LineAccount& account, qint64 deadline);

}  // namespace vx
