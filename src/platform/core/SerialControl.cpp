#include "SerialControl.h"

#include "Site.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vx {

SerialSettings parseSerialSettings(const QString& text)
{
    SerialSettings s;
    const QStringList parts = text.split(u',');
    if (parts.size() < 3) return s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0) return s;
    const QString p = parts[1].trimmed().toLower();
    if (p.size() != 1 || !QStringLiteral("noe").contains(p)) return s;
    s.parity = p[0].toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return s;
    s.stopBits = parts.size() > 3 ? parts[3].trimmed().toInt(&ok) : 1;
    if (!ok || (s.stopBits != 1 && s.stopBits != 2)) return s;
    s.valid = true;
    return s;
}

namespace {
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}
}  // namespace

TermiosSerial::TermiosSerial(std::function<QString(int)> deviceForPort)
    : m_deviceForPort(std::move(deviceForPort))
{
    if (!m_deviceForPort) m_deviceForPort = [](int port) { return Site().comDevice(port); };
}

TermiosSerial::~TermiosSerial()
{
    if (m_fd >= 0) ::close(m_fd);
}

QString TermiosSerial::devicePath() const { return m_deviceForPort(CommPort); }

bool TermiosSerial::setPortOpen(bool open)
{
    if (!open) {
        if (m_fd >= 0) {
            if (::close(m_fd) != 0 && errno != EINTR) {
                m_error = QString::fromLocal8Bit(strerror(errno));
            }
            m_fd = -1;
        }
        return true;
    }
    if (m_fd >= 0) return true;
    const QByteArray dev = devicePath().toLocal8Bit();
    int fd = ::open(dev.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(dev), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (!isatty(fd)) {
        ::close(fd);
        m_error = QStringLiteral("%1: not a terminal").arg(QString::fromLocal8Bit(dev));
        return false;
    }
    m_fd = fd;
    if (!applySettings()) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    applyRts();
    return true;
}

bool TermiosSerial::applySettings()
{
    const SerialSettings s = parseSerialSettings(Settings);
    if (!s.valid || speedOf(s.baud) == B0) {
        m_error = QStringLiteral("invalid port settings \"%1\"").arg(Settings);
        return false;
    }
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, speedOf(s.baud));
    cfsetospeed(&t, speedOf(s.baud));
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= s.dataBits == 7 ? CS7 : (s.dataBits == 6 ? CS6 : (s.dataBits == 5 ? CS5 : CS8));
    if (s.parity == 'o') t.c_cflag |= PARENB | PARODD;
    if (s.parity == 'e') t.c_cflag |= PARENB;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (Handshaking == XonXoff) t.c_iflag |= IXON | IXOFF;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

void TermiosSerial::setRTSEnable(bool on)
{
    m_rts = on;
    applyRts();
}

void TermiosSerial::applyRts()
{
    if (m_fd < 0) return;
    int bits = TIOCM_RTS;
    // A pseudo-terminal has no modem lines; the ioctl fails harmlessly.
    (void)::ioctl(m_fd, m_rts ? TIOCMBIS : TIOCMBIC, &bits);
}

int TermiosSerial::InBufferCount()
{
    if (m_fd < 0) return 0;
    int n = 0;
    if (::ioctl(m_fd, FIONREAD, &n) != 0) return 0;
    return n;
}

void TermiosSerial::discardInput()
{
    if (m_fd >= 0) tcflush(m_fd, TCIFLUSH);
}

int TermiosSerial::OutBufferCount()
{
    if (m_fd < 0) return 0;
    int n = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &n) != 0) return 0;
    return n;
}

void TermiosSerial::discardOutput()
{
    if (m_fd >= 0) tcflush(m_fd, TCOFLUSH);
}

int TermiosSerial::Input()
{
    if (m_fd < 0) return -1;
    quint8 b = 0;
    const ssize_t r = ::read(m_fd, &b, 1);
    if (r == 1) return b;
    // 0 is "nothing yet" on a raw terminal; EIO means the far end hung up.
    if (r < 0 && errno != EAGAIN && errno != EINTR) closeAfterHangup();
    return -1;
}

bool TermiosSerial::Output(quint8 byte)
{
    if (m_fd < 0) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t r = ::write(m_fd, &byte, 1);
        if (r == 1) return true;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) return false;  // output full: the caller's output-count wait decides
        break;
    }
    closeAfterHangup();
    return false;
}

void TermiosSerial::closeAfterHangup()
{
    // The device went away (a USB adapter pulled, the far end of a
    // pseudo-terminal closed). Reads would now fail forever, so the port
    // counts as closed; the next send is refused with the port box.
    m_error = QString::fromLocal8Bit(strerror(errno ? errno : EIO));
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool TermiosSerial::DSRHolding()
{
    if (m_fd < 0) return false;
    int bits = 0;
    if (::ioctl(m_fd, TIOCMGET, &bits) != 0) return true;  // no modem lines
    return (bits & TIOCM_DSR) != 0;
}

}  // namespace vx
