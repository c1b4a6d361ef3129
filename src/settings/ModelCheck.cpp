#include "ModelCheck.h"

#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/core/ModelIdTable.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>

namespace vx {

namespace {
int g_checking = 0;
}

bool ModelCheckUnderWay() { return g_checking > 0; }

void CheckModel()
{
    struct Checking {
        Checking() { ++g_checking; }
        ~Checking() { --g_checking; }
    } const checking;
    Common.CancelFlag = true;
    DoEvents();

    // Whatever the link still holds is taken in (and logged), then dropped.
    Common.CommError = false;
    Common.RequestCode = 0;
    ReceiveData();
    Common.ReceiveBuffer.clear();

    Common.FrameLost = false;
    SendHex(QStringLiteral("1D4901"));
    // A query that the closed link or serial port kept back was never
    // asked: no model can be told, and the operation would only go on into
    // the closed port. It ends here, as after a query lost with its device.
    const bool asked = !Common.FrameRefused;
    if (asked) {
        Wait(100);
        Common.RequestCode = 0;
        ReceiveData();
    }
    Common.RequestCode = 1;
    // A link's send may clear the flag for its own use (the parallel link does,
    // for its retry dialog): only the printer's id or the user's Yes clears it.
    Common.CancelFlag = true;

    // The pointer must not stay an hourglass while the question waits.
    if (HasMain()) Main().setHourglass(false);

    // The query went with its device: "Send Error!" said the operation
    // fails, so it ends here, as every operation does after that box.
    if (!asked || Common.FrameLost) return;
    if (ModelIdAccepted(Common.ReceiveBuffer)) {
        Common.CancelFlag = false;
        return;
    }
    const MsgBoxResult answer = MsgBox(ModelCheckPrompt(Common.ReceiveBuffer, Common.Language),
                                       vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Register"));
    if (answer == vbYes) Common.CancelFlag = false;
}

bool ModelCheckOn() { return HasMain() && Main().MnuSetModelCheck->isChecked(); }

bool PassModelCheck()
{
    Common.CancelFlag = false;
    if (ModelCheckOn()) CheckModel();
    return !Common.CancelFlag;
}

}  // namespace vx
