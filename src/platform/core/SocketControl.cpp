#include "SocketControl.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx {

// Qt reports a connection reset by the peer with the same error as an orderly
// close (it reads ECONNRESET as the end of the stream) and closes its
// descriptor before telling. A second descriptor of the same connection keeps
// it inspectable: after a reset the connection is closed at once, after an
// orderly close it waits for our side (close-wait).
struct SocketControl::ConnectionProbe {
    int fd = -1;
    // Close-on-exec: a child process must not keep the connection alive.
    explicit ConnectionProbe(qintptr descriptor)
        : fd(descriptor >= 0 ? ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0) : -1)
    {
    }
    ~ConnectionProbe() { release(); }
    ConnectionProbe(const ConnectionProbe&) = delete;
    ConnectionProbe& operator=(const ConnectionProbe&) = delete;
    void release()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool resetByPeer() const
    {
        if (fd < 0) return false;
        tcp_info info{};
        socklen_t len = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
        return info.tcpi_state == TCP_CLOSE;
    }
};

SocketControl::SocketControl(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

SocketControl::~SocketControl() { Close(); }

int SocketControl::errorNumber(int qtSocketError)
{
    // The numbers a Windows socket reports for the same conditions, so that a
    // printer's documentation and the program's boxes speak alike.
    switch (static_cast<QAbstractSocket::SocketError>(qtSocketError)) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10053;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    default: return 40006;  // wrong protocol or connection state
    }
}

void SocketControl::post(std::function<void()> fn)
{
    const quint64 gen = m_generation;
    QTimer::singleShot(0, this, [this, gen, fn = std::move(fn)] {
        if (gen == m_generation) fn();
    });
}

bool SocketControl::Connect()
{
    Close();
    m_inbox.clear();
    const QHostAddress address(RemoteHost);
    if (address.isNull() || RemotePort == 0) return false;
    auto* s = new QTcpSocket(this);
    m_socket = s;
    attach(s, true);
    s->connectToHost(address, RemotePort);
    return true;
}

void SocketControl::attach(QTcpSocket* s, bool outgoing)
{
    s->setReadBufferSize(inboxLimit());
    auto established = std::make_shared<bool>(s->state() == QAbstractSocket::ConnectedState);
    connect(s, &QTcpSocket::connected, this, [this, s, established, outgoing] {
        if (s != m_socket) return;
        *established = true;
        if (SendBufferSize > 0) s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferSize);
        // Only the connections we make carry our frames; a reset there loses them.
        if (outgoing) m_probe = std::make_unique<ConnectionProbe>(s->socketDescriptor());
        post([this] { emit ConnectEvent(); });
    });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == m_socket) pull();
    });
    connect(s, &QTcpSocket::readChannelFinished, this, [this, s] {
        if (s == m_socket) pull();
    });
    connect(s, &QTcpSocket::bytesWritten, this, [this, s] {
        if (s == m_socket && s->bytesToWrite() == 0) post([this] { emit SendCompleteEvent(); });
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s, established](QAbstractSocket::SocketError e) {
        if (s != m_socket) return;
        const int number = errorNumber(e);
        const QString text = s->errorString();
        if (!*established) {
            // The attempt itself failed (refused, unreachable): the connect
            // call's failure, not an event of a connection.
            m_error = true;
            post([this, number, text] { emit ConnectFailed(number, text); });
            return;
        }
        const bool reset = m_probe && m_probe->resetByPeer();
        m_probe.reset();
        if (e == QAbstractSocket::RemoteHostClosedError && !reset) return;  // the Close event follows
        m_error = true;
        if (reset) {
            post([this] { emit ErrorEvent(kConnectionReset, QString::fromLocal8Bit(std::strerror(ECONNRESET))); });
            return;
        }
        post([this, number, text] { emit ErrorEvent(number, text); });
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s, established] {
        if (s != m_socket) return;
        m_probe.reset();
        pull();
        if (*established && !m_error) post([this] { emit CloseEvent(); });
    });
}

void SocketControl::pull()
{
    if (!m_socket) return;
    const qsizetype before = m_inbox.size();
    while (m_inbox.size() < inboxLimit() && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(inboxLimit() - m_inbox.size());
        if (chunk.isEmpty()) break;
        m_inbox += chunk;
    }
    if (m_inbox.size() > before) {
        // Not tied to the connection: bytes that arrived stay readable.
        QTimer::singleShot(0, this, [this] {
            if (!m_inbox.isEmpty()) emit DataArrivalEvent(m_inbox.size());
        });
    }
}

void SocketControl::Listen()
{
    Close();
    m_inbox.clear();
    auto* server = new QTcpServer(this);
    m_server = server;
    connect(server, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
    if (!server->listen(ListenAddress, LocalPort)) {
        m_error = true;
        const int number = errorNumber(server->serverError());
        const QString text = server->errorString();
        post([this, number, text] { emit ErrorEvent(number, text); });
    }
}

bool SocketControl::peerIsRemoteHost(const QHostAddress& peer) const
{
    bool ok = false;
    const quint32 peer4 = peer.toIPv4Address(&ok);
    if (!ok) return false;
    bool ok2 = false;
    const quint32 printer = QHostAddress(RemoteHost).toIPv4Address(&ok2);
    return ok2 && peer4 == printer;
}

void SocketControl::onNewConnection()
{
    if (!m_server) return;
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        if (!peerIsRemoteHost(s->peerAddress())) {
            // Only the configured printer may deliver replies here.
            s->abort();
            s->deleteLater();
            continue;
        }
        ClosePeer();
        s->setParent(this);
        m_socket = s;
        attach(s, false);
        post([this] { emit ConnectEvent(); });
        pull();
    }
}

void SocketControl::ClosePeer()
{
    ++m_generation;
    m_error = false;
    if (QTcpSocket* s = m_socket) {
        m_socket = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_probe.reset();  // the connection really ends with its last descriptor
}

void SocketControl::Close()
{
    ClosePeer();
    if (QTcpServer* server = m_server) {
        m_server = nullptr;
        server->disconnect(this);
        server->close();
        server->deleteLater();
    }
}

bool SocketControl::SendData(const QByteArray& bytes)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) return false;
    return m_socket->write(bytes) == bytes.size();
}

QByteArray SocketControl::GetData(qint64 maxLength)
{
    const QByteArray out = m_inbox.left(qMax<qint64>(0, maxLength));
    m_inbox.remove(0, out.size());
    pull();  // room again: take what the socket still holds
    return out;
}

int SocketControl::State() const
{
    if (m_socket) {
        switch (m_socket->state()) {
        case QAbstractSocket::ConnectedState: return sckConnected;
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState: return sckConnecting;
        default: break;
        }
    }
    if (m_error) return sckError;
    if (m_server && m_server->isListening()) return sckListening;
    return sckClosed;
}

QString SocketControl::LocalHostName() const { return QHostInfo::localHostName(); }

}  // namespace vx
