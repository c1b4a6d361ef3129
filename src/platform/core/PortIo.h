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
    // Why LPT number n could not be opened or claimed since init(), as
    // "device: reason", with the system's error number in *error and the
    // device in *device; empty while it is usable or not tried yet.
    virtual QString openFailure(int /*n*/, int* error, QString* device = nullptr) const
    {
        if (error) *error = 0;
        if (device) device->clear();
        return {};
    }
    // How long taking a port from another user may last (the link's time-out).
    virtual void setClaimTimeout(int /*ms*/) {}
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
//
// The claim (PPCLAIM) sleeps while another driver holds the port, so it runs
// on a worker thread: accesses fail (reads give 0) while it is pending, and a
// claim still pending after the claim time-out is interrupted and the port
// counts as failed. The window never waits for it.
class PpdevPortIo final : public ParallelPortIo {
public:
    // claim: takes the opened device for us; 0 or -1 with errno, like the
    // ioctl it stands for (tests give their own).
    using ClaimFunction = std::function<int(int fd)>;
    explicit PpdevPortIo(std::function<QString(int)> deviceForPort = {}, ClaimFunction claim = {});
    ~PpdevPortIo() override;

    bool init() override;
    void shutdown() override;
    bool GetPortVal(quint16 address, quint8* value) override;
    bool SetPortVal(quint16 address, quint8 value) override;
    QString lastError() const override { return m_error; }
    void setClaimTimeout(int ms) override { m_claimTimeoutMs = ms; }
    QString openFailure(int n, int* error, QString* device = nullptr) const override;
    // Whether LPT number n is open and claimed.
    bool isClaimed(int n) const;

private:
    struct Claim;
    struct Port {
        int fd = -1;
        bool failed = false;
        QString failure;    // why it failed: "device: reason"
        int failErrno = 0;  // and the system's error number
        QString failDevice;  // and the device
        bool reverse = false;     // data drivers off (control bit 5)
        quint8 upperBits = 0xC0;  // control bits 4 to 7 as last written
        std::shared_ptr<Claim> claim;  // pending on the worker
    };
    Port* port(int n);
    void startClaim(Port& p, int fd, const QString& path);
    bool finishClaim(Port& p);
    void abandonClaim(Port& p);
    void closeAll();

    std::function<QString(int)> m_deviceForPort;
    ClaimFunction m_claim;
    std::array<Port, 3> m_ports;
    bool m_started = false;
    int m_claimTimeoutMs = 7000;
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
