#pragma once

namespace vx {

// Reads the user values, the printer's serial-interface values and, in
// management mode, the management values into the record and shows the
// whole record; every value that did not arrive in a usable form is listed
// in a box per group.
void ReceiveCustomizedValues();

// Writes the groups the check boxes choose (user values, serial interface,
// management values in management mode) in one user-setting session; the
// record takes the boxes of the groups sent. With Common.Interactive false
// (the automatic registration) it asks nothing, leaves RequestCode, the
// model check and the progress dialog to its caller, and leaves CommError
// for the caller to test.
void RegistCustomizedValues();

// What the customized-value tab's Receive (CmdCV(1)) and Register (CmdCV(2))
// buttons run.
void CmdCVReceive();
void CmdCVRegister();

}  // namespace vx
