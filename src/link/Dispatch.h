#pragma once
#include <QChar>
#include <QString>

namespace vx {

// What one receive call of any link takes from the printer at most: a
// printer that answers without end cannot make a receive run unbounded or
// fill the program's memory; the rest stays for the next call.
constexpr int kMaxReceiveBytesPerCall = 64 * 1024;

// Every frame to the printer and every reply from it passes through these two.
void SendHex(const QString& HexData);
void ReceiveData();

// Whether a ReceiveData call is under way: the program waits for a reply.
bool ReceiveUnderWay();
// Whether the open operation has begun to send a frame over the link.
bool FrameBegunInOperation();

// Adds the received-data list items of one receive call.
void AddReceiveLog(QChar linkLetter, const QString& receivedHex);

}  // namespace vx
