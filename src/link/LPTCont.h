#pragma once
#include <QString>

namespace vx {

// The parallel link (IEEE 1284 compatibility mode out, nibble mode back).
void LPTOpen();
void LPTClose();
void LPTSendHex(const QString& HexData);
void LPTReceive();
// Reads the status register into the four line-state words.
void LPTReadSignals();

}  // namespace vx
