// The reply to the four memory-switch reads, as whatever the printer sends.
#include "link/core/HexCodec.h"
#include "settings/core/MemSwFrames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& reply : {vx::bytesToHex(bytes), QString::fromLatin1(bytes)}) {
        if (!vx::MemSwReplyLengthOk(reply)) continue;
        for (int k = 0; k < 4; ++k) {
            const vx::MemSwBlock b = vx::MemSwReplyBlock(reply, k);
            (void)vx::MemSwBlockErrorText(true, k, b.hex);
            (void)vx::MemSwBlockShownText(k, b.hex);
        }
        (void)vx::MemSwReadFailedText(true, reply);
    }
    return 0;
}
