// The replies to the customized-value and serial-interface reads, as
// whatever the printer sends, parsed for each of the three groups.
#include "FuzzReply.h"
#include "settings/core/CvFrames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const QString& reply : fuzz::ReplyForms(fuzz::Bytes(data, size))) {
        for (vx::CvGroup g : {vx::CvGroup::User, vx::CvGroup::SerialIf, vx::CvGroup::Management}) {
            const vx::CvReplyResult r = vx::ParseCvReply(g, reply);
            for (const auto& [index, value] : r.taken) {
                // Every value taken lies in its list, so the view can show it.
                if (vx::CvListPosition(index, value) < 0) std::abort();
            }
            if (!r.refusedWhole && !r.rest.isEmpty()) std::abort();
            if (r.refusedWhole && r.rest != reply) std::abort();
            (void)vx::CvReportText(g, r, true, true);
        }
    }
    return 0;
}
