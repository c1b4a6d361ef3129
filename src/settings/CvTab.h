#pragma once
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vx {

// Attributes tab: the twenty customized values on the three pages of
// SSTabCV (0: the user values, 1: the printer's serial interface, 2: the
// management values), the density's paper-name label, the three group check
// boxes and the five command buttons.
struct CvTab {
    QTabWidget* SSTabCV = nullptr;
    QWidget* Page[3] = {};
    QComboBox* CboCVDensity = nullptr;
    QComboBox* CboCVSpeed = nullptr;
    QComboBox* CboCVPaper = nullptr;
    QComboBox* CboCV2ndDensity = nullptr;
    QComboBox* CboCVPNE = nullptr;
    QComboBox* CboCVAckPosition = nullptr;
    QComboBox* CboCVBufferBusy = nullptr;
    QComboBox* CboCVBaud = nullptr;
    QComboBox* CboCVParity = nullptr;
    QComboBox* CboCVBitLen = nullptr;
    QComboBox* CboCVFlow = nullptr;
    QComboBox* CboCVHeadDivision = nullptr;
    QComboBox* CboCVHeadHeat = nullptr;
    QComboBox* CboCVLFPower = nullptr;
    QComboBox* CboCVLFStart = nullptr;
    QComboBox* CboCVLFCover = nullptr;
    QComboBox* CboCVLFCut = nullptr;
    QComboBox* CboCVHighVolt = nullptr;
    QComboBox* CboCVLowVolt = nullptr;
    QComboBox* CboCVPaperWidth = nullptr;
    // The same twenty boxes by record position (CvIndex).
    QComboBox* Boxes[20] = {};
    // LblCVComment(i): caption of value i, hover hint "a=" and its code.
    QLabel* LblCVComment[20] = {};
    // "Fn=5", "Fn=11", "Fn=5" on the three pages.
    QLabel* LblCVFnction[3] = {};
    QLabel* LblCVDensityPaper = nullptr;
    // Initial value, Receive, Register, and the two shipment-value restores.
    QPushButton* CmdCV[5] = {};
    QCheckBox* ChkCVRegist = nullptr;
    QCheckBox* ChkCVRegistIF = nullptr;
    QCheckBox* ChkCVRegistSpecial = nullptr;

    void build(QWidget* page);
};

// Start-up of the unit: the record's start values (InitializeCommon).
void InitCvModule();

// Draws the record on the twenty boxes (a value outside its list leaves the
// box without a selection).
void ShowCustomizedValues();
// The defaults into the record, then the view. No printer traffic.
void SetCVInitialValue();
// Selects the density box's item for the record's density (start-up).
void SelectCboCVDensity();

// The density box's click: the paper name of the chosen density.
void CboCVDensity_Click();
// The command buttons (Index 0 to 4); any other index does nothing.
void CmdCV_Click(int Index);

// The captions of the tab in one language (the caption routines call it).
void SetCvTabCaptions(bool japanese);

}  // namespace vx
