#pragma once
#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace vx {

// The serial communications control the program drives: a port number, a
// settings text such as "19200,n,8,1", handshaking, the RTS line, open/close,
// the buffer counts, one-byte reads and writes, and the DSR line. A send
// drives it from a thread of its own while the window's thread waits; the
// control is used by one thread at a time.
class SerialControl {
public:
    enum Handshake { None = 0, XonXoff = 1 };
    virtual ~SerialControl() = default;

    int CommPort = 1;
    QString Settings = QStringLiteral("9600,n,8,1");
    Handshake Handshaking = None;

    virtual void setRTSEnable(bool on) = 0;
    virtual bool RTSEnable() const = 0;
    // Opening or closing may fail; the failure leaves the port as it was and
    // is reported through the returned flag (the control "raises an error").
    virtual bool setPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;
    virtual int InBufferCount() = 0;
    virtual void discardInput() = 0;   // InBufferCount := 0
    virtual int OutBufferCount() = 0;
    virtual void discardOutput() = 0;  // OutBufferCount := 0
    // One byte from the input buffer; -1 when none is waiting.
    virtual int Input() = 0;
    virtual bool Output(quint8 byte) = 0;
    // Writes up to count bytes at once (one write, for a burst): how many the
    // port took, 0 when its buffer is full, -1 when it failed or is closed.
    virtual int OutputBytes(const char* data, int count);
    virtual bool DSRHolding() = 0;
    // The transmitter has sent its last bit, where the driver can tell
    // (TIOCSERGETLSR); true where it cannot.
    virtual bool TransmitterEmpty() { return true; }
    // Why the last open (or other call) failed, as "device: reason" for an
    // open and for a line that hung up; the system's error number of a
    // failed open, 0 for another cause.
    virtual QString lastError() const { return {}; }
    virtual int lastOpenErrno() const { return 0; }
    // The device that the last open tried.
    virtual QString lastOpenDevice() const { return {}; }
    // Which node a path is, as far as a link goes: a link made or pointed
    // anew (replaced) since is another node, with another change time. All
    // zero where the path is no link.
    struct LinkNode {
        quint64 fileSystem = 0, inode = 0;
        qint64 changedNs = 0;
        bool operator==(const LinkNode&) const = default;
    };
    // The device whose hang-up closed the port (an adapter pulled, a printer
    // with its own USB serial port switched off) and the port number it was
    // open as, until the port is opened again or the program closes it; a
    // failed open keeps it, as the device may still come back. With what
    // the device was: its device number, whether it was a pseudo-terminal
    // (whose name the kernel gives to the next terminal made), and the link
    // the port's path was when it was opened.
    struct LostDevice {
        QString device;
        int port = 0;
        quint64 number = 0;
        bool pseudoTerminal = false;
        LinkNode link;
    };
    virtual LostDevice lostDevice() const { return {}; }
    // The device that a port number names now, and what is at a path now:
    // a terminal device (a character device, links followed) with its
    // device number and whether it is a pseudo-terminal, and the link the
    // path itself is.
    virtual QString deviceOfPort(int port) const
    {
        (void)port;
        return {};
    }
    struct PathDevice {
        bool terminal = false;
        quint64 number = 0;
        bool pseudoTerminal = false;
        LinkNode link;
    };
    virtual PathDevice deviceAt(const QString& path) const
    {
        (void)path;
        return {};
    }
    // The clock that paces a send (nanoseconds, monotonic) and a sleep until
    // a moment on it, both on the send's thread: the machine's monotonic
    // clock for a real port.
    virtual qint64 lineNowNs();
    virtual void sleepUntilNs(qint64 at);
};

// Parses a settings text: speed, parity letter, data bits, stop bits.
struct SerialSettings {
    int baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;
    bool valid = false;
};
SerialSettings parseSerialSettings(const QString& text);

// termios on the device that the site settings give for CommPort. The port is
// held alone: TIOCEXCL against later openers and a non-blocking flock against
// another program (or another VELNORIX) that holds it already. A device
// without modem-control lines (a pseudo-terminal) reports DSR as held; a line
// that hung up (EIO, end of file) closes the port.
class TermiosSerial final : public SerialControl {
public:
    explicit TermiosSerial(std::function<QString(int)> deviceForPort = {});
    ~TermiosSerial() override;

    void setRTSEnable(bool on) override;
    bool RTSEnable() const override { return m_rts; }
    bool setPortOpen(bool open) override;
    bool PortOpen() const override { return m_fd >= 0; }
    int InBufferCount() override;
    void discardInput() override;
    int OutBufferCount() override;
    void discardOutput() override;
    int Input() override;
    bool Output(quint8 byte) override;
    int OutputBytes(const char* data, int count) override;
    bool DSRHolding() override;
    bool TransmitterEmpty() override;
    QString lastError() const override { return m_error; }
    int lastOpenErrno() const override { return m_errno; }
    QString lastOpenDevice() const override { return m_openDevice; }
    LostDevice lostDevice() const override { return m_lost; }
    QString deviceOfPort(int port) const override { return m_deviceForPort(port); }
    PathDevice deviceAt(const QString& path) const override;
    QString devicePath() const;
    // The settings text of what the port took, read back after opening: on a
    // pseudo-terminal "19200,e,7,1" reads back as "19200,n,8,1".
    QString effectiveSettings() const { return m_effective; }

private:
    bool applySettings();
    void applyRts();
    void closeAfterHangup(int error);
    void closeDescriptor();
    // An ioctl on the open port; a failure other than "not a terminal that
    // has this" (ENOTTY, EINVAL) counts as a hang-up and closes the port.
    bool portIoctl(unsigned long request, int* value, bool* unsupported = nullptr);

    std::function<QString(int)> m_deviceForPort;
    int m_fd = -1;
    bool m_pty = false;
    bool m_rts = false;
    QString m_error;
    int m_errno = 0;
    QString m_openDevice;
    QString m_effective;
    // What the open port is, kept for the record of a hang-up.
    quint64 m_number = 0;
    LinkNode m_openedBy;
    LostDevice m_lost;
};

// A flag that a test's timer may set while a send reads it on its own
// thread; it reads and copies as a bool.
class SharedFlag {
public:
    SharedFlag(bool on = false) : m_on(on) {}
    SharedFlag(const SharedFlag& other) : m_on(other.m_on.load()) {}
    SharedFlag& operator=(bool on)
    {
        m_on.store(on);
        return *this;
    }
    SharedFlag& operator=(const SharedFlag& other) { return *this = bool(other); }
    operator bool() const { return m_on.load(); }

private:
    std::atomic<bool> m_on;
};

// A serial control for tests: bytes written are collected, replies are queued,
// and DSR, the output count and open failures are set by the test. The
// test's callbacks and the bytes written live on the application's thread
// (they touch the window and the test's own state): a call from the send's
// thread runs them there, while the window's thread waits for the send.
// A test whose callbacks touch only what the send's thread may (a modelled
// line) sets anyThread, and they run on the thread that calls.
class FakeSerial final : public SerialControl {
public:
    void setRTSEnable(bool on) override { rts = on; }
    bool RTSEnable() const override { return rts; }
    bool setPortOpen(bool open) override
    {
        if (open && failOpen) {
            error = openErrno ? device + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(openErrno))
                              : QString();
            return false;
        }
        if (!open && failClose) return false;
        isOpen = open;
        return true;
    }
    bool PortOpen() const override { return isOpen; }
    int InBufferCount() override { return static_cast<int>(input.size()); }
    void discardInput() override { input.clear(); }
    // stuck: a queue that holds one byte and never drains, as a line held
    // by XOFF or a stalled adapter shows; outQueue, when set, models one.
    int OutBufferCount() override
    {
        if (stuckOutput) return 1;
        int n = 0;
        if (outQueue) onAppThread([&] { n = outQueue(); });
        return n;
    }
    void discardOutput() override {}
    int Input() override
    {
        if (input.isEmpty()) return -1;
        const int b = static_cast<quint8>(input[0]);
        input.remove(0, 1);
        return b;
    }
    bool Output(quint8 byte) override { return OutputBytes(reinterpret_cast<const char*>(&byte), 1) == 1; }
    int OutputBytes(const char* data, int count) override
    {
        if (!isOpen) return -1;
        onAppThread([&] {
            for (int i = 0; i < count; ++i) {
                written.append(data[i]);
                if (onOutput) onOutput(static_cast<quint8>(data[i]));
            }
        });
        return count;
    }
    bool DSRHolding() override
    {
        if (!isOpen) return false;
        bool on = dsr;
        if (dsrLine) onAppThread([&] { on = dsrLine(); });
        return on;
    }
    bool TransmitterEmpty() override
    {
        bool empty = true;
        if (transmitterEmpty) onAppThread([&] { empty = transmitterEmpty(); });
        return empty;
    }
    QString lastError() const override { return error; }
    int lastOpenErrno() const override { return failOpen ? openErrno : 0; }
    QString lastOpenDevice() const override { return device; }
    // The send's clock: the test's model clock when it gives one (called on
    // the send's thread, whatever anyThread says), else the machine's.
    qint64 lineNowNs() override { return lineClock ? lineClock() : SerialControl::lineNowNs(); }
    void sleepUntilNs(qint64 at) override
    {
        if (lineSleep) lineSleep(at);
        else SerialControl::sleepUntilNs(at);
    }

    // Set from a test's timer while a send runs on its own thread.
    SharedFlag isOpen = false, dsr = true, stuckOutput = false;
    bool anyThread = false;
    bool rts = false;
    bool failOpen = false, failClose = false;
    int openErrno = 0;  // the reason a failed open gives, with device
    QString device = QStringLiteral("/dev/ttyS0"), error;
    QByteArray input, written;
    std::function<void(quint8)> onOutput;
    std::function<int()> outQueue;
    // When set, the DSR line and the transmitter's state come from these.
    std::function<bool()> dsrLine, transmitterEmpty;
    // A model clock for the send's pacing and its sleep (which advances it):
    // the send's verdicts then do not depend on how the machine schedules it.
    std::function<qint64()> lineClock;
    std::function<void(qint64)> lineSleep;

private:
    template <class F>
    void onAppThread(F&& f)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (anyThread || !app || QThread::currentThread() == app->thread()) f();
        else QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
};

}  // namespace vx
