#pragma once
#include <QString>
#include <QtGlobal>

namespace vx {

// The IEEE 1284 reverse channel of the parallel link: negotiation, nibble-mode
// reads and termination through LPTIn/LPTOut. The time-outs are counted status
// polls, not clock times, so every loop here ends after its count.

// Extensibility bytes.
constexpr quint8 kNibbleMode = 0x00;
constexpr quint8 kDeviceIdMode = 0x04;

// 0: the printer has data in that mode; 1: negotiated, but no data reported
// in time; otherwise the printer did not answer: (status AND 78h) + 3.
quint8 LPTNegotiate(quint8 Mode);
// The bytes read as hexadecimal text (at most 201 bytes; for the device ID at
// most the low byte of its length field).
QString LPTReadNibbleData(quint8 Mode);
// Back to compatibility mode, control register left at CCh.
void LPTTerminate();
// The printer's IEEE 1284 device ID text, or empty text.
QString LPTGetDeviceID();
// The text of a device ID block given as hexadecimal (length bytes first):
// the bytes from the third on, "?" for any outside 32 to 126; empty text
// unless the block has more than two bytes and starts with 00.
QString DeviceIdText(const QString& hex);

void MnuFileSendDeviceName_Click();

}  // namespace vx
