#pragma once
#include <QString>

namespace vx {

// The USB link: offered in the interface dialog, without a transport. Its
// send and receive set CommError and tell the user, once per operation, what
// to use instead.
void USBOpen();
void USBClose();
void USBSendHex(const QString& HexData);
void USBReceive();

}  // namespace vx
