#include "USBCont.h"

#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>

namespace vx {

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

// The USB link has no transport: sends and receives do nothing.
void USBSendHex(const QString&) {}
void USBReceive() {}

}  // namespace vx
