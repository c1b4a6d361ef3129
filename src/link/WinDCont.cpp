#include "WinDCont.h"

#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>
#include <QTimer>

namespace vx {

void WinDOpen()
{
    Main().link.FraUSBIF->setTitle(QStringLiteral("Windows Driver"));
    Main().link.FraUSBIF->show();
    Main().TmrIFSignal->stop();
}

void WinDSendHex(const QString&) {}

bool FindDriverPrinters() { return false; }

}  // namespace vx
