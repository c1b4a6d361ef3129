#include "COMCont.h"

#include "Dispatch.h"
#include "link/core/HexCodec.h"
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
        MsgBox(L("シリアルポートが開けませんでした。", "COM port was not opened."), vbOKOnly | vbExclamation,
               QStringLiteral("Port ERROR!"));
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

quint8 COMSendByte(quint8 Value)
{
    SerialControl& com = Main().MSComm();
    quint8 result = 0;
    const Deadline deadline(qint64(Common.IfTimeOut) * 1000);
    const bool dtrDsr = Common.ComCont == 0;
    // Polls wake every few milliseconds: the line states give no event.
    constexpr int kPollMs = 5;

    if (dtrDsr) {
        while (!com.DSRHolding() && !deadline.passed()) DoEvents(kPollMs);
    }
    bool written = com.Output(Value);
    // A full output queue takes the byte later; a vanished port never does.
    while (!written && com.PortOpen() && !deadline.passed()) {
        DoEvents(kPollMs);
        written = com.Output(Value);
    }
    while (com.OutBufferCount() > 0 && !deadline.passed()) DoEvents(kPollMs);
    if (dtrDsr) {
        while (!com.DSRHolding() && !deadline.passed()) DoEvents(kPollMs);
        if (!com.DSRHolding()) result += 1;
    }
    // A byte that never left counts as output that did not empty.
    if (com.OutBufferCount() != 0 || !written) result += 2;
    if (deadline.passed()) result += 4;
    return result;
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
    quint8 r = 0;
    for (qsizetype i = 0; i + 1 < HexData.size(); i += 2) {
        const auto value = static_cast<quint8>(hexPairValue(HexData, i));
        for (;;) {
            r = COMSendByte(value);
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
