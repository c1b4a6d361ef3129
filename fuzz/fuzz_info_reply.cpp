// The replies to the model check (GS I 1), the identity reads (GS I 1 to 3,
// 65 to 69, 250) and the DIP-switch read (GS I 112), as whatever the printer
// sends.
#include "FuzzReply.h"
#include "settings/core/InfoReplies.h"
#include "settings/core/ModelIdTable.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const QString& reply : fuzz::ReplyForms(fuzz::Bytes(data, size))) {
        for (bool japanese : {false, true}) {
            // Only the HRV-450's own id passes without a question.
            if (vx::ModelIdAccepted(reply) != (reply == QLatin1String(vx::kHrv450ModelId))) std::abort();
            const QString prompt = vx::ModelCheckPrompt(reply, japanese);
            if (!prompt.contains(vx::DetectedModelName(reply, japanese))) std::abort();
        }
        for (quint8 n : {1, 2, 3, 65, 66, 67, 68, 69, 112, 250}) {
            // A refused reply never reads as accepted, whatever the mode.
            const vx::InfoShown normal = vx::InfoReplyShown(n, reply, false);
            const vx::InfoShown special = vx::InfoReplyShown(n, reply, true);
            if (normal.accepted && !special.accepted) std::abort();
            if (vx::InfoBlockAccepted(reply, n)) {
                const QString block = vx::InfoBlockData(reply);
                if (block.size() != reply.size() - 4) std::abort();
                if (n == 68 && vx::SerialNoFieldText(vx::HexToText(block)).size() != 10) std::abort();
            }
        }
        quint8 dip = 0;
        const bool taken = vx::DipSwitchByte(reply, &dip);
        if (taken != vx::InfoBlockAccepted(reply, 112)) std::abort();
        for (bool japanese : {false, true}) {
            if (!taken) {
                if (vx::DipSwitchErrorText(reply, true, japanese) != QLatin1String("DIP SW data Error: ") + reply)
                    std::abort();
                continue;
            }
            const vx::DipSwitchView v = vx::DecodeDipSwitch(dip, japanese);
            const auto prefixes = vx::DipSwitchPrefixes(japanese);
            for (int k = 0; k < 8; ++k) {
                if (v.on[k] != bool((dip >> k) & 1)) std::abort();
                if (!v.tooltips[k].startsWith(prefixes[k])) std::abort();
            }
        }
    }
    return 0;
}
