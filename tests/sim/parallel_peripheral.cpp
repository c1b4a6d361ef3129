/*
 * Plays the printer's end of a PC parallel port as a state machine that the host drives through
 * register accesses. writeControl() compares each value with the one before it and reacts to the
 * line changes, using the data register as last written. readStatus() composes the status lines
 * and, in compatibility mode, also moves the current byte on. Accepted bytes collect in toPrinter_
 * until flush() feeds them to the simulator, whose answer joins reply_. After a negotiation,
 * reply_ or the device ID block goes back over the status lines as nibbles.
 */
#include "parallel_peripheral.h"

#include "hrv450/simulator.h"

#include <QTimer>

namespace hrv450 {

namespace {
constexpr quint8 kStrobe = 0x01;
constexpr quint8 kAutoFd = 0x02;
constexpr quint8 kInit = 0x04;
constexpr quint8 kSelectIn = 0x08;
constexpr int kIdleFlushMs = 20;
constexpr int kMaxEvents = 2000;
}  // namespace

ParallelPeripheral::ParallelPeripheral(Simulator* printer, QObject* parent) : QObject(parent), printer_(printer)
{
    clock_.start();
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setInterval(kIdleFlushMs);
    connect(idle_, &QTimer::timeout, this, [this] { flush(); });
    setDeviceId(QByteArrayLiteral("MFG:HRV;CMD:ESC/POS;MDL:HRV-450;CLS:PRINTER;"));
}

ParallelPeripheral::~ParallelPeripheral() = default;

// The length goes in high byte first. The default ID has 44 characters, so len is 46 and the block
// starts with 00h 2Eh.
void ParallelPeripheral::setDeviceId(const QByteArray& id)
{
    const int len = int(id.size()) + 2;
    QByteArray block;
    block.append(char((len >> 8) & 0xFF));
    block.append(char(len & 0xFF));
    block += id;
    deviceIdBlock_ = block;
}

void ParallelPeripheral::note(const QString& e)
{
    // At 2000 entries the oldest one goes, so the trace stays bounded and keeps the latest events.
    if (events_.size() >= kMaxEvents) events_.removeFirst();
    events_ << e;
}

void ParallelPeripheral::flush()
{
    idle_->stop();
    if (toPrinter_.isEmpty()) return;
    const QByteArray bytes = toPrinter_;
    // The batch is copied and cleared before feed() runs, so a nested flush() would find nothing
    // to send twice. Without a printer the batch is dropped, though acceptByte() has already
    // recorded it in received_.
    toPrinter_.clear();
    if (printer_) reply_ += printer_->feed(bytes);
}

void ParallelPeripheral::acceptByte(quint8 b)
{
    received_.append(char(b));
    toPrinter_.append(char(b));
    ++accepted_;
    idle_->start();
}

void ParallelPeripheral::finishByte()
{
    // A new strobe or a negotiation can come before the host has polled BUSY down, and the byte
    // still counts then. One in Ack was accepted earlier, and one caught by a hang is lost.
    if ((byte_ == Byte::Latched || byte_ == Byte::Busy) && !hung_) acceptByte(latched_);
    byte_ = Byte::Idle;
}

quint8 ParallelPeripheral::readStatus()
{
    const bool resetting = !(control_ & kInit);
    Lines l;
    if (phase_ == Phase::Compatibility) {
        // Time passes while the host polls: each read moves the byte
        // handshake on by one step.
        if (byte_ == Byte::Busy && !hung_) {
            // With busyReads_ and ackReads_ at 2, the first read reports BUSY, the second accepts
            // the byte and already shows nAck low, the third still shows it low, and the fourth
            // returns to Idle with nAck high.
            if (--busyLeft_ <= 0) {
                acceptByte(latched_);
                byte_ = Byte::Ack;
                ackLeft_ = ackReads_;
            }
        } else if (byte_ == Byte::Ack) {
            if (--ackLeft_ <= 0) byte_ = Byte::Idle;
        }
        l.busy = resetting || busyForever_ || hung_ || byte_ == Byte::Latched || byte_ == Byte::Busy;
        l.nAck = byte_ != Byte::Ack;
        l.pError = paperEnd_;
        l.select = selected_;
        l.nFault = !fault_;
    } else {
        l = lines_;
    }
    // BUSY is the one line inverted here. An idle, selected printer without faults reads DFh: 07h
    // + 80h + 40h + 10h + 08h.
    quint8 s = 0x07;
    if (!l.busy) s |= 0x80;
    if (l.nAck) s |= 0x40;
    if (l.pError) s |= 0x20;
    if (l.select) s |= 0x10;
    if (l.nFault) s |= 0x08;
    return s;
}

bool ParallelPeripheral::dataAvailable() const
{
    // After a refused request mode_ is FFh, so neither test matches and the host is offered
    // nothing.
    if (mode_ == 0x04) return idIndex_ < deviceIdBlock_.size();
    if (mode_ == 0x00) return !reply_.isEmpty() || endless_;
    return false;
}

quint8 ParallelPeripheral::currentByte() const
{
    if (mode_ == 0x04) return quint8(deviceIdBlock_.at(idIndex_));
    return reply_.isEmpty() ? quint8(0x55) : quint8(reply_.at(0));
}

void ParallelPeripheral::consumeByte()
{
    // Runs once both nibbles are taken, so a transfer broken off after the low nibble leaves the
    // byte in reply_ for the next negotiation. The ID block is only indexed, so it can be read
    // again.
    if (mode_ == 0x04)
        ++idIndex_;
    else if (!reply_.isEmpty())
        reply_.remove(0, 1);
}

void ParallelPeripheral::putNibble()
{
    const quint8 b = currentByte();
    const quint8 n = nibble_ == 0 ? (b & 0x0F) : (b >> 4);
    // Bits 0 to 3 travel on nFault, Select, PError and BUSY. For 55h each nibble is 5, which
    // raises nFault and PError; with nAck low the host reads status AFh.
    lines_.nFault = n & 1;
    lines_.select = n & 2;
    lines_.pError = n & 4;
    lines_.busy = n & 8;
    lines_.nAck = false;
    nibbleOut_ = true;
    ++nibblesThisPhase_;
    ++nibblesTotal_;
}

void ParallelPeripheral::toCompatibility()
{
    phase_ = Phase::Compatibility;
    byte_ = Byte::Idle;
    lines_ = Lines{};
    nibble_ = 0;
    nibbleOut_ = false;
    holdAckLow_ = false;
    strobeSeen_ = false;
}

void ParallelPeripheral::writeControl(quint8 v)
{
    // The old value is needed because strobes and resets are edges: writing the same value again
    // must not count as a second one.
    const quint8 old = control_;
    control_ = v;
    const bool strobeOn = (v & kStrobe) && !(old & kStrobe);
    const bool strobeOff = !(v & kStrobe) && (old & kStrobe);
    const bool hostBusy = !(v & kAutoFd);    // nAutoFd high
    const bool compat = v & kSelectIn;       // nSelectIn low

    if ((old & kInit) && !(v & kInit)) {
        resetStart_ = clock_.elapsed();
        note(QStringLiteral("reset start"));
        return;
    }
    if (!(v & kInit)) return;  // held in reset
    if (!(old & kInit)) {
        const qint64 ms = resetStart_ >= 0 ? clock_.elapsed() - resetStart_ : 0;
        resetPulses_ << ms;
        note(QStringLiteral("reset %1 ms").arg(ms));
        // Bytes accepted before the reset still reach the printer, and clearing reply_ afterwards
        // also drops what they made it answer; in the other order that answer would survive. A
        // byte still latched or busy is discarded by toCompatibility().
        flush();
        reply_.clear();
        hung_ = false;
        toCompatibility();
    }

    // A peripheral that hung in the reverse channel or is ending it comes
    // back when the host returns to compatibility mode and strobes again.
    if (phase_ == Phase::Stalled && compat) {
        note(QStringLiteral("stalled transfer dropped"));
        toCompatibility();
    }
    // Leaves an unfinished termination when the host strobes or asks for a new negotiation.
    // terminations_ stays as it is, because the handshake was not completed.
    if (phase_ == Phase::Termination && (strobeOn || (!compat && !hostBusy && !(v & kStrobe)))) toCompatibility();

    switch (phase_) {
    case Phase::Compatibility:
        if (!compat && !hostBusy && !(v & kStrobe)) {
            // Event 1: negotiation request (nSelectIn high, nAutoFd low).
            const bool repeated = !(old & kSelectIn) && (old & kAutoFd);
            if (repeated) break;
            if (!ieee1284_) {
                ++refused_;
                note(QStringLiteral("negotiation ignored"));
                break;
            }
            // Finishing the pending byte and flushing now puts the printer's answer into reply_
            // before dataAvailable() is asked about it.
            if (byte_ != Byte::Idle) finishByte();
            flush();
            phase_ = Phase::Negotiation;
            strobeSeen_ = false;
            // Event 2: nAck low, PError high, Select high, nFault high.
            lines_ = Lines{};
            lines_.nAck = false;
            lines_.pError = true;
            lines_.select = true;
            lines_.nFault = true;
            break;
        }
        if (!compat) break;
        if (strobeOn) {
            if (byte_ != Byte::Idle) {
                ++overruns_;
                finishByte();
            }
            latched_ = data_;
            byte_ = Byte::Latched;
            // With hangAfter_ at 3, three bytes go through and the fourth strobe hangs. accepted_
            // runs on across resets, so the first strobe after a reset hangs again.
            if (hangAfter_ >= 0 && accepted_ >= hangAfter_ && !hung_) {
                hung_ = true;
                note(QStringLiteral("busy for good"));
            }
        } else if (strobeOff && byte_ == Byte::Latched) {
            if (hung_) {
                byte_ = Byte::Busy;
            } else if (busyReads_ == 0) {
                acceptByte(latched_);
                byte_ = Byte::Ack;
                ackLeft_ = ackReads_;
            } else {
                byte_ = Byte::Busy;
                busyLeft_ = busyReads_;
            }
        }
        break;

    case Phase::Negotiation:
        if (compat) {
            beginTermination();
        } else if (strobeOn) {
            // Event 3: the extensibility byte is latched.
            strobeSeen_ = true;
            mode_ = data_;
            negotiations_ << mode_;
            note(QStringLiteral("negotiate %1").arg(mode_, 2, 16, QLatin1Char('0')));
        } else if (strobeSeen_ && !(v & kStrobe) && hostBusy) {
            // Events 5 and 6: XFlag on Select, data available on nFault.
            const bool supported = mode_ == 0x00 || mode_ == 0x04;
            if (!supported) {
                ++refused_;
                note(QStringLiteral("mode refused"));
            }
            xflag_ = mode_ == 0x04;
            nibble_ = 0;
            nibbleOut_ = false;
            nibblesThisPhase_ = 0;
            // Must be back at 0 before dataAvailable() is called below, or a second ID request
            // would find the block used up.
            idIndex_ = 0;
            holdAckLow_ = false;
            lines_.busy = false;
            lines_.pError = false;
            lines_.select = xflag_;
            lines_.nFault = !(supported && dataAvailable());
            lines_.nAck = true;
            phase_ = Phase::ReverseIdle;
            if (!supported) mode_ = 0xFF;  // nothing to send in that mode
        }
        break;

    case Phase::ReverseIdle:
        if (compat) {
            beginTermination();
        } else if (!hostBusy) {
            // Event 7: the host is ready for a nibble.
            if (nibbleOut_ || !dataAvailable()) break;
            // With stallAfter_ at 3, three nibbles are handed over. NoAckLow then leaves the
            // fourth request unanswered; NoAckHigh puts the fourth nibble out and freezes when the
            // host takes it, with nAck still low.
            if (stallHow_ != Stall::None && stallAfter_ >= 0 && nibblesThisPhase_ >= stallAfter_) {
                if (stallHow_ == Stall::NoAckLow) {
                    phase_ = Phase::Stalled;
                    note(QStringLiteral("stalled before nibble %1").arg(nibblesThisPhase_));
                    break;
                }
                holdAckLow_ = true;
            }
            putNibble();
        } else if (nibbleOut_) {
            // Event 10: the host took the nibble.
            if (holdAckLow_) {
                phase_ = Phase::Stalled;
                note(QStringLiteral("stalled in nibble %1").arg(nibblesThisPhase_));
                break;
            }
            nibbleOut_ = false;
            lines_.nAck = true;
            if (nibble_ == 0) {
                nibble_ = 1;
            } else {
                nibble_ = 0;
                // The byte is removed before nFault is set, so that "more data" speaks of the next
                // byte.
                consumeByte();
                lines_.busy = false;
                lines_.pError = false;
                lines_.select = xflag_;
                lines_.nFault = !dataAvailable();
            }
        }
        break;

    case Phase::Termination:
        // The switch runs once per write, so the write that began the termination cannot also
        // complete it, even with nAutoFd already low.
        if (compat && !hostBusy) {
            // Events 25 to 27: back to compatibility mode.
            toCompatibility();
            ++terminations_;
            note(QStringLiteral("terminated"));
        }
        break;

    case Phase::Stalled: break;
    }
}

void ParallelPeripheral::beginTermination()
{
    // Events 23 and 24: BUSY and nFault high, XFlag turned over, nAck low.
    lines_.busy = true;
    lines_.nFault = true;
    lines_.select = !xflag_;
    lines_.nAck = false;
    nibbleOut_ = false;
    phase_ = Phase::Termination;
}

}  // namespace hrv450
