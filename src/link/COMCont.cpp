#include "COMCont.h"

#include "Dispatch.h"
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

#include <cerrno>
#include <ctime>
#include <functional>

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
                   PortFailureLines(com.lastError(), com.lastOpenErrno(), com.lastOpenDevice()),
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
// Window events go at least this often while a frame goes out; more often
// costs a wake-up of its own at high speeds.
constexpr qint64 kEventGapNs = 8'000'000;

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The byte loop's view of the serial control. Sleeps are clock_nanosleep to
// the moment the line account names (no spinning); window events are
// dispatched every few milliseconds in between, so a long frame neither
// freezes the window nor waits for the event loop between bytes.
class ControlPort final : public PacedPort {
public:
    explicit ControlPort(SerialControl& com) : m_com(com) {}
    qint64 now() override { return monotonicNs(); }
    bool isOpen() override { return m_com.PortOpen(); }
    bool dsr() override { return m_com.DSRHolding(); }
    int outQueue() override { return m_com.OutBufferCount(); }
    bool transmitterEmpty() override { return m_com.TransmitterEmpty(); }
    bool write(quint8 byte) override { return m_com.Output(byte); }
    void sleepUntil(qint64 at) override
    {
        if (monotonicNs() - s_lastEvents >= kEventGapNs) dispatch();
        at = qMin(at, s_lastEvents + kEventGapNs);
        if (at <= monotonicNs()) return;
        const timespec ts{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

private:
    static void dispatch()
    {
        DoEvents();
        s_lastEvents = monotonicNs();
    }
    SerialControl& m_com;
    static inline qint64 s_lastEvents = 0;
};

qint64 characterNs(const SerialControl& com)
{
    const SerialSettings s = parseSerialSettings(com.Settings);
    return s.valid ? CharacterTimeNs(s.baud, s.dataBits, s.parity != 'n', s.stopBits) : 0;
}

qint64 byteDeadline(PacedPort& port) { return port.now() + qint64(Common.IfTimeOut) * 1'000'000'000; }
}  // namespace

quint8 COMSendByte(quint8 Value)
{
    SerialControl& com = Main().MSComm();
    ControlPort port(com);
    LineAccount account(characterNs(com));
    return SendPacedByte(port, account, Value, byteDeadline(port), Common.ComCont == 0);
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
    ControlPort port(com);
    LineAccount account(characterNs(com));
    const bool dtrDsr = Common.ComCont == 0;
    // A step that fails asks whether to go on; Yes tries the same step again.
    quint8 r = 0;
    auto tryUntilDone = [&r](const std::function<quint8()>& step) {
        for (;;) {
            r = step();
            if (r == 0) return true;
            const MsgBoxResult answer =
                MsgBox(COMSendErrorText(r), vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Send Error!"));
            if (answer != vbYes) return false;
        }
    };
    bool sentAll = true;
    for (qsizetype i = 0; i + 1 < HexData.size() && sentAll; i += 2) {
        const auto value = static_cast<quint8>(hexPairValue(HexData, i));
        sentAll = tryUntilDone([&] { return SendPacedByte(port, account, value, byteDeadline(port), dtrDsr); });
    }
    // The frame has gone only when the line has sent its last byte: a queue
    // that stops short of empty fails like any byte.
    if (sentAll && HexData.size() >= 2)
        tryUntilDone([&] { return FinishPacedFrame(port, account, byteDeadline(port)); });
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
