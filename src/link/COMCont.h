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
// Before a send: a port that its device took away (an adapter pulled and put
// back, a printer with its own USB serial port switched off and on, while
// idle or in a send) is opened again when its device is back at the
// configured port's path, with the port box when it cannot be. A line that
// hung up since the monitor's last look is found here first.
void COMOpenAgainIfBack();
// What the serial control and the settings show now of a port that its
// device took away.
LostPortFacts COMLostPortFacts();
// The retry question for a failed send: the code's bits are 1 DSR stayed
// off, 2 the output queue did not move (or the port went away), 4 time-out;
// portLines (PortFailureLines of a port that went away) come before the question,
// which asks what Yes does: send the rest, or only open the port again (and
// then what No does: the port stays closed until the View menu opens it; a
// lost pseudo-terminal's name may be another's by then).
QString COMSendErrorText(quint8 code, const QString& portLines = QString(),
                         FailedTryRetry retry = FailedTryRetry::SendRest, bool lostPseudoTerminal = false);
// DSR as the monitor shows it: while a frame goes out, as the send last
// read it (the port belongs to the send's thread then).
bool COMDSRHolding();
// A frame is on its way: the serial control belongs to the send's thread.
bool COMFrameOnItsWay();
void COMReceive();
void ChkDSRON_Click();

}  // namespace vx
