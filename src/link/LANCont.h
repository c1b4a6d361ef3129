#pragma once
#include <QString>

namespace vx {

// The LAN link: a TCP connection to the printer per send, and a receive socket.
void LANOpen();
void LANClose();
void LANSendHex(const QString& HexData);
void LANReceive();

}  // namespace vx
