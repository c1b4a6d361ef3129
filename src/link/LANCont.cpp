#include "LANCont.h"

#include "Dispatch.h"
#include "LinkPanels.h"
#include "link/core/HexCodec.h"
#include "link/core/LanCore.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/Site.h"
#include "platform/core/SocketControl.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <array>

namespace vx {
namespace {
std::array<quint8, 1000> LanSendBuffer{};

// Bytes still allowed: [0] the send connection, [1] the receive socket.
qint64 g_budget[2] = {kLanReceiveBudget, kLanReceiveBudget};

// A connect attempt that failed while LANConnect waited for it.
bool g_connectFailed = false;

// What arrived on either socket since the last frame went out, as hex text.
// The printer's reply comes in during the send's own waits, so a later
// receive finds the socket empty; File > Receive Data shows this instead.
// Kept to what one receive may take, the first bytes first.
QString g_sinceLastFrame;
constexpr qsizetype kSinceLastFrameDigits = 2 * kLanReceiveBudget;

SocketControl& sendSocket() { return *Main().link.LANProt; }
SocketControl& receiveSocket() { return *Main().link.LANProtRec; }

void paintLamps(int rgb0, int rgb1)
{
    Main().link.ShpLANConnect[0]->setFillColor(rgb0);
    Main().link.ShpLANConnect[1]->setFillColor(rgb1);
}

// Blocks in the event loop while cond holds, at most ms (not scaled: these
// are time-outs, not pauses).
template <typename Cond>
void waitWhile(Cond cond, qint64 ms)
{
    Deadline d(ms);
    while (cond() && !d.passed()) DoEvents(static_cast<int>(qMax<qint64>(1, d.remaining())));
}

QHostAddress listenAddress()
{
    // The site may bind the receive socket to one local address (the tests
    // keep it on the loopback); by default it listens on every address.
    const QString configured = Site().value(QStringLiteral("LanListenAddress")).trimmed();
    const QHostAddress a(configured);
    return configured.isEmpty() || a.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : a;
}

void LANReceiveFrom(SocketControl& s, qint64& budget)
{
    QString data;
    const qint64 n = qMin(s.BytesReceived(), budget);
    if (n > 0) {
        const QByteArray bytes = s.GetData(n);
        budget -= bytes.size();
        data = bytesToHex(bytes);
    }
    if (!data.isEmpty()) {
        AddReceiveLog(u'L', data);
        Common.ReceiveBuffer += data;
        g_sinceLastFrame += data.left(kSinceLastFrameDigits - g_sinceLastFrame.size());
    }
    Common.LanDataArrived = false;
}
}  // namespace

void LANShowMessage(const QString& Msg)
{
    QLabel* l = Main().link.LblLANMessage;
    l->setText(Msg);
    l->show();
    DoEvents();
}

void LANHideMessage()
{
    Main().link.LblLANMessage->hide();
    DoEvents();
}

void LANOpen()
{
    MainWindow& m = Main();
    LinkPanels& p = m.link;
    p.LblLANHost->setText(LanHostCaption(Common.SpecialMode, LanIdentity.LocalIp, LanIdentity.LocalMac));
    p.LblLANHost->setToolTip(LanHostToolTip(p.LANProt->LocalHostName()));
    p.LblLANPrinter->setText(
        LanPrinterCaption(Common.LanPrinterIp, Common.LanSendPortNumber, Common.LanReceivePortNumber));

    Common.CommError = false;
    Common.LanLinkDown = Common.PrevLanLinkDown = false;
    Common.LanConnected = false;
    Common.NoLanPrinter = false;
    g_sinceLastFrame.clear();

    LANShowMessage(QStringLiteral("LAN Open"));
    p.FraLANIF->show();
    m.info.LblModelComment[9]->hide();
    m.info.LblModelID[9]->clear();
    m.info.FraDIPSwitch->show();
    m.TmrIFSignal->start();

    const QString printer = IpText(Common.LanPrinterIp);
    p.LANProt->RemoteHost = printer;
    p.LANProtRec->RemoteHost = printer;
    p.LANProt->RemotePort = static_cast<quint16>(Common.LanSendPortNumber);
    p.LANProtRec->LocalPort = static_cast<quint16>(Common.LanReceivePortNumber);
    p.LANProtRec->ListenAddress = listenAddress();
    p.LANProt->SendBufferSize = Site().value(QStringLiteral("LanSendBufferSize")).toInt();
    g_budget[1] = kLanReceiveBudget;
    p.LANProtRec->Listen();

    Wait(300);
    LANHideMessage();
}

void LANClose()
{
    MainWindow& m = Main();
    LANShowMessage(QStringLiteral("LAN Close"));
    m.TmrIFSignal->stop();
    sendSocket().Close();
    receiveSocket().Close();
    // Nothing read after the close belongs to any request.
    sendSocket().DiscardInput();
    receiveSocket().DiscardInput();
    g_sinceLastFrame.clear();
    m.link.FraLANIF->hide();
    Common.CommError = true;
    Common.LanLinkDown = Common.PrevLanLinkDown = true;
    Common.LanConnected = false;
    Common.NoLanPrinter = true;
    Wait(300);
    LANHideMessage();
}

void LANConnect()
{
    SocketControl& s = sendSocket();
    if (s.State() == SocketControl::sckConnected) return;
    LANShowMessage(QStringLiteral("LAN Connecting"));
    g_connectFailed = false;
    bool failed = !s.Connect();
    if (!failed) {
        waitWhile([] { return !Common.LanConnected && !g_connectFailed; }, 7000);
        failed = g_connectFailed;
    }
    if (failed) {
        MsgBox(QStringLiteral("LAN Port Error!!"), vbOKOnly, QStringLiteral("LAN ERROR!"));
        s.Close();
        paintLamps(Lamp::Red, Lamp::Red);
        Common.LanConnected = false;
        return;
    }
    // A printer that never took the connection: drop the attempt, so that it
    // cannot complete later behind the program's back.
    if (!Common.LanConnected) s.Close();
    Wait(500);
    DoEvents();
}

void LANSendChunk(int n)
{
    LANShowMessage(QStringLiteral("Sending Data..."));
    const qint64 timeout = qint64(Common.IfTimeOut) * 1000;
    waitWhile([] { return Common.LanSending; }, timeout);
    Wait(200);
    if (Common.LanSending) return;
    Common.LanSending = true;
    const QByteArray bytes(reinterpret_cast<const char*>(LanSendBuffer.data()), n);
    // A refused send leaves LanSending true: the remaining chunks stop.
    if (!sendSocket().SendData(bytes)) return;
    DoEvents();
    waitWhile([] { return Common.LanSending; }, timeout);
    Wait(200);
}

void LANSendHex(const QString& HexData)
{
    if (HexData.isEmpty() || Common.NoLanPrinter) {
        MsgBox(L("ＬＡＮプリンターが指定されていません", "LAN Printer is not selected."), vbOKOnly | vbInformation,
               QStringLiteral("No LAN Printer"));
        LANHideMessage();
        return;
    }
    MainWindow& m = Main();
    m.setHourglass(true);
    DoEvents();
    m.setBusy(true);

    if (!Common.LanConnected) LANConnect();

    if (!Common.LanConnected) {
        // Nothing went out: the caller must not take the frame for sent.
        Common.CommError = true;
        if (Common.Language)
            MsgBox(QStringLiteral("ＬＡＮポートが開いていません"), vbOKOnly | vbInformation,
                   QStringLiteral("LAN Port Close"));
        else
            MsgBox(QStringLiteral("LAN Port is closing."), vbOKOnly | vbInformation, QStringLiteral("Print Data"));
    } else {
        Common.LanSending = false;
        Common.CommError = false;
        DoEvents();
        if (Common.LanLinkDown || Common.PrevLanLinkDown) {
            // The line went down as the send began: nothing went out.
            Common.CommError = true;
            MsgBox(L("ＬＡＮポートがビジー中またはエラーがあります", "LAN Port is busy or Error."),
                   vbOKOnly | vbExclamation, L("送信エラー", "Send Error"));
        } else {
            const QList<QByteArray> chunks = LanChunks(HexData);
            g_sinceLastFrame.clear();
            bool complete = true;
            for (qsizetype i = 0; i < chunks.size(); ++i) {
                const QByteArray& c = chunks[i];
                std::copy(c.begin(), c.end(), LanSendBuffer.begin());
                LANSendChunk(static_cast<int>(c.size()));
                if (Common.LanSending || Common.CommError) {
                    // This chunk did not complete, or the socket failed.
                    complete = !Common.LanSending && i + 1 == chunks.size();
                    break;
                }
            }
            Wait(500);
            waitWhile([] { return Common.LanDataArrived; }, 5000);
            sendSocket().Close();
            Common.LanLinkDown = Common.PrevLanLinkDown = true;
            Common.LanConnected = false;
            Common.LanSending = false;
            Common.LanDataArrived = false;
            // A frame that did not go out whole must not pass for sent.
            if (!complete) Common.CommError = true;
        }
    }
    LANHideMessage();
    m.setBusy(false);
    m.setHourglass(false);
}

void LANReceive(SocketControl& Socket)
{
    LANReceiveFrom(Socket, &Socket == &sendSocket() ? g_budget[0] : g_budget[1]);
}

void LANReceive()
{
    g_budget[1] = kLanReceiveBudget;
    LANReceive(receiveSocket());
}

QString TakeLanReceivedSinceLastFrame()
{
    QString data;
    data.swap(g_sinceLastFrame);
    return data;
}

void LANProt_Error(int Number, const QString& Description)
{
    const Operation op;
    LANShowMessage(QStringLiteral("LAN Port ERROR!"));
    DoEvents();
    MsgBox(LanErrorText(Number, Description), vbOKOnly | vbExclamation, QStringLiteral("LAN Error!"));
    sendSocket().Close();
    receiveSocket().Close();
    paintLamps(Lamp::Red, Lamp::Red);
    Wait(500);
    Common.LanSending = Common.LanConnected = Common.LanDataArrived = false;
    Common.LanLinkDown = Common.PrevLanLinkDown = Common.CommError = true;
    LANHideMessage();
}

void LANProt_Close()
{
    const Operation op;
    sendSocket().Close();
    Wait(200);
    Common.LanSending = Common.LanConnected = Common.LanDataArrived = false;
    Common.LanLinkDown = Common.PrevLanLinkDown = true;
    paintLamps(Lamp::Red, Lamp::Red);
    DoEvents();
}

void LANProt_Connect()
{
    g_budget[0] = kLanReceiveBudget;
    Common.LanConnected = true;
    Common.LanSending = Common.CommError = Common.LanLinkDown = Common.PrevLanLinkDown = false;
    Main().link.ShpLANConnect[0]->setFillColor(Lamp::Green);
    DoEvents();
}

void LANProt_SendComplete()
{
    LANShowMessage(QStringLiteral("Data sending was completed."));
    Common.LanSending = false;
    Common.CommError = false;
}

void LANProt_DataArrival()
{
    LANShowMessage(QStringLiteral("Port Received data."));
    Common.LanDataArrived = true;
    LANReceive(sendSocket());
}

void LANProtRec_DataArrival()
{
    Common.LanDataArrived = true;
    LANReceive(receiveSocket());
}

void LANProtRec_Connect()
{
    Main().link.ShpLANConnect[1]->setFillColor(Lamp::Green);
    DoEvents();
}

void LANProtRec_Close()
{
    // The printer's connection ended; the socket keeps listening for its next one.
    receiveSocket().ClosePeer();
    Main().link.ShpLANConnect[1]->setFillColor(Lamp::Red);
    DoEvents();
}

void LANProtRec_Error(int Number, const QString& Description)
{
    const Operation op;
    LANShowMessage(QStringLiteral("LAN Receive Port ERROR!"));
    DoEvents();
    MsgBox(LanErrorText(Number, Description), vbOKOnly | vbExclamation, QStringLiteral("LAN Receive Port Error!"));
    Wait(500);
    sendSocket().Close();
    receiveSocket().Close();
    Common.LanSending = Common.LanConnected = Common.LanDataArrived = false;
    Common.LanLinkDown = Common.PrevLanLinkDown = true;
    paintLamps(Lamp::Red, Lamp::Red);
    Common.CommError = true;
    LANHideMessage();
}

void connectLANHandlers(LinkPanels& p)
{
    SocketControl* send = p.LANProt;
    SocketControl* rec = p.LANProtRec;
    QObject::connect(send, &SocketControl::ErrorEvent, send, [](int n, const QString& d) { LANProt_Error(n, d); });
    QObject::connect(send, &SocketControl::CloseEvent, send, [] { LANProt_Close(); });
    QObject::connect(send, &SocketControl::ConnectEvent, send, [] { LANProt_Connect(); });
    QObject::connect(send, &SocketControl::SendCompleteEvent, send, [] { LANProt_SendComplete(); });
    QObject::connect(send, &SocketControl::DataArrivalEvent, send, [] { LANProt_DataArrival(); });
    QObject::connect(send, &SocketControl::ConnectFailed, send, [] { g_connectFailed = true; });
    QObject::connect(rec, &SocketControl::DataArrivalEvent, rec, [] { LANProtRec_DataArrival(); });
    QObject::connect(rec, &SocketControl::ConnectEvent, rec, [] { LANProtRec_Connect(); });
    QObject::connect(rec, &SocketControl::CloseEvent, rec, [] { LANProtRec_Close(); });
    QObject::connect(rec, &SocketControl::ErrorEvent, rec, [](int n, const QString& d) { LANProtRec_Error(n, d); });
}

}  // namespace vx
