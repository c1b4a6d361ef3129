/*
 * Holds the record of the twenty customized values and the fixed table that describes them. The
 * table links each value's record position to its code, write function, list offset and default,
 * and the conversion functions here work from it instead of keeping ranges of their own.
 * ResetCvState puts the record in its starting state; after that the lists and positions serve the
 * view, while the codes and functions serve the frames.
 */
#include "CvState.h"

#include "shell/core/Common.h"

namespace vx {

// All zeros until ResetCvState runs, and zero is outside the list of several values, such as the
// speed or the paper width.
CvState Cv;

namespace {
// clang-format off
const std::array<CvSpec, kCvCount> kSpecs{{
    {CvDensity,              "Print Density",              "印字濃度",                           "CboCVDensity",      5,   5,  0, 15,   6},
    {CvSpeed,                "Print Speed",                "印字速度",                           "CboCVSpeed",        6,   5,  1,  9,   9},
    {CvPaperColor,           "Print Paper",                "印字用紙",                           "CboCVPaper",        116, 5,  1,  2,   1},
    {Cv2ndDensity,           "2nd Color Density",          "第２色印字濃度",                     "CboCV2ndDensity",   209, 0,  2,  5,   3},
    {CvPneSensitivity,       "PNE Sensitivity",            "ＰＮＥ感度",                         "CboCVPNE",          207, 5,  1,  6,   4},
    {CvAckPosition,          "Ack Position",               "ＡＣＫ信号位置",                     "CboCVAckPosition",  201, 5,  1,  3,   1},
    {CvInputBufferBusy,      "Input Buffer Size for Busy", "ＢＵＳＹ出力／解除受信バッファサイズ", "CboCVBufferBusy",   202, 5,  1,  4,   1},
    {CvBaud,                 "Baud rate",                  "ボーレート",                         "CboCVBaud",         1,   11, 0,  5,   3},
    {CvParity,               "Parity Bit",                 "パリティビット",                     "CboCVParity",       2,   11, 0,  3,   0},
    {CvBitLength,            "Bit Length",                 "ビット長",                           "CboCVBitLen",       4,   11, 7,  2,   8},
    {CvFlow,                 "Flow Control",               "フロー制御",                         "CboCVFlow",         3,   11, 0,  2,   0},
    {CvHeadDivision,         "Head Division",              "ヘッド分割数",                       "CboCVHeadDivision", 97,  5,  0,  2,   0},
    {CvHeadOverHeatRecovery, "Head heat recovery Temp.",   "ヘッドヒート復帰温度",               "CboCVHeadHeat",     206, 5,  0,  6,   0},
    {CvLfPower,              "LF when power-ON",           "電源ON時LF動作",                     "CboCVLFPower",      203, 5,  0, 256,  8},
    {CvLfStart,              "LF when print start",        "印字開始時LF動作",                   "CboCVLFStart",      208, 5,  0, 256,  0},
    {CvLfCover,              "LF after cover close",       "カバー閉じ後LF動作",                 "CboCVLFCover",      204, 5,  0, 256,  8},
    {CvLfCut,                "LF after auto cut",          "ＡＣ動作後LF動作",                   "CboCVLFCut",        205, 5,  0, 256,  0},
    {CvHighVoltage,          "High voltage value",         "高電圧エラー検出",                   "CboCVHighVolt",     210, 5,  0, 256, 201},
    {CvLowVoltage,           "Low voltage value",          "低電圧エラー検出",                   "CboCVLowVolt",      211, 5,  0, 256, 123},
    {CvPaperWidth,           "Paper Width",                "用紙幅",                             "CboCVPaperWidth",   117, 5, 58, 26,  80},
}};
// clang-format on

const std::array<CvIndex, kCvCount> kShowOrder{
    CvDensity, CvSpeed,        CvPaperColor,           Cv2ndDensity,  CvPneSensitivity, CvAckPosition, CvInputBufferBusy,
    CvBaud,    CvParity,       CvBitLength,            CvFlow,        CvHeadDivision,   CvHeadOverHeatRecovery,
    CvHighVoltage, CvLowVoltage, CvLfPower,            CvLfStart,     CvLfCover,        CvLfCut,       CvPaperWidth};

// Reads the bytes as Latin-1, so only literals within that character set may be passed; Japanese
// texts would come out garbled.
QStringList latin(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items) out << QString::fromLatin1(i);
    return out;
}
}  // namespace

const std::array<CvSpec, kCvCount>& CvSpecs() { return kSpecs; }

// Clamps instead of failing: -1 gives the density entry and 20 the paper width. The table is read
// by position, so its rows must stay in the order of CvIndex.
const CvSpec& CvSpecOf(int index) { return kSpecs[static_cast<size_t>(qBound(0, index, kCvCount - 1))]; }

// Differs from the record order in one point: the two voltages come before the four line-feed
// values.
const std::array<CvIndex, kCvCount>& CvShowOrder() { return kShowOrder; }

// Places each default by the row's own index field.
std::array<quint8, kCvCount> CvDefaultValues()
{
    std::array<quint8, kCvCount> v{};
    for (const CvSpec& s : kSpecs) v[s.index] = s.defaultValue;
    return v;
}

// The second colour density is set last because the defaults have just put 3 there; the record
// starts with 2.
void ResetCvState()
{
    Cv = CvState{};
    Cv.CvValues = CvDefaultValues();
    Cv.CvValues[Cv2ndDensity] = kCv2ndDensityAtStart;
}

// Subtracts the offset: paper width 80 is position 80 - 58 = 22, and bit length 8 is position 1.
// Unlike CvSpecOf, a bad index is not clamped but gives -1.
int CvListPosition(int index, int value)
{
    if (index < 0 || index >= kCvCount) return -1;
    const CvSpec& s = kSpecs[index];
    const int k = value - s.offset;
    // The upper limit is exclusive: with 15 densities, 14 is the last position and 15 gives -1.
    return k >= 0 && k < s.count ? k : -1;
}

// The reverse of CvListPosition: speed position 8 gives 9. A position of -1, which a combo box
// reports when nothing is selected, gives -1 rather than a value below the offset.
int CvValueOfPosition(int index, int position)
{
    if (index < 0 || index >= kCvCount) return -1;
    const CvSpec& s = kSpecs[index];
    return position >= 0 && position < s.count ? position + s.offset : -1;
}

// The order and number of the items must match the table's offset and count, because a position is
// turned into a value by arithmetic alone. In the density list " 100%" stands at position 6, which
// is also the default value.
QStringList CvItems(int index)
{
    switch (index) {
    case CvDensity:
        return latin({"  70%", "  75%", "  80%", "  85%", "  90%", "  95%", " 100%", " 105%", " 110%", " 115%",
                      " 120%", " 125%", " 130%", " 135%", " 140%"});
    case CvSpeed: {
        QStringList l;
        for (int n = 1; n <= 9; ++n) l << QStringLiteral(" Level %1").arg(n);
        return l;
    }
    case CvPaperColor: return latin({" Single", " 2 Colors"});
    case Cv2ndDensity: return latin({" x 2", " x 3", " x 4", " x 5", " x 6"});
    case CvPneSensitivity: return latin({"  50ms", " 100ms", " 150ms", " 200ms", " 300ms", " 500ms"});
    case CvAckPosition: return latin({" in Busy", " while Busy", " after Busy"});
    case CvInputBufferBusy:
        return latin({" 128/256 bytes   16/26 bytes", " 128/512 bytes   16/40 bytes", "  72/256 bytes   30/50 bytes",
                      "  72/512 bytes   30/60 bytes"});
    case CvBaud: return latin({"  2400 bps", "  4800 bps", "  9600 bps", " 19200 bps", " 38400 bps"});
    case CvParity: return latin({" None", " Odd", " Even"});
    // The offset is 7 here, so the first item stands for 7 and the second for 8.
    case CvBitLength: return latin({" 7 bits", " 8 bits"});
    case CvFlow: return latin({" DTR/DSR", " XON/XOFF"});
    case CvHeadDivision: return latin({" 2 divisions", " 4 divisions"});
    case CvHeadOverHeatRecovery: return latin({" 60 deg.", " 55 deg.", " 50 deg.", " 45 deg.", " 40 deg.", " 35 deg."});
    // The four line-feed values share one list, just as they share offset 0 and a count of 256.
    case CvLfPower:
    case CvLfStart:
    case CvLfCover:
    case CvLfCut: return LineFeedItems();
    case CvHighVoltage:
    case CvLowVoltage: return VoltageItems();
    case CvPaperWidth: return PaperWidthItems();
    // An unknown index gives an empty list, not the nearest value's list.
    default: return {};
    }
}

QString CvCodeHint(int index) { return QStringLiteral("a=%1").arg(CvSpecOf(index).code); }

// Tab 1 is the serial interface, written with function 11; any other number gets the label of
// function 5.
QString CvFunctionLabel(int tab) { return tab == 1 ? QStringLiteral("Fn=11") : QStringLiteral("Fn=5"); }

// The limit is taken from the array's own size, so a position of -1 or one past the end gives an
// empty label instead of an invalid access.
QString DensityPaperLabel(int position)
{
    if (position < 0 || position >= static_cast<int>(Common.DensityPaper.size())) return {};
    return QLatin1Char('(') + Common.DensityPaper[static_cast<size_t>(position)] + QLatin1Char(')');
}

}  // namespace vx
