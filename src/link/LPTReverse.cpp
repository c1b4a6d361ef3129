#include "LPTReverse.h"

#include "Dispatch.h"
#include "LPTCont.h"
#include "link/core/HexCodec.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "shell/core/Common.h"

namespace vx {

namespace {
constexpr quint8 kControlIdle = 0xCC;       // compatibility idle (nSelectIn low)
constexpr quint8 kControlRequest = 0xC6;    // nSelectIn high, nAutoFd low: request / host ready
constexpr quint8 kControlRequestStb = 0xC7; // the same with the strobe
constexpr quint8 kControlHostBusy = 0xC4;   // nSelectIn high, nAutoFd high
constexpr quint8 kControlEndAck = 0xCE;     // compatibility with nAutoFd low

qint16 dataPort() { return Common.LptBaseAddress; }
qint16 statusPort() { return static_cast<qint16>(Common.LptBaseAddress + 1); }
qint16 controlPort() { return static_cast<qint16>(Common.LptBaseAddress + 2); }

int stretch() { return int(Common.LptDelay) * 100; }

// Up to n status reads until awaited(status); true when it was seen.
template <class Pred>
bool pollStatus(int n, Pred awaited)
{
    for (int i = n; i > 0; --i) {
        if (awaited(LPTIn(statusPort()))) return true;
    }
    return false;
}

bool ackLow(quint8 s) { return !(s & 0x40); }
bool ackHigh(quint8 s) { return s & 0x40; }

// The four data bits of a nibble on BUSY (inverted), PError, Select, nFault.
int nibbleValue(quint8 s)
{
    int v = 0;
    if (!(s & 0x80)) v += 8;
    if (s & 0x20) v += 4;
    if (s & 0x10) v += 2;
    if (s & 0x08) v += 1;
    return v;
}

QString upperHex(int v) { return QString::number(v, 16).toUpper(); }
}  // namespace

quint8 LPTNegotiate(quint8 Mode)
{
    if (LPTIn(controlPort()) != kControlIdle) {
        LPTOut(controlPort(), kControlIdle);
        Wait(300);
    }
    LPTOut(dataPort(), Mode);
    LPTCountedDelay(100);
    LPTOut(controlPort(), kControlRequest);
    if (!pollStatus(100000, [](quint8 s) { return (s & 0x78) == 0x38; }))
        return static_cast<quint8>((LPTIn(statusPort()) & 0x78) + 3);

    LPTCountedDelay(stretch() + 1000);
    LPTOut(controlPort(), kControlRequestStb);
    LPTCountedDelay(50);
    LPTOut(controlPort(), kControlHostBusy);
    const quint8 wanted = Mode == kDeviceIdMode ? 0x50 : 0x40;
    return pollStatus(100000, [wanted](quint8 s) { return (s & 0x78) == wanted; }) ? 0 : 1;
}

QString LPTReadNibbleData(quint8 Mode)
{
    QString reply;
    int count = 0;
    int limit = 2;
    int end = 0;
    do {
        end = 1;
        int value = 0;

        LPTCountedDelay(stretch() + 100);
        LPTOut(controlPort(), kControlRequest);
        if (!pollStatus(50000, ackLow)) break;
        value = nibbleValue(LPTIn(statusPort()));

        LPTCountedDelay(stretch());
        LPTOut(controlPort(), kControlHostBusy);
        if (!pollStatus(50000, ackHigh)) break;

        LPTOut(controlPort(), kControlRequest);
        if (!pollStatus(50000, ackLow)) break;
        value += 16 * nibbleValue(LPTIn(statusPort()));

        LPTCountedDelay(stretch());
        LPTOut(controlPort(), kControlHostBusy);
        end = pollStatus(50000, [](quint8 s) { return (s & 0x48) == 0x40; }) ? 0 : 2;

        if (end != 1) reply += byteToHex(static_cast<quint8>(value));
        ++count;
        if (Mode == kDeviceIdMode) {
            if (count == 2) limit = value;
            if (count >= limit) end = 1;
        }
        if (count > 200) end = 1;
    } while (end == 0);
    return reply;
}

void LPTTerminate()
{
    Wait(100);
    LPTOut(controlPort(), kControlIdle);
    Wait(100);
    if ((LPTIn(statusPort()) & 0x88) == 0x08) {
        if (pollStatus(stretch() + 10000, ackLow)) LPTOut(controlPort(), kControlEndAck);
        pollStatus(100000, ackHigh);
    }
    Wait(100);
    LPTOut(controlPort(), kControlIdle);
    Wait(100);
}

void LPTReceive()
{
    Wait(500);
    QString data;
    const quint8 r = LPTNegotiate(kNibbleMode);
    if (r == 0) {
        data = LPTReadNibbleData(kNibbleMode);
    } else if (Common.SpecialMode) {
        const QString suffix = QStringLiteral("   n= ") + QString::number(Common.RequestCode);
        if (r == 1) {
            if (Common.RequestCode != 0 && Common.RequestCode != 255)
                MsgBox(L("受信データはありません。", "No receive Data") + suffix, vbOKOnly | vbInformation,
                       QStringLiteral("Receive Data"));
        } else {
            MsgBox(L("ネゴシエーションに失敗しました。  Code=", "Failed to Negitiation.  Code=") + upperHex(r) + suffix,
                   vbOKOnly | vbExclamation, QStringLiteral("Negotiation"));
            Common.CommError = true;
        }
    }
    LPTTerminate();
    if (!data.isEmpty()) {
        AddReceiveLog(QLatin1Char('P'), data);
        Common.ReceiveBuffer += data;
    }
}

QString DeviceIdText(const QString& hex)
{
    QString text;
    if (hex.size() <= 5 || !hex.startsWith(QLatin1String("00"))) return text;
    for (qsizetype p = 4; p + 1 < hex.size(); p += 2) {
        const int c = hexPairValue(hex, p);
        text += (c >= 32 && c <= 126) ? QChar(c) : QLatin1Char('?');
    }
    return text;
}

QString LPTGetDeviceID()
{
    Wait(500);
    QString hex;
    const quint8 r = LPTNegotiate(kDeviceIdMode);
    if (r == 0) {
        hex = LPTReadNibbleData(kDeviceIdMode);
    } else if (Common.SpecialMode) {
        if (r == 1)
            MsgBox(L("デバイス名の取得に失敗しました。", "Failed to receive Device name."), vbOKOnly | vbInformation,
                   QStringLiteral("Receive Data"));
        else
            MsgBox(L("ネゴシエーションに失敗しました。  Code=", "Failed to Negitiation.  Code=") + upperHex(r),
                   vbOKOnly | vbExclamation, QStringLiteral("Negotiation"));
    }
    LPTTerminate();
    return DeviceIdText(hex);
}

void MnuFileSendDeviceName_Click()
{
    const Operation op;
    Common.CommError = false;
    const QString id = LPTGetDeviceID();
    MsgBox(L("デバイス名 ＝ ", "Device Name = ") + id, vbOKOnly | vbInformation, QStringLiteral("Device Name"));
}

}  // namespace vx
