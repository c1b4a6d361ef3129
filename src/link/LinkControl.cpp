#include "LinkControl.h"

#include "COMCont.h"
#include "LANCont.h"
#include "LPTCont.h"
#include "USBCont.h"
#include "WinDCont.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SerialControl.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QTimer>

namespace vx {

bool LinkIsOpen() { return HasMain() && Main().MnuViewCloseSignal->isVisible() && !Main().MnuViewOpenSignal->isVisible(); }

void OpenLink()
{
    switch (Common.Interface) {
    case IfSerial: COMOpen(); break;
    case IfParallel: LPTOpen(); break;
    case IfUSB: USBOpen(); break;
    case IfWinDriver: WinDOpen(); break;
    case IfLAN: LANOpen(); break;
    default: break;
    }
}

void CloseLink()
{
    switch (Common.Interface) {
    case IfSerial: COMClose(); break;
    case IfParallel: LPTClose(); break;
    case IfUSB:
    case IfWinDriver: USBClose(); break;  // the two share one panel
    case IfLAN: LANClose(); break;
    default: break;
    }
}

void SetParallelOnlyCommands()
{
    const bool parallel = Common.Interface == IfParallel;
    Main().MnuFileSendReset->setEnabled(parallel);
    Main().MnuFileSendDeviceName->setEnabled(parallel);
}

void ShowWindowsDriverNotice()
{
    MsgBox(L("Ｗｉｎｄｏｗｓドライバを使用します。出力プリンター等に注意してください。",
             "Port is set to Windows driver. Please take care to use and the output operation."),
           vbOKOnly | vbInformation, QStringLiteral("Windows Driver use"));
}

void MnuViewCloseSignal_Click()
{
    const Operation op;
    Main().setHourglass(true);
    CloseLink();
    Main().MnuViewOpenSignal->setVisible(true);
    Main().MnuViewCloseSignal->setVisible(false);
    Main().setHourglass(false);
}

void MnuViewOpenSignal_Click()
{
    const Operation op;
    Main().setHourglass(true);
    OpenLink();
    SetParallelOnlyCommands();
    Common.ReceiveBuffer.clear();
    Main().MnuViewCloseSignal->setVisible(true);
    Main().MnuViewOpenSignal->setVisible(false);
    Main().setHourglass(false);
}

int SignalTimingIndex(int signalTimer)
{
    switch (signalTimer) {
    case 500: return 1;
    case 1000: return 2;
    case 1500: return 3;
    case 2000: return 4;
    case 3000: return 5;
    default: return 0;
    }
}

void MnuSetSignalTiming_Click(int Index)
{
    static const qint16 kIntervals[6] = {200, 500, 1000, 1500, 2000, 3000};
    if (Index < 0 || Index > 5) return;
    for (QAction* a : Main().MnuSetSignalTiming) a->setChecked(false);
    Main().MnuSetSignalTiming[Index]->setChecked(true);
    Common.SignalTimer = kIntervals[Index];
    Main().TmrIFSignal->setInterval(Common.SignalTimer);
}

namespace {
// Repaints a lamp only when its line changed since it was last painted.
void paintIfChanged(bool state, bool& painted, Lamp* lamp)
{
    if (state == painted) return;
    painted = state;
    lamp->setFillColor(state ? Lamp::Red : Lamp::Green);
}
}  // namespace

void TmrIFSignal_Timer()
{
    if (!HasMain()) return;
    LinkPanels& p = Main().link;
    switch (Common.Interface) {
    case IfSerial:
        Common.SignalDtrOff = !COMDSRHolding();
        paintIfChanged(Common.SignalDtrOff, Common.PrevSignalDtrOff, p.ShpSignalDTR);
        break;
    case IfParallel:
        LPTReadSignals();
        paintIfChanged(Common.SignalBusy, Common.PrevSignalBusy, p.ShpSignalBusy);
        paintIfChanged(Common.SignalPaperEnd, Common.PrevSignalPaperEnd, p.ShpSignalPE);
        paintIfChanged(Common.SignalFault, Common.PrevSignalFault, p.ShpSignalFault);
        paintIfChanged(Common.SignalNotSelected, Common.PrevSignalNotSelected, p.ShpSignalSelect);
        break;
    default: break;
    }
    DoEvents();
}

}  // namespace vx
