#include "LPTCont.h"

#include "LPTReverse.h"
#include "link/core/HexCodec.h"
#include "link/core/PortFailure.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/PortIo.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <chrono>

namespace vx {

namespace {
constexpr quint8 kControlIdle = 0xCC;    // strobe off, auto-feed off, nInit high, selected, forward
constexpr quint8 kControlStrobe = 0xCD;  // the same with the strobe asserted
constexpr int kStrobeDelay = 100;
constexpr qint64 kPassNs = 10;
// Handshakes usually end within microseconds: poll flat out that long, then
// let the event loop sleep between polls so a printer that stays busy costs
// next to nothing until the time-out.
constexpr qint64 kSpinNs = 2'000'000;

qint16 statusPort() { return static_cast<qint16>(Common.LptBaseAddress + 1); }
qint16 controlPort() { return static_cast<qint16>(Common.LptBaseAddress + 2); }

// Waits while cond() holds and the deadline has not passed, dispatching
// window events; true when cond() cleared.
template <class Cond>
bool waitWhile(Cond cond, const Deadline& deadline)
{
    QElapsedTimer spin;
    spin.start();
    while (cond()) {
        if (deadline.passed()) return false;
        DoEvents(spin.nsecsElapsed() < kSpinNs ? 0 : 1);
    }
    return true;
}
}  // namespace

bool LptPortEntry(int lptPort, QString* caption, qint16* baseAddress)
{
    static const char* const kCaptions[3] = {" LPT1:  (&h378)", " LPT2:  (&h278)", " LPT3:  (&h3BC)"};
    if (lptPort < 1 || lptPort > 3) return false;
    if (caption) *caption = QString::fromLatin1(kCaptions[lptPort - 1]);
    if (baseAddress) *baseAddress = static_cast<qint16>(kLptBaseAddresses[lptPort - 1]);
    return true;
}

void LPTCountedDelay(int n)
{
    if (n <= 0) return;
    // A plain count would be optimised away or last next to nothing; the
    // counted passes get a fixed length on the monotonic clock instead.
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::nanoseconds(qint64(n) * kPassNs);
    while (clock::now() < end) {
    }
}

void LPTOut(qint16 Port, qint16 Value)
{
    PortIo().SetPortVal(static_cast<quint16>(Port), static_cast<quint8>(Value & 0xFF));
}

quint8 LPTIn(qint16 Port)
{
    quint8 v = 0;
    if (!PortIo().GetPortVal(static_cast<quint16>(Port), &v)) return 0;
    return v;
}

bool LPTIsBusy() { return !(LPTIn(statusPort()) & 0x80); }
bool LPTIsAck() { return !(LPTIn(statusPort()) & 0x40); }

void LPTReadSignals()
{
    const quint8 s = LPTIn(statusPort());
    Common.SignalBusy = !(s & 0x80);
    Common.SignalPaperEnd = s & 0x20;
    Common.SignalNotSelected = !(s & 0x10);
    Common.SignalFault = !(s & 0x08);
}

void LPTOpen()
{
    MainWindow& m = Main();
    // Another driver may hold the port: taking it over may last as long as a
    // byte may. A port that cannot be used shows up as busy, fault and not selected.
    PortIo().setClaimTimeout(Common.IfTimeOut * 1000);
    PortIo().init();
    QString caption;
    qint16 base = 0;
    if (LptPortEntry(Common.LptPort, &caption, &base)) {
        m.link.LblParallelPort->setText(caption);
        Common.LptBaseAddress = base;
    }
    m.link.FraParallelIF->show();

    Common.SignalBusy = Common.SignalPaperEnd = Common.SignalFault = Common.SignalNotSelected = true;
    Common.PrevSignalBusy = Common.PrevSignalPaperEnd = Common.PrevSignalFault = Common.PrevSignalNotSelected = true;
    for (Lamp* l : {m.link.ShpSignalBusy, m.link.ShpSignalPE, m.link.ShpSignalFault, m.link.ShpSignalSelect})
        l->setFillColor(Lamp::Red);

    m.info.FraDIPSwitch->hide();
    m.TmrIFSignal->start();
    if (Common.SpecialMode) {
        // The device-identity row belongs to this link; a serial link may have hidden it.
        m.info.LblModelComment[9]->show();
        m.info.LblModelID[9]->show();
    }
    m.info.LblModelID[9]->clear();
    Common.CommError = false;
}

void LPTClose()
{
    Main().TmrIFSignal->stop();
    PortIo().shutdown();
    Main().link.FraParallelIF->hide();
    Common.CommError = true;
}

void LPTSendByte(quint8 Value)
{
    const qint16 control = controlPort();
    LPTOut(control, kControlIdle);
    LPTOut(Common.LptBaseAddress, Value);
    LPTOut(control, kControlStrobe);
    LPTCountedDelay(kStrobeDelay);
    LPTOut(control, kControlIdle);

    const Deadline deadline(qint64(Common.IfTimeOut) * 1000);
    const bool done = waitWhile([] { return LPTIsBusy(); }, deadline) && waitWhile([] { return LPTIsAck(); }, deadline);
    if (!done) Common.CommError = true;
}

QString LPTSignalErrorText(bool busy, bool paperEnd, bool fault, bool notSelected, bool ack, bool sendTimedOut,
                           const QString& portLines)
{
    QString msg;
    if (busy) msg += QStringLiteral("Busy ");
    if (paperEnd) msg += QStringLiteral("PE ");
    if (fault) msg += QStringLiteral("Fault ");
    if (notSelected) msg += QStringLiteral("Select ");
    if (ack) msg += QStringLiteral("Ack ");
    if (sendTimedOut) msg += QStringLiteral("(Send) ");
    msg += QStringLiteral("Signal Error!!") + portLines + QStringLiteral("\r\n");
    msg += L("データ送信を継続しますか？", "Continue the communication?");
    return msg;
}

void LPTSendHex(const QString& HexData)
{
    if (HexData.isEmpty()) return;
    const qsizetype n = HexData.size() / 2;
    Common.CommError = false;
    Common.CancelFlag = false;
    for (qsizetype i = 0; i < n; ++i) {
        DoEvents();
        const Deadline deadline(qint64(Common.IfTimeOut) * 1000);
        waitWhile([] { return LPTIsBusy(); }, deadline);

        for (;;) {
            LPTReadSignals();
            const bool ack = LPTIsAck();
            const bool clear = !ack && !Common.SignalBusy && !Common.SignalPaperEnd && !Common.SignalFault &&
                               !Common.SignalNotSelected && !Common.CommError;
            if (clear || Common.CancelFlag) break;
            // A port that could not be opened reads as all lines in trouble: say why.
            int error = 0;
            QString device;
            const int port = lptPortForAddress(quint16(Common.LptBaseAddress));
            const QString why = PortIo().openFailure(port, &error, &device);
            const QString text =
                LPTSignalErrorText(Common.SignalBusy, Common.SignalPaperEnd, Common.SignalFault,
                                   Common.SignalNotSelected, LPTIsAck(), Common.CommError,
                                   PortFailureLines(why, error, device, QStringLiteral("LPT%1").arg(port)));
            Common.CommError = false;
            DoEvents();
            if (MsgBox(text, vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Signal ERROR!")) == vbYes)
                continue;  // the lines are checked again for the same byte
            Common.CommError = true;
            Common.CancelFlag = true;
        }
        if (Common.CancelFlag) break;
        LPTSendByte(static_cast<quint8>(hexPairValue(HexData, 2 * i)));
    }
}

void LPTResetPulse(qint16 Ms)
{
    const qint16 control = controlPort();
    const quint8 c = LPTIn(control);
    LPTOut(control, c & 0xDB);  // nInit low, data lines forward
    Wait(Ms);
    LPTOut(control, c | 0x04);
    Wait(1000);
}

void MnuFileSendReset_Click()
{
    const Operation op;
    Common.CommError = false;
    LPTResetPulse(200);
}

void connectLPTHandlers()
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    QObject::connect(m.MnuFileSendReset, &QAction::triggered, &m, [] { MnuFileSendReset_Click(); });
    QObject::connect(m.MnuFileSendDeviceName, &QAction::triggered, &m, [] { MnuFileSendDeviceName_Click(); });
}

}  // namespace vx
