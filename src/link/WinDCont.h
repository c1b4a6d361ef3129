#pragma once
#include "platform/PrintQueue.h"

#include <QList>
#include <QString>

namespace vx {

// The print-queue link: each frame is one raw job on the output printer.
void WinDOpen();
void WinDSendHex(const QString& HexData);

// Finds the installed printers; the first becomes the output printer.
// False when there are none or the print system does not answer.
bool FindDriverPrinters();
// The installed printers now (empty when none or no answer).
QList<InstalledPrinter> InstalledPrinters();

// The printer the program prints to; DriverPrinter holds its device name.
const InstalledPrinter& OutputPrinter();
void SetOutputPrinter(const InstalledPrinter& printer);

// The bytes a driver job carries for a frame: one per digit pair.
QByteArray WinDJobBytes(const QString& HexData);

}  // namespace vx
