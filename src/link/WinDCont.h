#pragma once
#include <QString>

namespace vx {

// The system print-queue link: each frame is one raw job.
void WinDOpen();
void WinDSendHex(const QString& HexData);
// Finds the installed printers; the first becomes the output printer.
// False when there are none or the print system does not answer.
bool FindDriverPrinters();

}  // namespace vx
