#pragma once

namespace vx {

// What the customized-value tab's Receive (CmdCV(1)) and Register (CmdCV(2))
// buttons run: reading the values from the printer into the record and the
// view, and writing the chosen groups to it.
void CmdCVReceive();
void CmdCVRegister();

}  // namespace vx
