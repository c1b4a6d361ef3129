// The printing-configuration keys of the settings and customization files:
// any key and value leaves the record inside its ranges (so drawing it always
// selects an existing item), and the settings-file lines of the result read
// back to the same record.
#include "settings/core/PrintConfig.h"

#include <cstddef>
#include <cstdint>

namespace {
bool inRanges(const vx::PrintConfigState& p)
{
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (!in(p.PcCodePage, 0, 12) || !in(p.PcInternationalChar, 0, 13) || !in(p.PcFont, 0, 2) ||
        !in(p.PcDownloadChar, 0, 1) || !in(p.PcBold, 0, 1) || !in(p.PcUnderLine, 0, 2) || !in(p.PcSizeX, 1, 8) ||
        !in(p.PcSizeY, 1, 8) || !in(p.PcReverse, 0, 1) || !in(p.PcSmooth, 0, 1) || !in(p.PcPrintColor, 0, 1) ||
        !in(p.PcLfPitch, 0, 256) || !in(p.PcAlignment, 0, 2) || !in(p.PcLeftMargin, 0, 576) ||
        !in(p.PcPrintArea, 0, 576) || !in(p.PcPageDirection, 0, 3) || !in(p.PcTabPositionList[0], 0, 29) ||
        !in(p.PcInvert, 0, 1) || !in(p.Pc90DegreeTurn, 0, 1) || !in(p.PcBarcodeWidth, 2, 6) ||
        !in(p.PcBarcodeHriPosition, 0, 3) || !in(p.PcBarcodeHriFont, 0, 2) || !in(p.PcKanjiCode, 0, 1) ||
        !in(p.PcKanjiUnderLine, 0, 2) || !in(p.PcKanjiSizeX, 1, 2) || !in(p.PcKanjiSizeY, 1, 2) ||
        !in(p.PcKanjiFont, 0, 1) || !in(p.PcKanjiSetJis, 0, 1) || !in(p.PcAsb, 0, 15) || !in(p.PcPeSignal, 0, 3) ||
        !in(p.PcPrintStop, 0, 1) || !in(p.PcPanelOperation, 0, 1) || !in(p.PcDleDc4Control, 0, 1))
        return false;
    for (int i = 1; i <= p.PcTabPositionList[0]; ++i)
        if (!in(p.PcTabPositionList[static_cast<size_t>(i)], 1, 99)) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines of KEY=VALUE, as the file readers hand them on.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vx::ResetPrintConfigRecord();
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const int n = vx::ApplyPrintConfigSettingValue(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed().toUpper());
        if (n < -1 || n >= vx::kPcSettingCount) __builtin_trap();
        if (!inRanges(vx::PrintConfig)) __builtin_trap();
    }
    vx::PrintConfigState got = vx::PrintConfig;
    // An empty tab list has no line of its own (an empty value is not a
    // setting line): it comes back as the default list.
    if (got.PcTabPosition.isEmpty()) {
        const vx::PrintConfigState defaults;
        got.PcTabPosition = defaults.PcTabPosition;
        got.PcTabPositionList = defaults.PcTabPositionList;
    }
    // A tab-position word keeps what it was written with, white space other
    // than blanks included; at the end of the value such white space is
    // trimmed off with the line when the file is read again.
    const QStringList lines = vx::PrintConfigIniLines();
    got.PcTabPosition = got.PcTabPosition.trimmed();
    vx::ResetPrintConfigRecord();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (vx::ApplyPrintConfigSettingValue(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed().toUpper()) < 0)
            __builtin_trap();
    }
    // The size row's check box is not a file setting; the rest must survive.
    vx::PrintConfig.PcKanjiSizeUnderLine = got.PcKanjiSizeUnderLine;
    if (!(vx::PrintConfig == got)) __builtin_trap();
    return 0;
}
