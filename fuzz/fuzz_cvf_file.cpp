// The customization file reader: any bytes; the memory switches and
// customized values it read must survive the writer and a second read.
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"
#include "shell/core/Common.h"
#include "shell/core/CvfFile.h"

#include <cstddef>
#include <cstdint>

namespace {
using namespace vx;

// A fixed time, so the clock cannot make the two written files differ.
const QDateTime kWhen(QDate(2026, 1, 1), QTime(0, 0));

// Common, Cv and the print configuration record outlive a call, so each read starts from here;
// otherwise values left by the first read could hide a loss in the second.
void fresh(bool special)
{
    ResetCommonState(QDate(2026, 1, 1));
    Cv.CvValues = CvDefaultValues();
    ResetPrintConfigRecord();
    Common.SpecialMode = special;
}

void read(const QByteArray& data)
{
    ReadCvfData(data, [](const QString& key, const QString& value) {
        for (QChar c : key + value)
            if (c >= u'a' && c <= u'z') __builtin_trap();  // both arrive upper-cased
        // The print configuration is offered only the keys that the memory switches and customized
        // values disown.
        if (ApplyMemSwCvKey(Common, Cv, key, value).kind == PrinterKeyEffect::NotMine) {
            const int n = ApplyPrintConfigSettingValue(key, value);
            if (n < -1 || n > 34) __builtin_trap();
        }
    });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool special = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    fresh(special);
    read(bytes);
    const QByteArray once = EncodeTextLines(CvfFileLines(Common, Cv, {}, kWhen));
    fresh(special);
    read(once);
    const QByteArray twice = EncodeTextLines(CvfFileLines(Common, Cv, {}, kWhen));
    // The two written files are compared, not the input, which may hold lines the writer does not
    // produce.
    if (once != twice) __builtin_trap();
    return 0;
}
