// The reply to the four memory-switch reads, as whatever the printer sends.
#include "FuzzReply.h"
#include "settings/core/MemSwFrames.h"

#include <cstddef>
#include <cstdint>

// Cuts a reply of acceptable length into its four blocks and builds the texts for each; the
// results are dropped, so only a failure inside the calls shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const QString& reply : fuzz::ReplyForms(fuzz::Bytes(data, size))) {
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
