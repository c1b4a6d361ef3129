#pragma once

namespace vx {

// Returning a group of the printer's settings to its shipment values: a
// question, one fixed user-setting session, the printer's restart wait. The
// program's own copy and view of the settings stay as they were.
void RestoreMemSWShipValue();     // CmdMemSW(1)
void RestoreCVShipValue();        // CmdCV(3)
void RestoreSerialIFShipValue();  // CmdCV(4)
void CmdAllPrinterInit_Click();   // CmdAllPrinterInit

// Connects CmdCV(3), CmdCV(4) and CmdAllPrinterInit of the main window to
// their restores; a second call changes nothing.
void connectShipmentRestoreButtons();

}  // namespace vx
