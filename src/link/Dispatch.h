#pragma once
#include <QChar>
#include <QString>

namespace vx {

// Every frame to the printer and every reply from it passes through these two.
void SendHex(const QString& HexData);
void ReceiveData();

// Adds the received-data list items of one receive call.
void AddReceiveLog(QChar linkLetter, const QString& receivedHex);

}  // namespace vx
