#pragma once
#include "Dispatch.h"
#include <QByteArray>
#include <QString>

namespace vx {

class SocketControl;
struct LinkPanels;

// The LAN link: a TCP connection to the printer for every frame on the send
// socket LANProt, and the receive socket LANProtRec, which listens for the
// printer while the link is open.
void LANOpen();
void LANClose();
// Makes sure the send socket is connected (at most 7 seconds).
void LANConnect();
void LANSendHex(const QString& HexData);
// Sends the first n bytes of LanSendBuffer.
void LANSendChunk(int n);
// Reads the bytes waiting on the socket into ReceiveBuffer and the list.
void LANReceive(SocketControl& Socket);
// The receive driver of the dispatch: the receive socket.
void LANReceive();
// The bytes (hex text) that arrived on either socket since the last frame
// was sent; they are forgotten once taken.
QString TakeLanReceivedSinceLastFrame();
void LANShowMessage(const QString& Msg);
void LANHideMessage();

// The socket events. Those that wait (the errors' boxes and pauses, the
// close's pause) are an operation of their own, or join the one they came
// in: input is held and a close waits meanwhile, so that no other handler
// starts inside them and has its link flags rewritten when they resume.
void LANProt_Error(int Number, const QString& Description);
void LANProt_Close();
void LANProt_Connect();
void LANProt_SendComplete();
void LANProt_DataArrival();
void LANProtRec_DataArrival();
void LANProtRec_Connect();
void LANProtRec_Close();
void LANProtRec_Error(int Number, const QString& Description);

void connectLANHandlers(LinkPanels& panels);

// What one send connection, or one receive call, takes from the printer at
// most (the bound every link's receive keeps).
constexpr qint64 kLanReceiveBudget = kMaxReceiveBytesPerCall;

}  // namespace vx
