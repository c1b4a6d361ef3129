// The parallel reverse channel: negotiation and nibble-mode reads against a
// peripheral whose status register reads whatever the input says, in both
// modes (data and device ID); and the device ID text of any block.
#include "FuzzReply.h"
#include "link/LPTReverse.h"
#include "platform/core/PortIo.h"
#include "shell/core/Common.h"

#include <cstdlib>
#include <memory>

namespace {
// Status reads take the input's bytes in turn, then read 40h (ACK high,
// nothing else), which ends any wait of the reverse channel within its count.
// Control and data read back what was written last.
struct Peripheral {
    const uint8_t* status = nullptr;
    size_t left = 0;
    quint8 control = 0xCC;
    quint8 data = 0;
} g_port;

class ScriptedPortIo final : public vx::ParallelPortIo {
public:
    bool init() override { return true; }
    void shutdown() override {}
    bool GetPortVal(quint16 address, quint8* value) override
    {
        switch (address & 3) {
        case 0: *value = g_port.data; break;
        case 1:
            if (g_port.left) {
                *value = *g_port.status++;
                --g_port.left;
            } else {
                *value = 0x40;
            }
            break;
        default: *value = g_port.control; break;
        }
        return true;
    }
    bool SetPortVal(quint16 address, quint8 value) override
    {
        if ((address & 3) == 0) g_port.data = value;
        if ((address & 3) == 2) g_port.control = value;
        return true;
    }
};

void checkDeviceIdText(const QString& hex)
{
    const QString text = vx::DeviceIdText(hex);
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126) std::abort();
    if (!text.isEmpty() && text.size() != (hex.size() - 4) / 2) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vx::setParallelPortFactory([] { return std::make_unique<ScriptedPortIo>(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const QString& hex : fuzz::ReplyForms(fuzz::Bytes(data, size))) checkDeviceIdText(hex);
    if (size == 0) return 0;

    // The first byte picks the mode; the rest is what the status port reads.
    const quint8 mode = (data[0] & 1) ? vx::kDeviceIdMode : vx::kNibbleMode;
    g_port = Peripheral{data + 1, size - 1};
    vx::Common.LptDelay = 0;
    const quint8 r = vx::LPTNegotiate(mode);
    if (r == 0) {
        const QString hex = vx::LPTReadNibbleData(mode);
        if (hex.size() % 2 != 0 || hex.size() > 2 * 201) std::abort();
        for (QChar c : hex)
            if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) std::abort();
        if (mode == vx::kDeviceIdMode) {
            // No more bytes than the length field's low byte asks for (but two).
            if (hex.size() >= 4 && hex.size() / 2 > qMax(2, vx::hexPairValue(hex, 2))) std::abort();
            checkDeviceIdText(hex);
        }
    } else if (r != 1 && (r & 0x87) != 3) {
        std::abort();
    }
    return 0;
}
