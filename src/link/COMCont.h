#pragma once
#include <QString>

#include "Dispatch.h"

namespace vx {

// The serial link through the main window's serial control.
QString SerialSettingsText(int comBaud, int comParity, int comBitLen);
QString SerialConditionText(int comBaud, int comParity, int comBitLen, int comCont);

void COMOpen();
void COMClose();
void COMSendHex(const QString& HexData);
// Error set: 1 DSR stayed off, 2 the output queue did not move, 4 time-out;
// 0 success. The byte is written only on success, never while DSR is off.
quint8 COMSendByte(quint8 Value);
// The retry question for a failed byte.
QString COMSendErrorText(quint8 code);
void COMReceive();
void ChkDSRON_Click();

}  // namespace vx
