#pragma once
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

namespace vx {

// One-byte access to the registers of a PC parallel port, addressed as on the
// PC: base + 0 data, base + 1 status, base + 2 control. Bit meanings are those
// of the PC registers (status bit 7 is the inverted BUSY line; control bits 0,
// 1 and 3 are inverted lines, bit 5 turns the data lines around).
class ParallelPortIo {
public:
    virtual ~ParallelPortIo() = default;
    // Starts and stops port access. A failed start is not fatal: every access
    // afterwards fails, and reads give 0.
    virtual bool init() = 0;
    virtual void shutdown() = 0;
    virtual bool GetPortVal(quint16 address, quint8* value) = 0;
    virtual bool SetPortVal(quint16 address, quint8 value) = 0;
    // Why the last access or start failed (for diagnostics only).
    virtual QString lastError() const { return {}; }
};

// The base addresses of LPT1 to LPT3.
constexpr std::array<quint16, 3> kLptBaseAddresses = {0x378, 0x278, 0x3BC};

// The LPT number (1 to 3) whose registers include address, and the register
// offset (0 data, 1 status, 2 control); 0 when no port has that address.
int lptPortForAddress(quint16 address, int* offset = nullptr);

// The Linux parallel-port device interface (ppdev). Each LPT number maps to a
// device (`deviceForPort`, by default the site settings' LPTn), opened and
// claimed on its first access after init(); a device that is missing or cannot
// be claimed stays failed until the next init().
class PpdevPortIo final : public ParallelPortIo {
public:
    explicit PpdevPortIo(std::function<QString(int)> deviceForPort = {});
    ~PpdevPortIo() override;

    bool init() override;
    void shutdown() override;
    bool GetPortVal(quint16 address, quint8* value) override;
    bool SetPortVal(quint16 address, quint8 value) override;
    QString lastError() const override { return m_error; }

private:
    struct Port {
        int fd = -1;
        bool failed = false;
        bool reverse = false;     // data drivers off (control bit 5)
        quint8 upperBits = 0xC0;  // control bits 4 to 7 as last written
    };
    Port* port(int n);
    void closeAll();

    std::function<QString(int)> m_deviceForPort;
    std::array<Port, 3> m_ports;
    bool m_started = false;
    QString m_error;
};

using ParallelPortFactory = std::function<std::unique_ptr<ParallelPortIo>()>;

// The port layer the parallel link uses, made by the installed factory on
// first use (the ppdev one unless a test installed its own).
ParallelPortIo& PortIo();
// Installs a factory (an empty one restores ppdev) and drops the current port
// layer, shutting it down; the next PortIo() makes a new one.
void setParallelPortFactory(ParallelPortFactory factory);

}  // namespace vx
