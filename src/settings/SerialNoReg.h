#pragma once

namespace vx {

struct OtherTab;

// The serial-number field of the Other tab: the register button follows the
// field's length on every change, also when the program fills it.
void TxtSerialNo_Change();
// Writes the field's number into the printer (GS ( E fn F0h in a
// user-setting session) after a question; the printer restarts afterwards.
void CmdSerialNoReg_Click();

void connectSerialNoHandlers(OtherTab& tab);

}  // namespace vx
