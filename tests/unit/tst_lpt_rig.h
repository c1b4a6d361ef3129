// The parallel-link test rig: the simulated HRV-450 behind a simulated
// IEEE 1284 peripheral, plugged into the program's port layer at one LPT
// address, and one program life on the parallel link.
#pragma once

#include "TestSupport.h"

#include "hrv450/simulator.h"
#include "parallel_peripheral.h"
#include "platform/core/Clock.h"
#include "platform/core/PortIo.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QList>
#include <memory>

namespace lpttest {

// What the program did to the port layer.
struct PortTrace {
    int inits = 0;
    int shutdowns = 0;
    qint64 statusReads = 0;
    QList<quint8> controlWrites;  // the last few thousand
    void clear() { *this = PortTrace{}; }
};

// The peripheral seen through the port layer at the registers of one LPT
// number; other addresses fail like absent hardware.
class PeripheralPortIo final : public vx::ParallelPortIo {
public:
    PeripheralPortIo(hrv450::ParallelPeripheral* p, int lptPort, PortTrace* trace)
        : m_p(p), m_port(lptPort), m_trace(trace)
    {
    }
    bool init() override
    {
        m_started = true;
        ++m_trace->inits;
        return true;
    }
    void shutdown() override
    {
        m_started = false;
        ++m_trace->shutdowns;
    }
    bool GetPortVal(quint16 address, quint8* value) override
    {
        int offset = -1;
        if (!m_started || vx::lptPortForAddress(address, &offset) != m_port) return false;
        switch (offset) {
        case 0: *value = m_p->readData(); return true;
        case 1:
            ++m_trace->statusReads;
            *value = m_p->readStatus();
            return true;
        case 2: *value = m_p->readControl(); return true;
        default: return false;
        }
    }
    bool SetPortVal(quint16 address, quint8 value) override
    {
        int offset = -1;
        if (!m_started || vx::lptPortForAddress(address, &offset) != m_port) return false;
        if (offset == 0) {
            m_p->writeData(value);
            return true;
        }
        if (offset == 2) {
            if (m_trace->controlWrites.size() > 4000) m_trace->controlWrites.remove(0, 2000);
            m_trace->controlWrites << value;
            m_p->writeControl(value);
            return true;
        }
        return false;
    }

private:
    hrv450::ParallelPeripheral* m_p;
    int m_port;
    PortTrace* m_trace;
    bool m_started = false;
};

struct RigOptions {
    bool special = true;
    bool japanese = false;
    int lptPort = 1;          // LptPort in the settings
    int peripheralPort = 1;   // where the peripheral is plugged in
    int ifTimeOut = 1;
    QStringList site;
    bool realPorts = false;   // the ppdev layer instead of the peripheral
    vx::ParallelPortFactory ports;  // a port layer of the test's own instead
};

// One program life on the parallel link with the peripheral on LPT1.
class Rig {
public:
    hrv450::Simulator sim;
    hrv450::ParallelPeripheral peripheral{&sim};
    PortTrace trace;
    std::unique_ptr<vxtest::Program> program;

    explicit Rig(RigOptions o = {})
    {
        sim.setRestartMs(100);
        if (o.ports) {
            vx::setParallelPortFactory(o.ports);
        } else if (!o.realPorts) {
            const int port = o.peripheralPort;
            vx::setParallelPortFactory(
                [this, port] { return std::make_unique<PeripheralPortIo>(&peripheral, port, &trace); });
        } else {
            vx::setParallelPortFactory({});
        }
        vxtest::ProgramOptions po;
        po.commandLine = o.special ? "-Q" : "";
        po.japanese = o.japanese;
        po.activate = false;
        po.site = o.site;
        program = std::make_unique<vxtest::Program>(std::move(po));
        vx::Common.Interface = vx::IfParallel;
        vx::Common.LptPort = quint8(o.lptPort);
        vx::Common.IfTimeOut = o.ifTimeOut;
        program->window().show();
        vxtest::waitFor([] { return !vx::Common.StartUpMode; });
        program->boxes.clear();
        vx::Common.CommError = false;
    }
    ~Rig()
    {
        program.reset();
        vx::setParallelPortFactory({});
    }
    vxtest::MsgBoxRecorder& boxes() { return program->boxes; }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : program->boxes.boxes) t << b.text;
        return t;
    }
};

}  // namespace lpttest
