#include "COMCont.h"

#include "Dispatch.h"
#include "LinkControl.h"
#include "link/core/HexCodec.h"
#include "link/core/LineAccount.h"
#include "link/core/PortFailure.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SerialControl.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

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
                   PortFailureLines(com.lastError(), com.lastOpenErrno(), com.lastOpenDevice(),
                                    QStringLiteral("COM%1").arg(com.CommPort)),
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
// DSR as the send last read it; the monitor timer shows it while the send
// owns the port.
std::atomic<bool> g_sendDsr{true};
// A frame is on its way: the serial control belongs to the send's thread.
bool g_sending = false;

// The byte loop's view of the serial control, on the send's own thread.
// Sleeps are on the control's clock (clock_nanosleep for a real port) to
// the moment the line account names: no spinning, and no window event
// between the bytes.
class ControlPort final : public PacedPort {
public:
    explicit ControlPort(SerialControl& com) : m_com(com) {}
    qint64 now() override { return m_com.lineNowNs(); }
    bool isOpen() override { return m_com.PortOpen(); }
    bool dsr() override
    {
        const bool on = m_com.DSRHolding();
        g_sendDsr.store(on, std::memory_order_relaxed);
        return on;
    }
    int outQueue() override { return m_com.OutBufferCount(); }
    bool transmitterEmpty() override { return m_com.TransmitterEmpty(); }
    int write(const char* data, int count) override { return m_com.OutputBytes(data, count); }
    void sleepUntil(qint64 at) override { m_com.sleepUntilNs(at); }

private:
    SerialControl& m_com;
};

qint64 characterNs(const SerialControl& com)
{
    const SerialSettings s = parseSerialSettings(com.Settings);
    return s.valid ? CharacterTimeNs(s.baud, s.dataBits, s.parity != 'n', s.stopBits) : 0;
}

// The send's thread asks the scheduler for short slices: a thread woken on
// a busy machine then takes its CPU at once instead of at the end of the
// running task's slice (its share of the CPU stays the same). It needs no
// privilege; where the kernel does not know it, nothing changes.
void tuneSendThread()
{
#ifdef SYS_sched_setattr
    struct SchedAttr {
        quint32 size, policy;
        quint64 flags;
        qint32 nice;
        quint32 priority;
        quint64 runtime, deadline, period;
    };
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) {
        SchedAttr a{};
        a.size = sizeof a;
        a.policy = SCHED_OTHER;
        a.nice = nice;
        a.runtime = 100'000;
        (void)syscall(SYS_sched_setattr, 0, &a, 0U);
    }
#endif
}

// Runs one try of the frame on a thread of its own, so that a repaint or a
// slow dispatch never idles the line, while this (the window's) thread
// waits as every operation does: in the event-dispatching wait, which lets
// no second handler start. The send thread touches nothing but the port.
quint8 sendTry(SerialControl& com, LineAccount& account, const QByteArray& bytes, int& sent, qint64 timeoutNs,
               bool dtrDsr)
{
    std::atomic<bool> done{false};
    quint8 result = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Until the send reads DSR (never, with XON/XOFF flow) the lamp stays.
    g_sendDsr.store(!Common.SignalDtrOff, std::memory_order_relaxed);
    std::thread worker;
    try {
        worker = std::thread([&] {
            tuneSendThread();
            ControlPort port(com);
            result = SendPacedFrame(port, account, bytes.constData(), int(bytes.size()), sent, timeoutNs, dtrDsr);
            done.store(true, std::memory_order_release);
            if (dispatcher) dispatcher->wakeUp();
        });
    } catch (const std::system_error&) {
        return kLineNotEmpty;  // no thread to be had: the try fails as a port that took nothing
    }
    g_sending = true;
    // The thread's wake-up ends the wait at once; the bound is a fallback.
    while (!done.load(std::memory_order_acquire) && QCoreApplication::instance()) DoEvents(50);
    worker.join();
    g_sending = false;
    return result;
}
}  // namespace

bool COMFrameOnItsWay() { return g_sending; }

bool COMDSRHolding()
{
    return g_sending ? g_sendDsr.load(std::memory_order_relaxed) : Main().MSComm().DSRHolding();
}

QString COMSendErrorText(quint8 code, const QString& portLines, FailedTryRetry retry, bool lostPseudoTerminal)
{
    QString msg = L("データ送信に失敗しました。  Code=", "Failed to data sending.  Code=");
    msg += QStringLiteral(" ") + QString::number(code) + QStringLiteral("\r\n");
    if (code & 1) msg += QStringLiteral("Signal Busy!\r\n");
    if (code & 2) msg += QStringLiteral("Failed to data sending\r\n");
    if (code & 4) msg += QStringLiteral("Time Out\r\n");
    if (!portLines.isEmpty()) {
        msg.chop(2);  // portLines starts with its own line break
        msg += portLines + QStringLiteral("\r\n");
    }
    if (retry == FailedTryRetry::SendRest) return msg + L("データ送信を継続しますか?", "Continue the communication?");
    // Yes no longer continues: the question asks only what it does.
    msg += L("送信中にデバイスが切断されたため、残りのデータは送信しません。プリンターはデータの一部を受け取っている"
             "可能性があります。",
             "The device went away during the send, so the rest of the data is not sent: the printer may hold part "
             "of it.") +
           QStringLiteral("\r\n");
    msg += L("プリンターの電源を切って入れ直してから、操作をやり直してください。「はい」なら、電源の入れ直しがこの回答の"
             "前でも後でも、操作はまずポートを開き直します。",
             "Switch the printer off and on, then run the operation again: with Yes, the operation opens the port "
             "again first, whether the printer is switched off and on before or after this answer.") +
           QStringLiteral("\r\n");
    if (lostPseudoTerminal) {
        msg += L("ただし疑似端末の名前は次に作られる端末に与えられるため、別の端末がその名前を取っていればポートを開きません。",
                 "A pseudo-terminal's name, though, goes to the next terminal made: where another terminal took it, "
                 "the port is not opened.") +
               QStringLiteral("\r\n");
    }
    msg += L("「いいえ」なら、表示 > ポートを閉じる、続いて 表示 > ポートを開く で開き直すまで、ポートは閉じたままです。",
             "With No, the port stays closed until View > Close Interface port, then View > Open Interface port "
             "opens it again.") +
           QStringLiteral("\r\n");
    return msg + L("ポートを開き直しますか?", "Open the port again?");
}

void COMSendHex(const QString& HexData)
{
    SerialControl& com = Main().MSComm();
    QByteArray bytes;
    bytes.reserve(HexData.size() / 2);
    for (qsizetype i = 0; i + 1 < HexData.size(); i += 2) bytes.append(static_cast<char>(hexPairValue(HexData, i)));
    if (bytes.isEmpty()) return;
    LineAccount account(characterNs(com));
    const bool dtrDsr = Common.ComCont == 0;
    const qint64 timeoutNs = qint64(Common.IfTimeOut) * 1'000'000'000;
    // A try that fails on a port still open asks whether to go on; Yes takes
    // the frame up again where it stopped (at the byte that did not go, or
    // at its end).
    int sent = 0;
    for (;;) {
        const quint8 r = sendTry(com, account, bytes, sent, timeoutNs, dtrDsr);
        if (r == 0) return;
        // A device that went away in the send (an adapter pulled, a printer
        // with its own USB serial port switched off) left the port closed:
        // the box names it and the system's reason, and the frame fails.
        // Yes opens the port again and sends nothing more, so that the
        // operation can be run again once the printer was switched off and
        // on; one still gone gives the port box, and the next operation opens
        // the port once the device is back. No leaves it closed, until the
        // View menu opens it.
        const bool open = com.PortOpen();
        const FailedTryRetry retry = RetryAfterFailedTry(open);
        const QString portLines = open ? QString() : PortFailureLines(com.lastError(), 0, com.lastOpenDevice());
        const MsgBoxResult answer = MsgBox(COMSendErrorText(r, portLines, retry, com.lostDevice().pseudoTerminal),
                                           vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Send Error!"));
        if (retry == FailedTryRetry::ReopenOnly) {
            Common.FrameLost = true;
            if (answer != vbYes) {
                com.setPortOpen(false);
                break;
            }
            // Yes opens what the port's path names, but never a terminal
            // that took the name of the one that went away.
            const LostPortFacts f = COMLostPortFacts();
            if (TerminalNameTaken(f)) {
                MsgBox(L("シリアルポートが開けませんでした。", "COM port was not opened.") + TakenTerminalLines(f),
                       vbOKOnly | vbExclamation, QStringLiteral("Port ERROR!"));
            } else {
                COMOpen();
            }
            break;
        }
        if (answer != vbYes) break;
    }
    Common.CommError = true;
}

LostPortFacts COMLostPortFacts()
{
    SerialControl& com = Main().MSComm();
    const SerialControl::LostDevice lost = com.lostDevice();
    LostPortFacts f;
    f.linkOpen = LinkIsOpen();
    f.failedBefore = Common.CommError;
    f.portOpen = com.PortOpen();
    f.lostDevice = lost.device;
    f.lostPort = lost.port;
    f.configuredPort = Common.ComPort;
    f.configuredDevice = com.deviceOfPort(Common.ComPort);
    const SerialControl::PathDevice there = com.deviceAt(f.configuredDevice);
    f.devicePresent = there.terminal;
    f.lostPseudoTerminal = lost.pseudoTerminal;
    f.lostThroughLink = lost.link != SerialControl::LinkNode{};
    f.sameDeviceNumber = there.terminal && there.number == lost.number;
    f.linkRepointed = there.link != lost.link;
    return f;
}

void COMOpenAgainIfBack()
{
    SerialControl& com = Main().MSComm();
    // The monitor may not have looked since the line hung up (a long signal
    // timing, a printer quick to come back): a call on it closes it now,
    // before any byte of the frame is written to a dead line.
    if (com.PortOpen()) (void)com.InBufferCount();
    if (StepForLostPort(COMLostPortFacts()) == LostPortStep::OpenAgain) COMOpen();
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
