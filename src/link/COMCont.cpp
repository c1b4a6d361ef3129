#include "COMCont.h"

#include "Dispatch.h"
#include "link/core/HexCodec.h"
#include "link/core/PortFailure.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SerialControl.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <cerrno>
#include <ctime>

namespace vx {

QString SerialSettingsText(int comBaud, int comParity, int comBitLen)
{
    QString s = QString::number(comBaud) + QStringLiteral("00,");
    switch (comParity) {
    case 0: s += QStringLiteral("n,"); break;
    case 1: s += QStringLiteral("o,"); break;
    case 2: s += QStringLiteral("e,"); break;
    default: break;
    }
    return s + QString::number(comBitLen) + QStringLiteral(",1");
}

QString SerialConditionText(int comBaud, int comParity, int comBitLen, int comCont)
{
    QString parity;
    switch (comParity) {
    case 0: parity = QStringLiteral("No-Parity"); break;
    case 1: parity = QStringLiteral("Odd-Parity"); break;
    case 2: parity = QStringLiteral("Even-Parity"); break;
    default: break;
    }
    const QString flow = comCont == 0 ? QStringLiteral("DTR/DSR") : QStringLiteral("XON/XOFF");
    return QStringLiteral(" ") + QString::number(comBaud) + QStringLiteral("00bps     ") + QString::number(comBitLen) +
           QStringLiteral("bits\r\n ") + parity + QStringLiteral("    ") + flow;
}

void COMOpen()
{
    MainWindow& m = Main();
    SerialControl& com = m.MSComm();
    Common.CommError = true;
    m.link.LblSerialPort->setText(QStringLiteral(" COM") + QString::number(Common.ComPort) + QStringLiteral(":"));
    com.CommPort = Common.ComPort;
    com.Settings = SerialSettingsText(Common.ComBaud, Common.ComParity, Common.ComBitLen);
    com.Handshaking = Common.ComCont != 0 ? SerialControl::XonXoff : SerialControl::None;
    m.link.LblSerialCondition->setText(
        SerialConditionText(Common.ComBaud, Common.ComParity, Common.ComBitLen, Common.ComCont));
    // Setting the box runs its handler, which brings ComDsr and RTS along.
    m.link.ChkDSRON->setChecked(Common.ComDsr);
    com.setRTSEnable(Common.ComDsr);

    Common.CommError = false;
    if (com.setPortOpen(true)) {
        Wait(200);
        com.discardInput();
        com.discardOutput();
    }
    if (!com.PortOpen()) {
        MsgBox(L("シリアルポートが開けませんでした。", "COM port was not opened.") +
                   PortFailureLines(com.lastError(), com.lastOpenErrno(), "dialout"),
               vbOKOnly | vbExclamation, QStringLiteral("Port ERROR!"));
        Common.CommError = true;
    }
    Common.SignalDtrOff = true;
    Common.PrevSignalDtrOff = true;

    m.link.FraSerialIF->show();
    m.info.LblModelID[9]->hide();
    m.info.LblModelComment[9]->hide();
    m.info.FraDIPSwitch->show();
    m.link.ShpSignalDTR->setFillColor(Lamp::Red);
    m.TmrIFSignal->start();
}

void COMClose()
{
    MainWindow& m = Main();
    SerialControl& com = m.MSComm();
    Common.CommError = true;
    m.TmrIFSignal->stop();
    com.setPortOpen(false);
    if (com.PortOpen()) {
        MsgBox(L("シリアルポートを閉じる事ができませんでした。", "COM port was not closed."),
               vbOKOnly | vbExclamation, QStringLiteral("Port ERROR!"));
    }
    m.link.FraSerialIF->hide();
}

namespace {
// Window events go at least this often while a frame goes out, between bytes
// too: a pseudo-terminal never makes the byte loop wait.
constexpr qint64 kEventGapNs = 5'000'000;
// DSR off is the printer busy for a while: it is polled at a relaxed pace.
constexpr int kDsrPollMs = 5;
// A byte waits for the output queue only when it holds more than the line
// sends in about twice this time, and then until about this much is left, as
// a UART's transmit FIFO holds bytes beyond the count its driver reports. The
// line so stays busy through a late wake-up of the program (a loaded machine
// often wakes a sleeper a millisecond or two late), and one sleep serves
// several bytes where one per byte would cost more than a character time at
// high speeds. DSR is still read before and after every byte; what is queued
// when it drops is about 6 ms of the line, at least 3 bytes (5 at 9600 bit/s,
// 23 at 38400 bit/s, 69 at 115200 bit/s), besides what the UART's own FIFO
// holds: the printer's busy margin takes that much after it drops DSR.
constexpr qint64 kReserveNs = 3'000'000;

QElapsedTimer& sinceEvents()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}

void dispatchWhenDue()
{
    if (sinceEvents().nsecsElapsed() < kEventGapNs) return;
    DoEvents();
    sinceEvents().restart();
}

void dispatchAndPoll()
{
    DoEvents(kDsrPollMs);
    sinceEvents().restart();
}

// Sleeps for ns without spinning, no longer than the deadline and the next
// dispatch of window events allow; dispatches them first when they are due.
void sleepBriefly(qint64 ns, const Deadline& deadline)
{
    dispatchWhenDue();
    ns = qMin(ns, kEventGapNs - sinceEvents().nsecsElapsed());
    ns = qMin(ns, deadline.remaining() * 1'000'000);
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

// The output queue's pace. One character time is 10 bit times at the port's
// speed; a byte waits while the queue holds more than `allowed` bytes, each
// step of the wait sleeping until about `refill` are left (at least two).
struct QueuePace {
    qint64 characterNs;
    int refill;
    int allowed;
    explicit QueuePace(qint64 charNs)
        : characterNs(qMax<qint64>(charNs, 1000)),
          refill(static_cast<int>(qMax<qint64>(2, (kReserveNs + characterNs - 1) / characterNs))),
          allowed(2 * refill - 1)
    {
    }
    qint64 sleepFor(int queued) const { return qMax(1, queued - refill) * characterNs; }
};

// COMSendByte with the pace of the port's speed worked out by the caller.
quint8 sendByte(SerialControl& com, quint8 Value, const QueuePace& pace)
{
    // A port that is gone fails the byte at once: nothing would ever drain.
    constexpr quint8 kGone = 2;
    if (!com.PortOpen()) return kGone;
    quint8 result = 0;
    const Deadline deadline(qint64(Common.IfTimeOut) * 1000);
    const bool dtrDsr = Common.ComCont == 0;
    // Waits while DSR is off; tells whether it is held and whether it waited.
    auto waitForDsr = [&](bool* waited = nullptr) {
        bool dsr = com.DSRHolding();
        if (waited) *waited = !dsr;
        while (!dsr && com.PortOpen() && !deadline.passed()) {
            dispatchAndPoll();
            dsr = com.DSRHolding();
        }
        return dsr;
    };

    dispatchWhenDue();
    if (dtrDsr) waitForDsr();
    if (!com.PortOpen()) return kGone;
    bool written = com.Output(Value);
    // A full output queue takes the byte later; a vanished port never does.
    while (!written && com.PortOpen() && !deadline.passed()) {
        sleepBriefly(pace.sleepFor(pace.allowed + 1), deadline);
        written = com.Output(Value);
    }
    int queued = com.OutBufferCount();
    while (queued > pace.allowed && !deadline.passed()) {
        sleepBriefly(pace.sleepFor(queued), deadline);
        queued = com.OutBufferCount();
    }
    if (dtrDsr) {
        bool waited = false;
        const bool held = waitForDsr(&waited);
        if (waited) queued = com.OutBufferCount();
        if (!held) result += 1;
    }
    if (!com.PortOpen()) return kGone;
    // A byte that never left counts as output that did not empty.
    if (queued > pace.allowed || !written) result += 2;
    if (deadline.passed()) result += 4;
    return result;
}
}  // namespace

quint8 COMSendByte(quint8 Value)
{
    SerialControl& com = Main().MSComm();
    return sendByte(com, Value, QueuePace(com.characterTimeNs()));
}

QString COMSendErrorText(quint8 code)
{
    QString msg = L("データ送信に失敗しました。  Code=", "Failed to data sending.  Code=");
    msg += QStringLiteral(" ") + QString::number(code) + QStringLiteral("\r\n");
    if (code & 1) msg += QStringLiteral("Signal Busy!\r\n");
    if (code & 2) msg += QStringLiteral("Failed to data sending\r\n");
    if (code & 4) msg += QStringLiteral("Time Out\r\n");
    msg += L("データ送信を継続しますか?", "Continue the communication?");
    return msg;
}

void COMSendHex(const QString& HexData)
{
    SerialControl& com = Main().MSComm();
    const QueuePace pace(com.characterTimeNs());
    quint8 r = 0;
    for (qsizetype i = 0; i + 1 < HexData.size(); i += 2) {
        const auto value = static_cast<quint8>(hexPairValue(HexData, i));
        for (;;) {
            r = sendByte(com, value, pace);
            if (r == 0) break;
            const MsgBoxResult answer =
                MsgBox(COMSendErrorText(r), vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Send Error!"));
            if (answer != vbYes) break;
        }
        if (r != 0) break;
    }
    if (r != 0) Common.CommError = true;
}

void COMReceive()
{
    SerialControl& com = Main().MSComm();
    if (Common.ComBaud < 50) Wait(100);
    if (Common.ComBaud < 30) Wait(100);
    QByteArray data;
    while (com.InBufferCount() > 0 && data.size() < kMaxReceiveBytesPerCall) {
        const int b = com.Input();
        if (b < 0) break;
        data.append(static_cast<char>(b));
    }
    const QString hex = bytesToHex(data);
    if (!hex.isEmpty()) AddReceiveLog(QLatin1Char('R'), hex);
    Common.ReceiveBuffer += hex;
}

void ChkDSRON_Click()
{
    const bool on = Main().link.ChkDSRON->isChecked();
    Main().MSComm().setRTSEnable(on);
    Common.ComDsr = on;
}

}  // namespace vx
