#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace vx {

// The twenty customized values of the printer's user area, in their fixed
// record order. The names index CvValues: Cv.CvValues[CvDensity].
enum CvIndex : int {
    CvDensity = 0,
    CvSpeed,
    CvPaperColor,
    Cv2ndDensity,
    CvPneSensitivity,
    CvAckPosition,
    CvInputBufferBusy,
    CvBaud,
    CvParity,
    CvBitLength,
    CvFlow,
    CvHeadDivision,
    CvHeadOverHeatRecovery,
    CvLfPower,
    CvLfStart,
    CvLfCover,
    CvLfCut,
    CvHighVoltage,
    CvLowVoltage,
    CvPaperWidth,
};
inline constexpr int kCvCount = 20;

// What the program knows of each value: its labels, its combo box, the
// printer code and function that write it, how the list position maps to
// the value (value = position + offset, for positions 0 to count - 1), and
// the default that SetCVInitialValue puts.
struct CvSpec {
    CvIndex index;
    const char* english;   // label caption
    const char* japanese;
    const char* combo;     // objectName of the combo box
    quint8 code;           // a of GS ( E functions 5/6 or 11/12 (0: none)
    quint8 function;       // write function: 5, 11, or 0 (never written on its own)
    int offset;
    int count;             // number of list items
    quint8 defaultValue;
};
const std::array<CvSpec, kCvCount>& CvSpecs();
const CvSpec& CvSpecOf(int index);

// The record: the last state loaded, received, registered or reset. Choosing
// an item in a combo box does not change it.
struct CvState {
    std::array<quint8, kCvCount> CvValues{};
};
extern CvState Cv;

// The defaults of SetCVInitialValue (second colour density 3).
std::array<quint8, kCvCount> CvDefaultValues();
// The record at program start: the defaults, except that the second colour
// density starts at 2.
void ResetCvState();
inline constexpr quint8 kCv2ndDensityAtStart = 2;

// The list position that shows a value (-1: the value is outside the list).
int CvListPosition(int index, int value);
// The value of a list position (-1: no such position).
int CvValueOfPosition(int index, int position);
// The same order the view sets its boxes in.
const std::array<CvIndex, kCvCount>& CvShowOrder();

// The item lists. The lists with named items are fixed; the line-feed,
// voltage and paper-width lists are generated at start-up.
QStringList CvItems(int index);
// The design-time list of the paper-width box (the density list), replaced
// at start-up by the 26 widths.
inline QStringList CvPaperWidthDesignItems() { return CvItems(CvDensity); }

// The hover hint of LblCVComment(index): "a=" and the code.
QString CvCodeHint(int index);

// The group labels LblCVFnction(0..2) of the three inner tabs.
QString CvFunctionLabel(int tab);

// The paper-name label beside the density box for list position k (0 to 14):
// "(" & DensityPaper(k) & ")"; empty for a position outside the list.
QString DensityPaperLabel(int position);

}  // namespace vx
