#include "PortIo.h"

#include "Site.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

PpdevPortIo::PpdevPortIo(std::function<QString(int)> deviceForPort)
    : m_deviceForPort(deviceForPort ? std::move(deviceForPort) : [](int n) { return Site().lptDevice(n); })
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
        if (p.fd >= 0) {
            ::ioctl(p.fd, PPRELEASE);
            ::close(p.fd);
        }
        p = Port{};
    }
}

PpdevPortIo::Port* PpdevPortIo::port(int n)
{
    if (!m_started || n < 1 || n > int(m_ports.size())) return nullptr;
    Port& p = m_ports[n - 1];
    if (p.fd >= 0) return &p;
    if (p.failed) return nullptr;
    const QString path = m_deviceForPort(n);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        m_error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        p.failed = true;
        return nullptr;
    }
    // PPCLAIM waits while another driver holds the port; an idle lp driver does not.
    if (::ioctl(fd, PPCLAIM) != 0) {
        m_error = path + QStringLiteral(": claim: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        p.failed = true;
        return nullptr;
    }
    int forward = 0;
    ::ioctl(fd, PPDATADIR, &forward);
    p.fd = fd;
    return &p;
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
