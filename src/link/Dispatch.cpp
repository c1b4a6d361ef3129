#include "Dispatch.h"

#include "COMCont.h"
#include "LANCont.h"
#include "LPTCont.h"
#include "LinkControl.h"
#include "USBCont.h"
#include "WinDCont.h"
#include "link/core/HexCodec.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SerialControl.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QListWidget>
#include <memory>

namespace vx {
namespace {
const char g_frameBegun = 0;

void refuseClosedLink()
{
    Common.CommError = true;
    MsgBox(L("ポートが開いていません。", "Port is not opening."), vbOKOnly | vbExclamation, QStringLiteral("Port Open"));
}
}  // namespace

void SendHex(const QString& HexData)
{
    Common.FrameRefused = false;
    if (!LinkIsOpen()) {
        refuseClosedLink();
        Common.FrameRefused = true;
    }
    if (Common.Interface == IfSerial) COMOpenAgainIfBack();
    if (Common.Interface == IfSerial && !Main().MSComm().PortOpen()) {
        Common.CommError = true;
        Common.FrameRefused = true;
        // The documented text, then how the port opens again.
        MsgBox(L("シリアルポートが開いていません。", "Serial port is not opening.") + ClosedPortLines(COMLostPortFacts()),
               vbOKOnly | vbExclamation, QStringLiteral("Serial Port"));
    }
    if (Common.CommError) return;
    // From here on the operation sends: what an end signal held now waits for.
    FirstInOperation(&g_frameBegun);
    switch (Common.Interface) {
    case IfSerial: COMSendHex(HexData); break;
    case IfParallel: LPTSendHex(HexData); break;
    case IfUSB: USBSendHex(HexData); break;
    case IfWinDriver: WinDSendHex(QStringLiteral("0D0A") + HexData); break;
    case IfLAN: LANSendHex(HexData); break;
    default: break;
    }
}

namespace {
int g_receiving = 0;
struct Receiving {
    Receiving() { ++g_receiving; }
    ~Receiving() { --g_receiving; }
};
}  // namespace

bool ReceiveUnderWay() { return g_receiving > 0; }

bool FrameBegunInOperation() { return SeenInOperation(&g_frameBegun); }

void ReceiveData()
{
    const Receiving receiving;
    if (!LinkIsOpen()) refuseClosedLink();
    if (Common.Interface == IfWinDriver && !Common.CommError) {
        Common.CommError = true;
        MsgBox(L("Ｗｉｎｄｏｗｓドライバではデータ受信をサポートしていません。",
                 "Windows driver is not supported to receive data."),
               vbOKOnly | vbExclamation, QStringLiteral("Port Open"));
    }
    if (Common.CommError) return;
    switch (Common.Interface) {
    case IfSerial: COMReceive(); break;
    case IfParallel:
        Wait(200);
        LPTReceive();
        break;
    case IfUSB: USBReceive(); break;
    case IfLAN: LANReceive(); break;
    default: break;
    }
}

void AddReceiveLog(QChar linkLetter, const QString& receivedHex)
{
    if (!HasMain()) return;
    QListWidget* list = Main().other.LstRecData;
    const QStringList added = ReceiveLogLines(linkLetter, Common.RequestCode, receivedHex);
    list->addItems(added);
    // Only the last items stay, so a printer that answers without end cannot
    // fill the memory; the newest receive always stays whole.
    qsizetype chars = 0;
    for (int i = 0; i < list->count(); ++i) chars += list->item(i)->text().size();
    while (list->count() > added.size() && (list->count() > kReceiveLogMaxItems || chars > kReceiveLogMaxChars)) {
        do {
            std::unique_ptr<QListWidgetItem> gone(list->takeItem(0));
            chars -= gone->text().size();
        } while (list->count() > added.size() && IsReceiveLogContinuation(list->item(0)->text()));
    }
}

}  // namespace vx
