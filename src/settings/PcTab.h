#pragma once
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vx {

// Printing-configuration tab: the six pages of SSTabPC with the 35 settings
// (label, one or two choice lists or the tab-position box, button ">"), and
// the configuration list with its buttons.
struct PcTab {
    QTabWidget* SSTabPC = nullptr;
    QWidget* Page[6] = {};

    // ---- settings pages
    QLabel* LblPCComment[35] = {};
    QPushButton* CmdPCListSet[35] = {};
    QComboBox *CboPCCodePage = nullptr, *CboPCINChar = nullptr, *CboPCFont = nullptr, *CboPCDLChar = nullptr;
    QComboBox *CboPCBold = nullptr, *CboPCULine = nullptr, *CboPCFontSizeX = nullptr, *CboPCFontSizeY = nullptr;
    QComboBox *CboPCReverse = nullptr, *CboPCSmooth = nullptr, *CboPCRightSPC = nullptr, *CboPCPaperColor = nullptr;
    QComboBox *CboPCLFPitch = nullptr, *CboPCAlign = nullptr, *CboPCLeftMargin = nullptr, *CboPCPrintArea = nullptr;
    QComboBox *CboPCPageDirection = nullptr, *CboPCBCHeight = nullptr, *CboPCBCWidth = nullptr;
    QComboBox *CboPCBCPosition = nullptr, *CboPCBCFont = nullptr, *CboPCKnjCode = nullptr, *CboPCKnjULine = nullptr;
    QComboBox *CboPCKnjSpaceL = nullptr, *CboPCKnjSpaceR = nullptr, *CboPCKnjSizeX = nullptr, *CboPCKnjSizeY = nullptr;
    QComboBox *CboPCKnjFont = nullptr, *CboPCKnjSetJIS = nullptr, *CboPCCalcPitchX = nullptr, *CboPCCalcPitchY = nullptr;
    QComboBox *CboPCASB = nullptr, *CboPCPESignal = nullptr, *CboPCPrintStop = nullptr, *CboPCPanelOperation = nullptr;
    QComboBox *CboPCDLEDC4Control = nullptr, *CboPCInvert = nullptr, *CboPC90Degree = nullptr;
    QLineEdit* TxtPCTabPosition = nullptr;
    QCheckBox* ChkPCKnjULine = nullptr;
    QLabel* LblPCASB = nullptr;
    QLabel* LblPCDLEControl = nullptr;
    QLabel* LblPCFontSize[2] = {};
    QLabel* LblPCKnjSize[2] = {};
    QLabel* LblPCKnjSpace[2] = {};
    QLabel* LblPCCalcPitch[2] = {};
    QLabel* LblPCInvalidValid = nullptr;
    QPushButton* CmdInitCommand = nullptr;
    QPushButton* CmdPCInit = nullptr;

    // ---- the list
    QListWidget* LstPrnCustom = nullptr;
    QLabel* LblPCCount = nullptr;
    QLabel* LblPCCmds = nullptr;
    QPushButton* CmdPCClear = nullptr;
    QPushButton* CmdPCDel = nullptr;
    QPushButton* CmdPCUpDown[2] = {};
    QPushButton* CmdPCSend = nullptr;
    QPushButton* CmdPCRegistSet = nullptr;
    QPushButton* CmdPCRegistInit = nullptr;

    // The combo box `which` (0, 1) of setting n; nullptr where the row has none.
    QComboBox* combo(int n, int which = 0) const { return Boxes[n][which]; }
    QComboBox* Boxes[35][2] = {};

    void build(QWidget* page);

private:
    void buildPages();
    void connectHandlers();
};

// ---- The record and the settings pages
// The record to its defaults; also ticks ChkCVRegist and ChkCVRegistIF and
// clears ChkCVRegistSpecial. Nothing is drawn or sent.
void ResetPrintConfigDefaults();
// Draws the record onto the pages; nothing is sent, the list is untouched.
void ShowPrintConfig();
// Sets the control(s) of setting n (0..34) to the record's value, running the
// control's own handler (the ASB label). For the settings-file reader.
void ShowPrintConfigSetting(int n);
// "Initial View".
void CmdPCInit_Click();
// LblPCASB follows the selected ASB value.
void CboPCASB_Click();
// Button ">" of setting Index: reads the row's controls into the record and
// hands the entry to the list. Asks nothing, shows nothing of its own.
void CmdPCListSet_Click(int Index);

// ---- The list
// Sends the command at once when CmdPCSend is hidden (a failed send adds no
// row), then appends the row; "LIST Full" at 50 rows.
void AddPCListEntry(const QString& Title, const QString& ValueText, const QString& HexCommand, const QString& Key,
                    const QString& FileValue);
// The "LIST Full" box.
void ShowPcListFull();
// Empties the list; asks first unless StartUpMode is true or Interactive false.
void CmdPCClear_Click();
void CmdPCUpDown_Click(int Index);
void CmdPCDel_Click();
void LstPrnCustom_Click();
// Sends every row in one frame (asks and shows the progress dialog only
// while Interactive); CommError is left for the caller.
void CmdPCSend_Click();
// Register and initial set (GS ( M fn 1, fn 3 m=1, ESC @).
void CmdPCRegistSet_Click();
// Return to initial set (GS ( M fn 3 m=0, ESC @).
void CmdPCRegistInit_Click();
// Printer reset (ESC @ and a printed line); empties the list in the immediate way.
void CmdInitCommand_Click();

}  // namespace vx
