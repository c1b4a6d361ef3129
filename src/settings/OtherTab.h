#pragma once
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace vx {

// Other tab: raw send and the character-set print, the received-data list,
// the serial-number registration, the shipment values of the whole printer
// and the NV bit image print. The handlers of the raw send, the test prints,
// the list and the serial number are connected here; the shipment-value and
// NV bit image buttons are connected by their own units.
struct OtherTab {
    QLabel* LblSamplePrint = nullptr;
    QLineEdit* TxtSendData = nullptr;       // at most 240 characters
    QCheckBox* ChkSendDataHex = nullptr;
    QCheckBox* ChkSendDataAddLF = nullptr;
    QPushButton* CmdSendData = nullptr;
    QPushButton* CmdPrint20FF = nullptr;
    QLabel* LblTestPrnRepeat = nullptr;
    QComboBox* CboTestPrnRepeat = nullptr;
    QListWidget* LstRecData = nullptr;
    QPushButton* CmdRecDataClear = nullptr;
    QLabel* LblRecDataT = nullptr;
    QLabel* LblSerialNoReg = nullptr;
    QLineEdit* TxtSerialNo = nullptr;       // at most 10 characters
    QPushButton* CmdSerialNoReg = nullptr;
    QPushButton* CmdAllPrinterInit = nullptr;
    QLabel* LblPrintNVBI = nullptr;
    QComboBox* CboPrintNVBI = nullptr;
    QPushButton* CmdPrintNVBI = nullptr;
    QPushButton* CmdNVBISet = nullptr;

    void build(QWidget* page);
};

}  // namespace vx
