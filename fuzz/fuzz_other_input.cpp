// What the Other tab takes from outside: whatever the printer sent, shown in
// the receive-data box; raw text or digits typed for sending; a serial
// number typed or pasted into its field.
#include "link/core/HexCodec.h"
#include "settings/core/OtherFrames.h"
#include "settings/core/SerialNoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The box lists every received byte once.
    const QString shown = vx::ReceiveDataText(vx::bytesToHex(bytes), false);
    if (shown.count(QStringLiteral("h, ")) != bytes.size()) std::abort();
    (void)vx::ReceiveDataText(QString::fromLatin1(bytes), true);

    const QString typed = QString::fromUtf8(bytes);
    const int repeat = size ? data[0] : 1;
    for (bool hex : {false, true}) {
        if (!vx::SendDataEnabled(typed, hex)) continue;
        (void)vx::hexToBytes(vx::RawSendFrame(typed, hex, true, repeat));
    }

    // A frame is sent whole or not at all: enter, fn F0h with ten bytes, leave.
    const QString frame = vx::SerialNumberFrame(typed);
    if (!frame.isEmpty() && vx::hexToBytes(frame).size() != 8 + 16 + 9) std::abort();
    if (frame.isEmpty() == vx::SerialNoSingleByte(typed)) std::abort();
    return 0;
}
