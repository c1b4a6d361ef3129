#pragma once

namespace vx {

// Installs the desktop presenter of MsgBox (QMessageBox).
void installDesktopMsgBox();

}  // namespace vx
