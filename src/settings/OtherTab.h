#pragma once
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace vx {

// Other tab: raw send, test prints, received data, serial number, shipment
// values of the whole printer and the NV bit images.
struct OtherTab {
    QLineEdit* TxtSendData = nullptr;
    QCheckBox* ChkSendDataHex = nullptr;
    QCheckBox* ChkSendDataAddLF = nullptr;
    QPushButton* CmdSendData = nullptr;
    QPushButton* CmdPrint20FF = nullptr;
    QComboBox* CboTestPrnRepeat = nullptr;
    QListWidget* LstRecData = nullptr;
    QPushButton* CmdRecDataClear = nullptr;
    QLabel* LblRecDataT = nullptr;
    QLabel* LblSerialNoReg = nullptr;
    QLineEdit* TxtSerialNo = nullptr;
    QPushButton* CmdSerialNoReg = nullptr;
    QPushButton* CmdAllPrinterInit = nullptr;
    QComboBox* CboPrintNVBI = nullptr;
    QPushButton* CmdPrintNVBI = nullptr;
    QPushButton* CmdNVBISet = nullptr;

    void build(QWidget* page);
};

}  // namespace vx
