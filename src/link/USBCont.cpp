#include "USBCont.h"

#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>
#include <QTimer>

namespace vx {

void USBOpen()
{
    Main().link.FraUSBIF->setTitle(QStringLiteral("USB Interface"));
    Main().link.FraUSBIF->show();
    Main().TmrIFSignal->start();
}

void USBClose()
{
    Main().TmrIFSignal->stop();
    Main().link.FraUSBIF->hide();
    Common.CommError = true;
    Common.UsbLinkDown = true;
    Common.PrevUsbLinkDown = true;
}

void USBSendHex(const QString&) {}
void USBReceive() {}

}  // namespace vx
