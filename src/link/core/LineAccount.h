#pragma once
#include <QtGlobal>

namespace vx {

// One character on an asynchronous line: start bit, data bits, the parity
// bit when there is one, stop bits, at baud bit/s. 0 for unusable values.
qint64 CharacterTimeNs(int baud, int dataBits, bool parity, int stopBits);

class PacedPort;

// The serial line's own account of what it still has to send. Neither the
// driver's output count (TIOCOUTQ) nor anything else shows the bytes a
// UART's FIFO or a USB adapter's chip already holds, and the printer's busy
// line (DSR) only stops bytes not yet written. So the byte loop writes no
// faster than the line sends, at most a cushion ahead of it: whatever buffer
// lies between, only the cushion is on its way when DSR drops.
//
// lineFree is the moment the line will have sent every byte written so far.
// Each byte adds one character time, taken a little longer than nominal so
// that a line whose clock runs slightly slow cannot pile bytes up in a
// hidden buffer. Times are nanoseconds on any monotonic clock.
class LineAccount {
public:
    // Share of a character time added for clock drift, in thousandths.
    static constexpr int kDriftMargin = 20;
    // The most bytes the line may hold by the account when a burst has been
    // written: half the 16 bytes of room a busy printer keeps, so that what
    // is on its way when DSR drops always fits. The rest of the printer's
    // room is left for clock drift and a DSR change seen late.
    static constexpr int kCushionBytes = 8;

    explicit LineAccount(qint64 nominalCharacterNs);

    qint64 characterNs() const { return m_characterNs; }
    qint64 lineFree() const { return m_lineFree; }
    // Bytes that may be written at now without the line holding more than
    // the cushion.
    int room(qint64 now) const;
    // The bytes written per wake-up while the line is free: most of the
    // cushion, less on a machine whose wake-ups come late, so that what is
    // left on the line outlasts such a late wake-up.
    int burst() const;
    // A wake-up came this long after its time.
    void wokeLate(qint64 lateNs);
    // When room() reaches bytes (at most the cushion).
    qint64 roomAt(int bytes) const;
    void wrote(qint64 now, int bytes);

    // Bytes that the account still has on the line at now, the one being
    // shifted out included.
    int onLine(qint64 now) const;
    // What the driver's queue may count without the line being held: the
    // bytes on the line, and those that left within an adapter's report lag
    // (a USB serial driver counts a transfer in flight for about a
    // millisecond after its bytes went out).
    int queueAllowed(qint64 now) const;
    // Every byte written has left, by the account.
    bool sent(qint64 now) const { return now >= m_lineFree; }

private:
    friend quint8 SendPacedFrame(PacedPort&, LineAccount&, const char*, int, int&, qint64, bool);
    qint64 m_characterNs;
    qint64 m_lineFree;
    qint64 m_lateNs = 0;
    // How long the printer's last two busy spells lasted, as the loop saw them.
    qint64 m_busyNs[2] = {0, 0};
};

// What the byte loop needs of a serial port and of the time. The program's
// port reads the serial control and sleeps on the send's own thread; tests
// give it a fake clock and a modelled printer.
class PacedPort {
public:
    virtual ~PacedPort() = default;
    virtual qint64 now() = 0;
    virtual bool isOpen() = 0;
    virtual bool dsr() = 0;
    virtual int outQueue() = 0;
    // The transmitter is empty where the driver tells (true where it cannot).
    virtual bool transmitterEmpty() = 0;
    // Writes up to count bytes at once; returns how many the driver took (0:
    // its buffer is full), -1 when the port failed.
    virtual int write(const char* data, int count) = 0;
    // Sleeps until at (or earlier); never past the moment given.
    virtual void sleepUntil(qint64 at) = 0;
};

// Result bits, as the retry box reports them.
enum : quint8 { kLineBusy = 1, kLineNotEmpty = 2, kLineTimeOut = 4 };

// Sends the bytes of a frame from sent on, paced by the account: each burst
// (one write) goes once DSR has been read on (with DTR/DSR flow) and the
// driver's queue is within what the account allows, and fills the line up
// to the cushion. A byte
// is never written while DSR is off, and a byte written is never written
// again: sent counts the bytes written, so a failed call is taken up by the
// next one where it stopped. Once every byte is written, waits until the
// account's line is free, the driver's queue is empty and the transmitter is
// empty. Each step has timeoutNs: a byte from the moment the one before it
// was written (or from the call), the end from the last byte. Returns 0 when
// the frame has gone, else the result bits of the step that did not happen
// in time: kLineBusy for DSR off, kLineNotEmpty for a queue that stayed
// above the account's (a held line), a failed
// port or a frame's end that did not come, kLineTimeOut for the time-out.
quint8 SendPacedFrame(PacedPort& port, LineAccount& account, const char* data, int size, int& sent,
                      qint64 timeoutNs, bool dtrDsr);

}  // namespace vx
