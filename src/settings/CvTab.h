#pragma once
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vx {

// Attributes tab: the customized values on the three pages of SSTabCV.
struct CvTab {
    QTabWidget* SSTabCV = nullptr;
    QWidget* Page[3] = {};
    QComboBox* CboCVDensity = nullptr;
    QComboBox* CboCVHighVolt = nullptr;
    QComboBox* CboCVLowVolt = nullptr;
    QComboBox* CboCVLFPower = nullptr;
    QComboBox* CboCVLFStart = nullptr;
    QComboBox* CboCVLFCover = nullptr;
    QComboBox* CboCVLFCut = nullptr;
    QComboBox* CboCVPaperWidth = nullptr;
    QPushButton* CmdCV[5] = {};
    QCheckBox* ChkCVRegist = nullptr;
    QCheckBox* ChkCVRegistIF = nullptr;
    QCheckBox* ChkCVRegistSpecial = nullptr;

    void build(QWidget* page);
};

// Draws the customized values on their lists.
void ShowCustomizedValues();

}  // namespace vx
