#pragma once
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vx {

// Information tab: the printer's identity rows and the DIP-switch frame.
struct InfoTab {
    QLabel* ImgLXQ900 = nullptr;
    QLabel* LblModelComment[10] = {};
    QLabel* LblModelID[10] = {};
    QPushButton* CmdGetPrinterInfo = nullptr;
    QGroupBox* FraDIPSwitch = nullptr;

    void build(QWidget* page);
};

// Clears the parts of the printer-information display named by the flag bits
// (255: all of it).
void ResetInfoDisplay(int flags);

}  // namespace vx
