#include "LinkControl.h"

#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

namespace vx {

void MnuSetInterface_Click()
{
    const bool wasOpen = LinkIsOpen();
    if (wasOpen) CloseLink();
    Common.CancelFlag = true;
    if (wasOpen) OpenLink();
    SetParallelOnlyCommands();
    Common.ReceiveBuffer.clear();
    ResetInfoDisplay(255);
}

}  // namespace vx
