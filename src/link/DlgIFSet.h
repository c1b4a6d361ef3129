#pragma once
#include "platform/PrintQueue.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx {

// "Set Interface": the link and its settings. The program-wide settings
// change only when Set is pressed; CancelFlag tells the caller which button
// closed it.
class DlgIFSet : public QDialog {
    Q_OBJECT
public:
    explicit DlgIFSet(QWidget* parent = nullptr);

    QRadioButton *OptSerialIF = nullptr, *OptParallelIF = nullptr, *OptUSBIF = nullptr, *OptDriverIF = nullptr,
                 *OptLANIF = nullptr;
    QComboBox *CboLPTPort = nullptr, *CboLPTDelay = nullptr;
    QComboBox *CboCOMPort = nullptr, *CboCOMBaud = nullptr, *CboCOMParity = nullptr, *CboCOMBitLen = nullptr,
              *CboCOMCont = nullptr;
    QComboBox* CboTimeOut = nullptr;
    QComboBox* CboPrinters = nullptr;
    QLabel *LblDriverName = nullptr, *LblDriverPort = nullptr;
    QLineEdit *TxtLANSendPort = nullptr, *TxtLANRecPort = nullptr;
    QLineEdit* TxtLANPrnIP[4] = {};
    QPushButton *CmdSet = nullptr, *CmdCancel = nullptr;

    void Form_Load();
    void CmdSet_Click();
    void CmdCancel_Click();
    void CboPrinters_Click();

public slots:
    // While Cancel is disabled the user must confirm a working link: the
    // window's close box and Escape do not get round it.
    void reject() override;

private:
    void build();
    QList<InstalledPrinter> m_printers;
};

// Shows the dialog modally. A test may install a driver that acts on the
// loaded dialog (pressing its buttons) in place of the modal loop.
void ShowIFSetDialog();
void setIFSetDialogDriver(std::function<void(DlgIFSet&)> driver);

}  // namespace vx
