// The settings file reader: any bytes, then the writer's output of what was
// read must read back to the same file (a fixed point after one pass).
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"
#include "shell/core/Common.h"
#include "shell/core/SettingKeys.h"
#include "shell/core/SettingLine.h"

#include <cstddef>
#include <cstdint>

namespace {
using namespace vx;

const QDateTime kWhen(QDate(2026, 1, 1), QTime(0, 0));

void fresh(bool special, bool driver)
{
    ResetCommonState(QDate(2026, 1, 1));
    ResetCvState();
    ResetPrintConfigRecord();
    Common.SpecialMode = special;
    Common.NoDriverPrinter = !driver;
}

// The reader of the program, without the window: the registration check
// boxes are kept in checks.
void read(const QByteArray& data, CvRegisterChecks& checks)
{
    bool first = true;
    ReadTextLines(data, [&](const QString& line) {
        if (first) {
            first = false;
            return IsFileHeaderLine(line);
        }
        const auto s = ParseSettingLine(line, false);
        if (!s) return true;
        if (ApplyProgramKey(Common, s->key, s->value)) return true;
        const QString v = AsciiUpper(s->value);
        const PrinterKeyEffect e = ApplyMemSwCvKey(Common, Cv, s->key, v);
        if (e.kind == PrinterKeyEffect::CvCheck) {
            bool* box[3] = {&checks.regist, &checks.registIF, &checks.special};
            *box[e.check] = e.checked;
        } else if (e.kind == PrinterKeyEffect::NotMine) {
            const int n = ApplyPrintConfigSettingValue(s->key, v);
            if (n < -1 || n > 34) __builtin_trap();
        }
        return true;
    });
    if (Common.HistoryCount < 0 || Common.HistoryCount > 10) __builtin_trap();
    for (int i = 0; i < Common.HistoryCount; ++i)
        if (!IsHistoryPath(Common.HistoryFiles[i])) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool special = data[0] & 1;
    const bool driver = data[0] & 2;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    fresh(special, driver);
    CvRegisterChecks checks;
    read(bytes, checks);
    const QByteArray once = EncodeTextLines(SettingsFileLines(Common, Cv, checks, PrintConfigIniLines(), kWhen));

    fresh(special, driver);
    CvRegisterChecks checks2;
    read(once, checks2);
    const QByteArray twice = EncodeTextLines(SettingsFileLines(Common, Cv, checks2, PrintConfigIniLines(), kWhen));
    if (once != twice) __builtin_trap();
    return 0;
}
