#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace vx {

// The socket control the LAN link drives: a remote host and port, Connect or
// the start of a listening receive socket, SendData, GetData, BytesReceived,
// State and Close, and the events Connect, Close, SendComplete, DataArrival
// and Error. Built on Qt Network.
//
// Events are delivered from the event loop, never from inside a socket call,
// so a handler may close the socket or dispatch events. Bytes that arrived are
// kept until they are read, even across a Close; at most inboxLimit() bytes are
// held, after which the peer is slowed down by TCP flow control instead of the
// program's memory growing without bound.
class SocketControl : public QObject {
    Q_OBJECT
public:
    // Values of State, as the program tests them.
    enum StateValue {
        sckClosed = 0,
        sckListening = 2,
        sckConnecting = 6,
        sckConnected = 7,
        sckError = 9,
    };

    explicit SocketControl(const QString& name, QObject* parent = nullptr);
    ~SocketControl() override;

    QString RemoteHost;      // dotted decimal
    quint16 RemotePort = 0;  // the printer's port (send socket)
    quint16 LocalPort = 0;   // the port a receive socket listens on
    // Address a receive socket binds to (default: any address).
    QHostAddress ListenAddress = QHostAddress::AnyIPv4;
    // Size of the system's send buffer of a connection (0: the system's own).
    // A small one makes SendComplete mean that the peer took nearly all.
    int SendBufferSize = 0;

    // Starts a connection to RemoteHost:RemotePort; any earlier connection or
    // attempt is dropped first. False when the attempt cannot even start
    // (RemoteHost is not an address). A refusal that comes back later is
    // signalled by ConnectFailed, not by Error. Once connected, the peer's
    // orderly close is the Close event and its reset the Error event
    // (kConnectionReset).
    bool Connect();
    // Starts listening on ListenAddress:LocalPort. Only a peer whose address
    // is RemoteHost is accepted; any other is closed at once, unread. A
    // failure to listen is reported by the Error event.
    void Listen();
    // Closes everything, without events. Unread bytes stay readable.
    void Close();
    // Receive socket: drops the accepted peer only; listening goes on.
    void ClosePeer();

    // Queues bytes on the connection; false when not connected.
    bool SendData(const QByteArray& bytes);
    qint64 BytesReceived() const { return m_inbox.size(); }
    QByteArray GetData(qint64 maxLength);
    // Forgets bytes that arrived and were not read.
    void DiscardInput() { m_inbox.clear(); }
    int State() const;
    QString LocalHostName() const;

    static qint64 inboxLimit() { return 64 * 1024; }
    // The number of the Error event for a connection that the peer reset.
    static constexpr int kConnectionReset = 10054;
    // A Winsock-style error number for a socket error of Qt.
    static int errorNumber(int qtSocketError);

signals:
    void ConnectEvent();
    void CloseEvent();
    void SendCompleteEvent();
    void DataArrivalEvent(qint64 bytesTotal);
    void ErrorEvent(int number, const QString& description);
    void ConnectFailed(int number, const QString& description);

private:
    void post(std::function<void()> fn);
    // outgoing: a connection made by Connect(), whose reset by the peer is an
    // error (bytes were lost) rather than a close.
    void attach(QTcpSocket* s, bool outgoing);
    void pull();
    void onNewConnection();
    bool peerIsRemoteHost(const QHostAddress& peer) const;

    struct ConnectionProbe;
    QPointer<QTcpSocket> m_socket;
    std::unique_ptr<ConnectionProbe> m_probe;
    QPointer<QTcpServer> m_server;
    QByteArray m_inbox;
    quint64 m_generation = 0;  // events of a closed connection are dropped
    bool m_error = false;
};

}  // namespace vx
