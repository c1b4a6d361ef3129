#pragma once
// The printing configuration: the record of the 35 settings, their commands,
// the configuration list and the settings-file vocabulary. No widgets here.
//
// ---- For the settings-file and customization-file code ----------------------
//
// Reading a key (the printing-configuration part of ApplySettingValue):
//
//     const int n = ApplyPrintConfigSettingValue(Key, Value); // Key, Value upper-cased and trimmed
//     if (n >= 0) {                      // a printing-configuration key: the record is set
//         if (Common.StartUpMode) return 255;
//         ShowPrintConfigSetting(n);     // settings/PcTab.h: its control shows the value
//         return n;                      // 0..34, for CmdPCListSet_Click(n)
//     }
//     // n == -1: not a printing-configuration key
//
// Writing the settings file: after "[Printer Customize]" write the lines of
// PrintConfigIniLines() in order (empty when the record is at its defaults).
//
// Writing a customization file: after "[Printer Customize]" write the lines of
// PrintConfigListLines() (the stored line of every list row, in list order).
//
// Opening a customization file: CmdPCInit_Click() and CmdPCClear_Click()
// (settings/PcTab.h), then the lines through ApplySettingValue, replaying
// CmdPCListSet_Click(n) when automatic registration is on, then
// ShowPrintConfig().
// -------------------------------------------------------------------------------

#include <QString>
#include <QStringList>
#include <array>

namespace vx {

inline constexpr int kPcSettingCount = 35;
inline constexpr int kPcListLimit = 50;
inline constexpr int kPcTabPositionMax = 29;

// The value last chosen for each setting (not what the printer holds).
struct PrintConfigState {
    quint8 PcCodePage = 0;
    quint8 PcInternationalChar = 0;
    quint8 PcFont = 0;
    quint8 PcDownloadChar = 0;
    quint8 PcBold = 0;
    quint8 PcUnderLine = 0;
    quint8 PcSizeX = 1;
    quint8 PcSizeY = 1;
    quint8 PcReverse = 0;
    quint8 PcSmooth = 0;
    quint8 PcRightSpace = 0;
    quint8 PcPrintColor = 0;
    qint16 PcLfPitch = 0;  // 0: 1/6 inch; k: k - 1 vertical motion units
    quint8 PcAlignment = 0;
    qint16 PcLeftMargin = 0;
    qint16 PcPrintArea = 576;
    quint8 PcPageDirection = 0;
    // Element 0 is the count, elements 1..count the positions.
    std::array<quint8, 31> PcTabPositionList{5, 7, 15, 23, 31, 39};
    QString PcTabPosition = QStringLiteral("7,15,23,31,39");
    quint8 PcInvert = 0;
    quint8 Pc90DegreeTurn = 0;
    quint8 PcBarcodeHeight = 162;
    quint8 PcBarcodeWidth = 3;
    quint8 PcBarcodeHriPosition = 0;
    quint8 PcBarcodeHriFont = 0;
    quint8 PcKanjiCode = 0;
    quint8 PcKanjiUnderLine = 0;
    quint8 PcKanjiSpaceL = 0;
    quint8 PcKanjiSpaceR = 0;
    quint8 PcKanjiSizeX = 1;
    quint8 PcKanjiSizeY = 1;
    quint8 PcKanjiSizeUnderLine = 0;
    quint8 PcKanjiFont = 0;
    quint8 PcKanjiSetJis = 0;
    quint8 PcAsb = 2;
    quint8 PcCalcPitchX = 0;
    quint8 PcCalcPitchY = 0;
    quint8 PcPeSignal = 3;
    quint8 PcPrintStop = 1;
    quint8 PcPanelOperation = 0;
    quint8 PcDleDc4Control = 1;

    bool operator==(const PrintConfigState&) const = default;
};
extern PrintConfigState PrintConfig;

// The record to its defaults (the state part of ResetPrintConfigDefaults).
void ResetPrintConfigRecord();

// ---- The settings, by number (the index of CmdPCListSet and LblPCComment)

struct PcSettingSpec {
    const char* tooltip;     // tool tip of LblPCComment(n): the command's name
    const char* title;       // title of the list row
    const char* key;         // file key after "PC" (list lines, long key)
    const char* commandKey;  // the command-alias key, upper case, with "PC"
    const char* control;     // objectName of the row's first control
    const char* control2;    // second control, or nullptr
    int page;                // page of SSTabPC
};
const PcSettingSpec& PcSetting(int n);

// The fixed items of a combo box of the tab (every text begins with a blank);
// the generated lists (CboPCRightSPC, CboPCLFPitch, ...) come from the common
// module. Empty for an unknown name.
QStringList PcFixedItems(const QString& control);
// Whether a control's list is generated at start-up rather than fixed.
bool PcGeneratedList(const QString& control);

// What a row's controls hold: the selected index of its first and second
// combo box, the check box of the kanji-size row, the tab-position text.
struct PcControls {
    int index = 0;
    int index2 = 0;
    bool checked = false;
    QString text;
    bool operator==(const PcControls&) const = default;
};

// The finished entry of a setting button.
struct PcEntry {
    QString Title, ValueText, HexCommand, Key, FileValue;
};

// Steps 1 and 2 of the setting button n: stores the controls' values in the
// record and builds the list entry. For the tab-position row the normalised
// text is the entry's ValueText (and the record's PcTabPosition).
PcEntry PrintConfigSet(int n, const PcControls& controls);
// The control positions that show the record's value of setting n.
PcControls PrintConfigShown(int n);

// The tab-position text box, normalised: numbers 1..99, at most 29, in the
// order typed; a word of three or more characters is skipped, a word of value
// zero (or not starting with a digit) ends the list.
struct PcTabPositions {
    std::array<quint8, 31> list{};
    QString text;
};
PcTabPositions NormaliseTabPositions(const QString& text);
QString TabPositionCommand(const std::array<quint8, 31>& list);

// The caption of LblPCASB for an ASB value (empty for one outside 0..15).
QString PcAsbCaption(int index);
inline constexpr const char* kPcAsbInitialCaption = "Offline";

// ---- The settings files

// Applies one key of the printing configuration to the record (keys and
// values upper-cased and trimmed). Returns the setting number 0..34 for a
// printing-configuration key, whether or not its value was accepted, and -1
// for any other key (nothing changed).
int ApplyPrintConfigSettingValue(const QString& Key, const QString& Value);
// The "[Printer Customize]" lines of the settings file for the record, in
// order; a value at its default is not written.
QStringList PrintConfigIniLines();

// ---- The configuration list

// Rows 0..rows.size()-1; entry i of both arrays belongs to row i. Index 50
// never holds a row.
struct PcListState {
    QStringList rows;  // texts of LstPrnCustom
    std::array<QString, kPcListLimit + 1> PrnCustomCmd;
    std::array<QString, kPcListLimit + 1> PrnCustomLine;
    int selected = -1;
    int count() const { return static_cast<int>(rows.size()); }
};
extern PcListState PcList;

// " " & title & " >> " & value text.
QString PcRowText(const QString& title, const QString& valueText);
// "PC" & key & "= " & the file value without blanks at either end.
QString PcFileLine(const QString& key, const QString& fileValue);
// "n/50".
QString PcCountText(int rows);
// The command as pairs, each followed by one blank (LblPCCmds).
QString PcCommandPairs(const QString& hex);

// Appends a row and selects it; false (nothing changed) when the list is full.
bool PcListAdd(PcListState& list, const QString& rowText, const QString& command, const QString& line);
// Empties the rows and all 51 entries; nothing selected.
void PcListClear(PcListState& list);
// Moves the selected row up (Index 0) or down (1) and keeps it selected;
// false when that move is not possible.
bool PcListMove(PcListState& list, int Index);
// Deletes the selected row; the row now at its place, else the new last row,
// is selected. False when nothing was selected.
bool PcListDelete(PcListState& list);
// Whether the up and down moves are possible for the selected row.
bool PcListCanMoveUp(const PcListState& list);
bool PcListCanMoveDown(const PcListState& list);

// The frame of a send of the whole list: the rows' commands in order; on the
// Windows printer driver link "0D0A" after every fifth row. The stored line
// of a row without a command is emptied.
QString PcListSendFrame(PcListState& list, bool windowsDriver);
// The stored lines of the rows, in list order (the customization file).
QStringList PrintConfigListLines();

// ---- Fixed frames
// GS ( M fn 1 (save working settings), fn 3 m=1 (initialize from storage), ESC @.
inline constexpr const char* kPcRegistSetFrame = "1D284D020001011D284D020003011B40";
// GS ( M fn 3 m=0 (initialize from the factory values), ESC @.
inline constexpr const char* kPcRegistInitFrame = "1D284D020003001B40";
// A line feed, ESC @, "Printer Initialization", six line feeds.
QString PrinterResetFrame();

}  // namespace vx
