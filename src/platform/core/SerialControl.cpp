#include "SerialControl.h"

#include "Site.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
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

QString errorText(int error) { return QString::fromLocal8Bit(strerror(error)); }

// Unix98 pseudo-terminal slaves (majors 136-143) and the old BSD ones (3).
bool isPseudoTerminal(const struct stat& st)
{
    if (!S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3;
}

SerialControl::LinkNode linkNodeAt(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

int baudOf(speed_t speed)
{
    for (const int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        if (speedOf(b) == speed) return b;
    }
    return 0;
}

int dataBitsOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

QString settingsTextOf(const termios& t)
{
    const char parity = !(t.c_cflag & PARENB) ? 'n' : (t.c_cflag & PARODD) ? 'o' : 'e';
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudOf(cfgetospeed(&t)))
        .arg(QLatin1Char(parity))
        .arg(dataBitsOf(t.c_cflag))
        .arg(t.c_cflag & CSTOPB ? 2 : 1);
}
}  // namespace

TermiosSerial::TermiosSerial(std::function<QString(int)> deviceForPort)
    : m_deviceForPort(std::move(deviceForPort))
{
    if (!m_deviceForPort) m_deviceForPort = [](int port) { return Site().comDevice(port); };
}

TermiosSerial::~TermiosSerial() { setPortOpen(false); }

QString TermiosSerial::devicePath() const { return m_deviceForPort(CommPort); }

void TermiosSerial::closeDescriptor()
{
    if (m_fd < 0) return;
    // The exclusive mark stays on a terminal that another descriptor
    // keeps alive (a pseudo-terminal's far end); take it off first.
    (void)::ioctl(m_fd, TIOCNXCL);
    // What a held line kept back in the driver's queue (the printer's XOFF,
    // a send given up) is discarded, as a closed port's buffers are: the
    // driver would otherwise hold the close until it drained, up to its
    // closing wait of 30 s, with the window frozen. Only then: a
    // pseudo-terminal's flush would also drop what its far end has not read
    // yet.
    int queued = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0) (void)tcflush(m_fd, TCOFLUSH);
    if (::close(m_fd) != 0 && errno != EINTR) m_error = errorText(errno);
    m_fd = -1;
}

bool TermiosSerial::setPortOpen(bool open)
{
    if (!open) {
        // Closed by the program: no device of it is waited for any more.
        m_lost = {};
        closeDescriptor();
        return true;
    }
    if (m_fd >= 0) return true;
    m_errno = 0;
    const QByteArray dev = devicePath().toLocal8Bit();
    const QString name = QString::fromLocal8Bit(dev);
    m_openDevice = name;
    const LinkNode openedBy = linkNodeAt(dev);
    const int fd = ::open(dev.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // EBUSY: another program holds the port with TIOCEXCL.
        const int e = errno;
        m_errno = e;
        m_error = e == EBUSY ? QStringLiteral("%1: in use by another program").arg(name)
                             : QStringLiteral("%1: %2").arg(name, errorText(e));
        return false;
    }
    if (!isatty(fd)) {
        ::close(fd);
        m_error = QStringLiteral("%1: not a terminal").arg(name);
        return false;
    }
    // Two programs on one line would split the printer's replies between
    // them. TIOCEXCL keeps out later openers (root excepted); the lock finds
    // one that came first and locked it too (another VELNORIX, most terminal
    // programs).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        m_errno = e;
        ::close(fd);
        m_error = e == EWOULDBLOCK ? QStringLiteral("%1: in use by another program").arg(name)
                                   : QStringLiteral("%1: %2").arg(name, errorText(e));
        return false;
    }
    (void)::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    m_pty = known && isPseudoTerminal(st);
    m_number = known ? quint64(st.st_rdev) : 0;
    m_openedBy = openedBy;
    if (!applySettings()) {
        const QString why = m_error;
        closeDescriptor();
        m_error = QStringLiteral("%1: %2").arg(name, why);  // which port would not take them
        return false;
    }
    applyRts();
    m_lost = {};
    return true;
}

SerialControl::PathDevice TermiosSerial::deviceAt(const QString& path) const
{
    PathDevice d;
    if (path.isEmpty()) return d;
    const QByteArray name = path.toLocal8Bit();
    struct stat st {};
    d.terminal = ::stat(name.constData(), &st) == 0 && S_ISCHR(st.st_mode);
    if (d.terminal) {
        d.number = quint64(st.st_rdev);
        d.pseudoTerminal = isPseudoTerminal(st);
    }
    d.link = linkNodeAt(name);
    return d;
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
        m_error = errorText(errno);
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
    // The descriptor is non-blocking, so VMIN 1 only makes "nothing yet" read
    // as EAGAIN and leaves 0 (end of file) to mean the line hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // tcsetattr succeeds when any part took effect and may fail when nothing
    // changed, so what counts is what the port reads back.
    const int setError = tcsetattr(m_fd, TCSANOW, &t) == 0 ? 0 : errno;
    termios got{};
    if (tcgetattr(m_fd, &got) != 0) {
        m_error = errorText(errno);
        return false;
    }
    m_effective = settingsTextOf(got);
    // A pseudo-terminal always carries 8 bits without parity.
    const tcflag_t carried = m_pty ? tcflag_t(~(CSIZE | PARENB | PARODD)) : ~tcflag_t(0);
    const tcflag_t cflags = (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CLOCAL | CREAD) & carried;
    constexpr tcflag_t iflags = IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL;
    constexpr tcflag_t lflags = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    const bool took = cfgetospeed(&got) == cfgetospeed(&t) && cfgetispeed(&got) == cfgetispeed(&t) &&
                      (got.c_cflag & cflags) == (t.c_cflag & cflags) &&
                      (got.c_iflag & iflags) == (t.c_iflag & iflags) && (got.c_oflag & OPOST) == 0 &&
                      (got.c_lflag & lflags) == 0 && got.c_cc[VMIN] == 1 && got.c_cc[VTIME] == 0;
    if (!took) {
        m_error = setError ? errorText(setError)
                           : QStringLiteral("the port took \"%1\" for \"%2\"").arg(m_effective, Settings);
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
    // A pseudo-terminal has no modem lines: the ioctl fails harmlessly.
    portIoctl(m_rts ? TIOCMBIS : TIOCMBIC, &bits);
}

bool TermiosSerial::portIoctl(unsigned long request, int* value, bool* unsupported)
{
    if (unsupported) *unsupported = false;
    if (m_fd < 0) return false;
    if (::ioctl(m_fd, request, value) == 0) return true;
    const int e = errno;
    if (e == ENOTTY || e == EINVAL) {
        if (unsupported) *unsupported = true;
        return false;
    }
    if (e != EINTR && e != EAGAIN) closeAfterHangup(e);
    return false;
}

int TermiosSerial::InBufferCount()
{
    int n = 0;
    return portIoctl(FIONREAD, &n) ? n : 0;
}

void TermiosSerial::discardInput()
{
    if (m_fd >= 0) tcflush(m_fd, TCIFLUSH);
}

int TermiosSerial::OutBufferCount()
{
    int n = 0;
    return portIoctl(TIOCOUTQ, &n) ? n : 0;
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
    // Non-blocking, so "nothing yet" is EAGAIN; end of file is a hang-up.
    if (r == 0) closeAfterHangup(EIO);
    else if (errno != EAGAIN && errno != EINTR) closeAfterHangup(errno);
    return -1;
}

qint64 SerialControl::lineNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SerialControl::sleepUntilNs(qint64 at)
{
    const timespec ts{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

int SerialControl::OutputBytes(const char* data, int count)
{
    int took = 0;
    while (took < count && Output(static_cast<quint8>(data[took]))) ++took;
    return took > 0 || PortOpen() ? took : -1;
}

bool TermiosSerial::Output(quint8 byte) { return OutputBytes(reinterpret_cast<const char*>(&byte), 1) == 1; }

int TermiosSerial::OutputBytes(const char* data, int count)
{
    if (m_fd < 0) return -1;
    if (count <= 0) return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t r = ::write(m_fd, data, static_cast<size_t>(count));
        if (r > 0) return static_cast<int>(r);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) return 0;  // output full: the caller's queue watch decides
        closeAfterHangup(r < 0 ? errno : EIO);
        return -1;
    }
    return 0;
}

void TermiosSerial::closeAfterHangup(int error)
{
    // The device went away (a USB adapter pulled, the far end of a
    // pseudo-terminal closed). Every call would now fail, so the port counts
    // as closed until it is opened again (a device that came back at the
    // same path); the error names the device, as an open's does.
    m_error = QStringLiteral("%1: %2").arg(m_openDevice, errorText(error));
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_lost = {m_openDevice, CommPort, m_number, m_pty, m_openedBy};
}

bool TermiosSerial::TransmitterEmpty()
{
    int lsr = 0;
    bool unsupported = false;
    if (portIoctl(TIOCSERGETLSR, &lsr, &unsupported)) return (lsr & TIOCSER_TEMT) != 0;
    return unsupported;  // no such register (a pseudo-terminal, most USB adapters)
}

bool TermiosSerial::DSRHolding()
{
    int bits = 0;
    bool noModemLines = false;
    if (portIoctl(TIOCMGET, &bits, &noModemLines)) return (bits & TIOCM_DSR) != 0;
    return noModemLines;  // a pseudo-terminal; false once the line hung up
}

}  // namespace vx
