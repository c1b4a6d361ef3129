#pragma once
#include <QString>

#include "Dispatch.h"
#include "link/core/PortFailure.h"

namespace vx {

// The serial link through the main window's serial control.
QString SerialSettingsText(int comBaud, int comParity, int comBitLen);
QString SerialConditionText(int comBaud, int comParity, int comBitLen, int comCont);

void COMOpen();
void COMClose();
void COMSendHex(const QString& HexData);
// The retry question for a failed send: the code's bits are 1 DSR stayed
// off, 2 the output queue did not move (or the port went away), 4 time-out;
// portLines (PortFailureLines of a port that went away) come before the question,
// which asks what Yes does: send the rest, or only open the port again.
QString COMSendErrorText(quint8 code, const QString& portLines = QString(),
                         FailedTryRetry retry = FailedTryRetry::SendRest);
// DSR as the monitor shows it: while a frame goes out, as the send last
// read it (the port belongs to the send's thread then).
bool COMDSRHolding();
void COMReceive();
void ChkDSRON_Click();

}  // namespace vx
