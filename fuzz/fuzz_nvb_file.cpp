// NV bit image files as whatever a folder may hold: the reader must end with
// a clear result, keep its promises on what it returns, and write back what
// it read.
#include "graphics/core/NvbiFile.h"

#include <QDateTime>
#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vx::NvbiReadResult r = vx::NvbiParseImage(bytes);
    if (!r.ok()) {
        if (!r.image.columns.isEmpty()) std::abort();
        return 0;
    }
    const vx::NvbiSize s = r.image.size;
    if (s.x < 1 || s.x > vx::kNvbiMaxWidthBytes || s.y < 1 || s.y > vx::kNvbiMaxHeightBytes) std::abort();
    if (r.image.columns.size() > 8 * s.x) std::abort();
    for (const QString& c : r.image.columns) {
        if (c.size() != 2 * s.y) std::abort();
        if (vx::NvbiColumnHex(c).size() != 2 * s.y) std::abort();
        for (int row = 0; row < 8 * s.y; ++row) (void)vx::NvbiColumnDot(c, row);
    }
    // What was read writes back to a file that reads the same (as clean hex).
    vx::NvbiImage clean{s, {}};
    for (const QString& c : r.image.columns) clean.columns << vx::NvbiColumnHex(c);
    const QByteArray again = vx::NvbiWriteImage(clean, QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QLocale::c());
    const vx::NvbiReadResult back = vx::NvbiParseImage(again);
    if (!back.ok() || back.image.size != s || back.image.columns.size() != 8 * s.x) std::abort();
    for (int i = 0; i < clean.columns.size(); ++i)
        if (back.image.columns[i] != clean.columns[i]) std::abort();
    return 0;
}
