#pragma once
#include <QString>

namespace vx {

// The USB link: offered in the interface dialog, without a transport.
void USBOpen();
void USBClose();
void USBSendHex(const QString& HexData);
void USBReceive();

}  // namespace vx
