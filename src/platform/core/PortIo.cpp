#include "PortIo.h"

#include "Site.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vx {

int lptPortForAddress(quint16 address, int* offset)
{
    for (int i = 0; i < int(kLptBaseAddresses.size()); ++i) {
        const quint16 base = kLptBaseAddresses[i];
        if (address >= base && address <= base + 2) {
            if (offset) *offset = address - base;
            return i + 1;
        }
    }
    if (offset) *offset = -1;
    return 0;
}

namespace {
// Interrupts a claim that sleeps in the kernel; its handler does nothing, so
// the sleeping call just returns EINTR.
int claimInterruptSignal() { return SIGRTMIN; }
extern "C" void onClaimInterrupt(int) {}
void installClaimInterrupt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = onClaimInterrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no restart: the claim must come back
        ::sigaction(claimInterruptSignal(), &sa, nullptr);
    });
}

// How long the first access waits for a claim that is not contended.
constexpr auto kQuickClaim = std::chrono::milliseconds(50);
// How long an interrupted claim may take to come back.
constexpr int kInterruptTries = 50;
constexpr auto kInterruptWait = std::chrono::milliseconds(20);
}  // namespace

// One claim on its worker thread. Once `abandoned` is set while the claim is
// not done, the worker releases and closes the device itself.
struct PpdevPortIo::Claim {
    std::mutex m;
    std::condition_variable cv;
    pthread_t thread{};
    int fd = -1;
    QString path;
    std::chrono::steady_clock::time_point deadline;
    bool done = false;
    bool abandoned = false;
    int result = -1;
    int error = 0;
};

PpdevPortIo::PpdevPortIo(std::function<QString(int)> deviceForPort, ClaimFunction claim)
    : m_deviceForPort(deviceForPort ? std::move(deviceForPort) : [](int n) { return Site().lptDevice(n); }),
      m_claim(claim ? std::move(claim) : [](int fd) { return ::ioctl(fd, PPCLAIM); })
{
}

PpdevPortIo::~PpdevPortIo() { closeAll(); }

bool PpdevPortIo::init()
{
    closeAll();
    m_started = true;
    m_error.clear();
    return true;
}

void PpdevPortIo::shutdown()
{
    closeAll();
    m_started = false;
}

void PpdevPortIo::closeAll()
{
    for (Port& p : m_ports) {
        if (p.claim) abandonClaim(p);
        if (p.fd >= 0) {
            ::ioctl(p.fd, PPRELEASE);
            ::close(p.fd);
        }
        p = Port{};
    }
}

bool PpdevPortIo::isClaimed(int n) const
{
    return n >= 1 && n <= int(m_ports.size()) && m_ports[n - 1].fd >= 0 && !m_ports[n - 1].claim;
}

void PpdevPortIo::startClaim(Port& p, int fd, const QString& path)
{
    installClaimInterrupt();
    auto c = std::make_shared<Claim>();
    c->fd = fd;
    c->path = path;
    c->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, m_claimTimeoutMs));
    std::thread worker([c, claim = m_claim] {
        // Only the interrupt may cut the claim short.
        sigset_t others;
        sigfillset(&others);
        sigdelset(&others, claimInterruptSignal());
        pthread_sigmask(SIG_SETMASK, &others, nullptr);
        int r = -1;
        int e = EINTR;
        bool go = true;
        {
            std::lock_guard<std::mutex> l(c->m);
            go = !c->abandoned;
        }
        if (go) {
            r = claim(c->fd);
            e = r == 0 ? 0 : errno;
        }
        std::lock_guard<std::mutex> l(c->m);
        c->done = true;
        c->result = r;
        c->error = e;
        if (c->abandoned) {
            if (r == 0) ::ioctl(c->fd, PPRELEASE);
            ::close(c->fd);
            c->fd = -1;
        }
        c->cv.notify_all();
    });
    c->thread = worker.native_handle();
    worker.detach();
    p.claim = c;
    std::unique_lock<std::mutex> l(c->m);
    c->cv.wait_for(l, kQuickClaim, [&] { return c->done; });
}

bool PpdevPortIo::finishClaim(Port& p)
{
    const std::shared_ptr<Claim> c = std::move(p.claim);
    if (c->result != 0) {
        m_error = c->path + QStringLiteral(": claim: ") + QString::fromLocal8Bit(std::strerror(c->error));
        ::close(c->fd);
        p.failed = true;
        p.failure = m_error;
        p.failErrno = c->error;
        p.failDevice = c->path;
        return false;
    }
    int forward = 0;
    ::ioctl(c->fd, PPDATADIR, &forward);
    p.fd = c->fd;
    return true;
}

void PpdevPortIo::abandonClaim(Port& p)
{
    const std::shared_ptr<Claim> c = std::move(p.claim);
    std::unique_lock<std::mutex> l(c->m);
    if (c->done) {
        if (c->result == 0) ::ioctl(c->fd, PPRELEASE);
        ::close(c->fd);
        return;
    }
    c->abandoned = true;
    // A signal that comes just before the worker enters the claim is lost:
    // send it again until the claim is back. While done is false under the
    // lock, the worker is still running.
    for (int i = 0; i < kInterruptTries && !c->done; ++i) {
        pthread_kill(c->thread, claimInterruptSignal());
        c->cv.wait_for(l, kInterruptWait, [&] { return c->done; });
    }
}

PpdevPortIo::Port* PpdevPortIo::port(int n)
{
    if (!m_started || n < 1 || n > int(m_ports.size())) return nullptr;
    Port& p = m_ports[n - 1];
    if (p.claim) {
        bool done = false;
        {
            std::lock_guard<std::mutex> l(p.claim->m);
            done = p.claim->done;
        }
        if (done) return finishClaim(p) ? &p : nullptr;
        if (std::chrono::steady_clock::now() < p.claim->deadline) return nullptr;  // reads give 0 meanwhile
        const QString path = p.claim->path;
        abandonClaim(p);
        m_error = path + QStringLiteral(": claim: timed out, another driver holds the port");
        p.failed = true;
        p.failure = m_error;
        p.failErrno = EBUSY;
        p.failDevice = path;
        return nullptr;
    }
    if (p.fd >= 0) return &p;
    if (p.failed) return nullptr;
    const QString path = m_deviceForPort(n);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        p.failErrno = errno;
        m_error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(p.failErrno));
        p.failed = true;
        p.failure = m_error;
        p.failDevice = path;
        return nullptr;
    }
    startClaim(p, fd, path);
    return port(n);
}

QString PpdevPortIo::openFailure(int n, int* error, QString* device) const
{
    const bool known = m_started && n >= 1 && n <= int(m_ports.size()) && m_ports[n - 1].failed;
    if (error) *error = known ? m_ports[n - 1].failErrno : 0;
    if (device) *device = known ? m_ports[n - 1].failDevice : QString();
    return known ? m_ports[n - 1].failure : QString();
}

bool PpdevPortIo::GetPortVal(quint16 address, quint8* value)
{
    int offset = -1;
    Port* p = port(lptPortForAddress(address, &offset));
    if (!p || !value) return false;
    unsigned char v = 0;
    switch (offset) {
    case 0:
        if (::ioctl(p->fd, PPRDATA, &v) != 0) return false;
        break;
    case 1:
        // ppdev hands over the raw status register: bit 7 is the inverted BUSY line.
        if (::ioctl(p->fd, PPRSTATUS, &v) != 0) return false;
        break;
    case 2:
        // ppdev keeps only the four line bits; the rest is what was last written.
        if (::ioctl(p->fd, PPRCONTROL, &v) != 0) return false;
        v = static_cast<unsigned char>((v & 0x0F) | (p->upperBits & 0xD0) | (p->reverse ? 0x20 : 0));
        break;
    default: return false;
    }
    *value = v;
    return true;
}

bool PpdevPortIo::SetPortVal(quint16 address, quint8 value)
{
    int offset = -1;
    Port* p = port(lptPortForAddress(address, &offset));
    if (!p) return false;
    switch (offset) {
    case 0: {
        unsigned char v = value;
        return ::ioctl(p->fd, PPWDATA, &v) == 0;
    }
    case 2: {
        const bool reverse = value & 0x20;
        if (reverse != p->reverse) {
            int dir = reverse ? 1 : 0;
            if (::ioctl(p->fd, PPDATADIR, &dir) != 0) return false;
            p->reverse = reverse;
        }
        p->upperBits = value & 0xF0;
        unsigned char lines = value & (PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT |
                                       PARPORT_CONTROL_SELECT);
        return ::ioctl(p->fd, PPWCONTROL, &lines) == 0;
    }
    default: return false;  // the status register is read-only
    }
}

namespace {
ParallelPortFactory& factory()
{
    static ParallelPortFactory f;
    return f;
}
std::unique_ptr<ParallelPortIo>& current()
{
    static std::unique_ptr<ParallelPortIo> p;
    return p;
}
}  // namespace

ParallelPortIo& PortIo()
{
    auto& p = current();
    if (!p) {
        if (factory()) p = factory()();
        if (!p) p = std::make_unique<PpdevPortIo>();
    }
    return *p;
}

void setParallelPortFactory(ParallelPortFactory f)
{
    if (current()) {
        current()->shutdown();
        current().reset();
    }
    factory() = std::move(f);
}

}  // namespace vx
