// hrv450::ParallelPeripheral: the HRV-450's side of a PC parallel port, for
// tests that drive the port registers directly.
//
// The host side is the three PC registers, with their PC bit meanings:
//   data     (base + 0)  read/write
//   status   (base + 1)  read: bit 7 inverted BUSY, 6 nAck, 5 PError,
//                        4 Select, 3 nFault (bits 2..0 read as 1)
//   control  (base + 2)  read/write: bit 0 strobe, 1 auto-feed, 3 select-in
//                        (all three inverted lines: 1 = line low), 2 nInit
//                        (1 = line high), 5 data direction
// The peripheral reacts to control-register writes at once (IEEE 1284
// events happen in zero time); only the compatibility-mode BUSY and nAck
// pulses last a number of status reads, as if time passed while the host polls.
//
// What it does:
// - compatibility mode: a byte is latched on the strobe, BUSY rises, and after
//   the strobe is released BUSY falls and nAck pulses; accepted bytes go to the
//   printer (Simulator::feed) in batches: when the host starts a negotiation,
//   20 ms after the last byte (in the event loop), or on flush();
// - IEEE 1284 negotiation with the extensibility bytes 00h (nibble mode) and
//   04h (device ID in nibble mode); other requests are refused (XFlag low,
//   no data);
// - nibble-mode transfer of the printer's replies (mode 00h) or of the device
//   ID block (mode 04h), low nibble first, "more data" on nFault after each byte;
// - termination back to compatibility mode;
// - nInit pulses reset the interface (pulse lengths are recorded);
// - knobs for the faults a test needs: paper end, fault, deselected, BUSY that
//   never falls, no IEEE 1284 support, a transfer that stops half-way, a reply
//   that never ends.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTimer;

namespace hrv450 {

class Simulator;

class ParallelPeripheral : public QObject {
    Q_OBJECT
public:
    enum class Phase { Compatibility, Negotiation, ReverseIdle, Termination, Stalled };
    // How a transfer stops half-way: the peripheral never answers the host's
    // next "ready" (nAck stays high), or never ends the nibble it put out
    // (nAck stays low).
    enum class Stall { None, NoAckLow, NoAckHigh };

    explicit ParallelPeripheral(Simulator* printer = nullptr, QObject* parent = nullptr);
    ~ParallelPeripheral() override;

    // ---- host side (PC register values)
    quint8 readData() const { return data_; }
    void writeData(quint8 value) { data_ = value; }
    quint8 readStatus();
    quint8 readControl() const { return control_; }
    void writeControl(quint8 value);

    // ---- lines the test sets
    void setPaperEnd(bool on) { paperEnd_ = on; }
    void setFault(bool on) { fault_ = on; }
    void setSelected(bool on) { selected_ = on; }
    // BUSY held from now on (a printer that is off line and never recovers).
    void setBusyForever(bool on) { busyForever_ = on; }
    // After this many accepted bytes, the next strobe raises BUSY for good
    // (-1: never).
    void setHangAfterBytes(int bytes) { hangAfter_ = bytes; }
    // Status reads that BUSY and then nAck stay active per byte (default 2, 2).
    void setBusyReads(int reads) { busyReads_ = qMax(0, reads); }
    void setAckReads(int reads) { ackReads_ = qMax(1, reads); }

    // ---- reverse channel
    void setIeee1284(bool supported) { ieee1284_ = supported; }
    // The device ID text; the two length bytes (which count themselves) are
    // put in front.
    void setDeviceId(const QByteArray& id);
    // The device ID block exactly as sent (length bytes included).
    void setDeviceIdBlock(const QByteArray& raw) { deviceIdBlock_ = raw; }
    QByteArray deviceIdBlock() const { return deviceIdBlock_; }
    // Reply bytes waiting for the host (the printer's replies land here too).
    void queueReply(const QByteArray& bytes) { reply_ += bytes; }
    QByteArray pendingReply() const { return reply_; }
    void clearReply() { reply_.clear(); }
    // Always more data: after the queued bytes, 55h for ever.
    void setEndlessReply(bool on) { endless_ = on; }
    // Stops after this many nibbles of the next transfers have been handed
    // over (counted from each negotiation); Stall::None turns it off.
    void setStall(int afterNibbles, Stall how)
    {
        stallAfter_ = afterNibbles;
        stallHow_ = how;
    }

    // Hands the bytes accepted so far to the printer now.
    void flush();

    // ---- observations
    Phase phase() const { return phase_; }
    QByteArray received() const { return received_; }  // every byte accepted
    void clearReceived() { received_.clear(); }
    int overruns() const { return overruns_; }          // strobes while still busy
    QList<quint8> negotiations() const { return negotiations_; }  // requests seen
    int refusedNegotiations() const { return refused_; }
    int terminations() const { return terminations_; }  // completed handshakes
    int nibblesSent() const { return nibblesTotal_; }
    QList<qint64> resetPulsesMs() const { return resetPulses_; }
    QStringList events() const { return events_; }       // a short trace
    void clearEvents() { events_.clear(); }

private:
    struct Lines {
        bool busy = false;   // BUSY line high
        bool nAck = true;    // nAck line high
        bool pError = false;
        bool select = true;
        bool nFault = true;
    };
    void toCompatibility();
    void beginTermination();
    void compatLines();
    void finishByte();
    void acceptByte(quint8 b);
    bool dataAvailable() const;
    quint8 currentByte() const;
    void consumeByte();
    void putNibble();
    void note(const QString& e);

    QPointer<Simulator> printer_;
    QTimer* idle_ = nullptr;
    QElapsedTimer clock_;

    quint8 data_ = 0;
    quint8 control_ = 0xCC;
    Lines lines_;
    Phase phase_ = Phase::Compatibility;

    // compatibility mode
    enum class Byte { Idle, Latched, Busy, Ack } byte_ = Byte::Idle;
    quint8 latched_ = 0;
    int busyLeft_ = 0, ackLeft_ = 0;
    int busyReads_ = 2, ackReads_ = 2;
    bool paperEnd_ = false, fault_ = false, selected_ = true;
    bool busyForever_ = false;
    bool hung_ = false;
    int hangAfter_ = -1;
    int accepted_ = 0;
    int overruns_ = 0;
    QByteArray received_;
    QByteArray toPrinter_;

    // reverse channel
    bool ieee1284_ = true;
    bool strobeSeen_ = false;
    quint8 mode_ = 0;
    bool xflag_ = false;
    int nibble_ = 0;          // 0: low nibble next, 1: high nibble next
    bool nibbleOut_ = false;  // a nibble is on the lines, nAck low
    int nibblesThisPhase_ = 0;
    int nibblesTotal_ = 0;
    int idIndex_ = 0;
    bool holdAckLow_ = false;
    QByteArray deviceIdBlock_;
    QByteArray reply_;
    bool endless_ = false;
    int stallAfter_ = -1;
    Stall stallHow_ = Stall::None;

    QList<quint8> negotiations_;
    int refused_ = 0;
    int terminations_ = 0;
    qint64 resetStart_ = -1;
    QList<qint64> resetPulses_;
    QStringList events_;
};

}  // namespace hrv450
