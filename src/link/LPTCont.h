#pragma once
#include <QString>
#include <QtGlobal>

namespace vx {

// The parallel link (IEEE 1284 compatibility mode out, nibble mode back).
// Registers at LptBaseAddress: data + 0, status + 1, control + 2.
void LPTOpen();
void LPTClose();
void LPTSendHex(const QString& HexData);
void LPTReceive();  // the reverse channel: LPTReverse.cpp
// Reads the status register into the four line-state words.
void LPTReadSignals();

// One-byte register access; a failed read gives 0.
void LPTOut(qint16 Port, qint16 Value);
quint8 LPTIn(qint16 Port);
// Status bit 7 low (BUSY line high) and bit 6 low (nAck active).
bool LPTIsBusy();
bool LPTIsAck();
// One byte with strobe and the BUSY/ACK handshake; a time-out sets CommError.
void LPTSendByte(quint8 Value);
// nInit held low for Ms milliseconds, then a settling second.
void LPTResetPulse(qint16 Ms);

// The port-table caption of LblParallelPort and the base address of an LPT
// number; false for a number outside 1 to 3.
bool LptPortEntry(int lptPort, QString* caption, qint16* baseAddress);

// The "Signal ERROR!" box text for the line states found before a byte.
// portLines: PortFailureLines of a port that could not be opened, put after
// the line words.
QString LPTSignalErrorText(bool busy, bool paperEnd, bool fault, bool notSelected, bool ack, bool sendTimedOut,
                           const QString& portLines = QString());

// A busy loop of n passes, with no other work (each pass lasts about 10 ns).
void LPTCountedDelay(int n);

void MnuFileSendReset_Click();
// Connects the parallel-only File menu items (once per main window).
void connectLPTHandlers();

}  // namespace vx
