#pragma once
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vx {

// Printing-configuration tab: the settings pages of SSTabPC and the list.
struct PcTab {
    QTabWidget* SSTabPC = nullptr;
    QWidget* Page[6] = {};
    QListWidget* LstPrnCustom = nullptr;
    QLabel* LblPCCount = nullptr;
    QLabel* LblPCCmds = nullptr;
    QLabel* LblPCInvalidValid = nullptr;
    QPushButton* CmdPCClear = nullptr;
    QPushButton* CmdPCDel = nullptr;
    QPushButton* CmdPCUpDown[2] = {};
    QPushButton* CmdPCSend = nullptr;
    QPushButton* CmdPCInit = nullptr;
    QPushButton* CmdPCRegistSet = nullptr;
    QPushButton* CmdPCRegistInit = nullptr;
    QPushButton* CmdInitCommand = nullptr;
    QComboBox* CboPCRightSPC = nullptr;
    QComboBox* CboPCBCHeight = nullptr;
    QComboBox* CboPCKnjSpaceL = nullptr;
    QComboBox* CboPCKnjSpaceR = nullptr;
    QComboBox* CboPCLFPitch = nullptr;
    QComboBox* CboPCLeftMargin = nullptr;
    QComboBox* CboPCPrintArea = nullptr;
    QComboBox* CboPCCalcPitchX = nullptr;
    QComboBox* CboPCCalcPitchY = nullptr;

    void build(QWidget* page);
};

// Empties the printing-configuration list.
void CmdPCClear_Click();
// Draws the printing configuration on the settings pages.
void ShowPrintConfig();

}  // namespace vx
