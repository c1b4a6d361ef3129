#include "USBCont.h"

#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>

namespace vx {
namespace {
// The user hears once per operation that nothing went over USB: an operation
// that goes on after the first refusal (a model check answered Yes, the steps
// of an automatic registration) clears CommError again and must not repeat it.
const char kNotice = 0;

// There is no USB transport: nothing is sent or received, and the caller
// must not take it for done.
void refuseUsb()
{
    Common.CommError = true;
    if (!FirstInOperation(&kNotice)) return;
    MsgBox(L("ＵＳＢインターフェースではデータの送受信ができません。データは送信も受信もされていません。\r\n"
             "ＵＳＢシリアル変換器をシリアルＩ／Ｆで使用するか（VELNORIX.site に COMn=/dev/ttyUSBn と書いて、"
             "そのデバイスを COMn に割り当てます）、ＬＡＮＩ／Ｆを使用してください。",
             "USB interface cannot send or receive data. No data was sent or received.\r\n"
             "Please use a USB serial adapter on the Serial Interface (map its device to COMn with a line "
             "COMn=/dev/ttyUSBn in VELNORIX.site), or the LAN Interface."),
           vbOKOnly | vbExclamation, L("ＵＳＢインターフェース", "USB Interface"));
}
}  // namespace

void USBOpen()
{
    MainWindow& m = Main();
    LinkPanels& p = m.link;
    p.FraUSBIF->setTitle(QStringLiteral("USB Interface"));
    p.FraUSBIF->show();
    m.TmrIFSignal->start();
    m.info.LblModelComment[9]->hide();
    m.info.LblModelID[9]->clear();
    // The driver link writes its printer here; the USB panel shows its own text.
    p.LblUSBCondition->setText(QStringLiteral("FTDI"));
    p.LblSignalUSB->show();
    p.ShpUSBOpen->show();
    p.ShpUSBOpen->setFillColor(Lamp::Red);
    m.info.FraDIPSwitch->show();
    Common.CommError = true;
    Common.UsbLinkDown = true;
    Common.PrevUsbLinkDown = true;
}

void USBClose()
{
    Main().TmrIFSignal->stop();
    Main().link.FraUSBIF->hide();
    Common.CommError = true;
    Common.UsbLinkDown = true;
    Common.PrevUsbLinkDown = true;
}

void USBSendHex(const QString&) { refuseUsb(); }
void USBReceive() { refuseUsb(); }

}  // namespace vx
