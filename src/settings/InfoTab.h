#pragma once
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vx {

// Information tab: the printer's identity rows and the DIP-switch frame.
struct InfoTab {
    QLabel* ImgLXQ900 = nullptr;
    // Caption labels and their value labels. Captions 4 ("CG Font") and 5
    // ("Serial No.") name the values 5 and 4.
    QLabel* LblModelComment[10] = {};
    QLabel* LblModelID[10] = {};
    QPushButton* CmdGetPrinterInfo = nullptr;
    // "DIP Switch (DS1)": the switch numbers 1 to 8 (0..7, tooltips carry the
    // decoded setting), the row labels OFF (8) and ON (9), and the switch
    // marks: ShpDIPSwitch(k) in the OFF row, ShpDIPSwitch(k + 8) in the ON
    // row, both under switch k + 1.
    QGroupBox* FraDIPSwitch = nullptr;
    QLabel* LblDIPSwitchT[10] = {};
    QFrame* ShpDIPSwitch[16] = {};

    void build(QWidget* page);
};

// Clears the parts of the printer-information display named by the flag bits;
// bit 0 (1) is this view (callers pass 255 for everything).
void ResetInfoDisplay(int flags);

// Reads the printer's identity into the view.
void CmdGetPrinterInfo_Click();

// The captions of the tab in one language (the caption routines call it).
void SetInfoTabCaptions(bool japanese);

}  // namespace vx
