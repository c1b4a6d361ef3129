#pragma once
#include <QStringList>

namespace vx {

// The fixed lists of the interface dialog and how a stored setting maps to a
// list position and back.
QStringList LptPortItems();   // " LPT1: (&h378)" ...
QStringList LptDelayItems();  // "   0" ... " 255"
QStringList ComPortItems();   // " COM1:" ... " COM8:"
QStringList ComBaudItems();
QStringList ComParityItems();
QStringList ComBitLenItems();
QStringList ComContItems();
QStringList TimeOutItems();

// Baud rate in hundreds of bit/s <-> position; an unknown rate shows 19,200.
int ComBaudPosition(int comBaud);
int ComBaudFromPosition(int position);
// Time-out in seconds <-> position; an unknown value shows 3 seconds.
int TimeOutPosition(int seconds);
int TimeOutFromPosition(int position);

}  // namespace vx
