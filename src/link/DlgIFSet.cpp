#include "DlgIFSet.h"

#include "LinkControl.h"
#include "WinDCont.h"
#include "link/core/IfSetLists.h"
#include "link/core/LanCore.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"
#include "platform/core/Clock.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {
namespace {
std::function<void(DlgIFSet&)>& dialogDriver()
{
    static std::function<void(DlgIFSet&)> d;
    return d;
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(-1);
    return c;
}

QLineEdit* textBox(QWidget* parent, const QString& name, int width)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setFixedWidth(width);
    return t;
}

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Shows a stored setting's position; a position outside the list selects
// nothing, and Set then keeps the setting as it is.
void showPosition(QComboBox* c, int position) { c->setCurrentIndex(position >= 0 && position < c->count() ? position : -1); }
}  // namespace

DlgIFSet::DlgIFSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgIFSet"));
    setWindowTitle(QStringLiteral("Set Interface"));
    setModal(true);
    build();
    Form_Load();
}

void DlgIFSet::build()
{
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    top->addLayout(row);

    auto* options = new QGroupBox(this);
    auto* ov = new QVBoxLayout(options);
    auto option = [&](QRadioButton*& b, const char* name, const char* caption) {
        b = new QRadioButton(QString::fromUtf8(caption), options);
        b->setObjectName(QString::fromLatin1(name));
        ov->addWidget(b);
    };
    option(OptSerialIF, "OptSerialIF", "Serial Interface");
    option(OptParallelIF, "OptParallelIF", "Parallel Interface");
    option(OptUSBIF, "OptUSBIF", "USB Interface");
    option(OptDriverIF, "OptDriverIF", "Windows Driver");
    option(OptLANIF, "OptLANIF", "LAN Interface");
    row->addWidget(options);

    auto* settings = new QGridLayout;
    row->addLayout(settings);

    auto* serial = new QGroupBox(this);
    auto* gs = new QGridLayout(serial);
    CboCOMPort = combo(serial, "CboCOMPort", ComPortItems());
    CboCOMBaud = combo(serial, "CboCOMBaud", ComBaudItems());
    CboCOMParity = combo(serial, "CboCOMParity", ComParityItems());
    CboCOMBitLen = combo(serial, "CboCOMBitLen", ComBitLenItems());
    CboCOMCont = combo(serial, "CboCOMCont", ComContItems());
    gs->addWidget(label(serial, QStringLiteral("Port:")), 0, 0);
    gs->addWidget(CboCOMPort, 0, 1);
    gs->addWidget(label(serial, QStringLiteral("Baud rate:")), 1, 0);
    gs->addWidget(CboCOMBaud, 1, 1);
    gs->addWidget(label(serial, QStringLiteral("Parity:")), 2, 0);
    gs->addWidget(CboCOMParity, 2, 1);
    gs->addWidget(label(serial, QStringLiteral("Bit length:")), 3, 0);
    gs->addWidget(CboCOMBitLen, 3, 1);
    gs->addWidget(label(serial, QStringLiteral("Control:")), 4, 0);
    gs->addWidget(CboCOMCont, 4, 1);
    settings->addWidget(serial, 0, 0);

    auto* parallel = new QGroupBox(this);
    auto* gp = new QGridLayout(parallel);
    CboLPTPort = combo(parallel, "CboLPTPort", LptPortItems());
    CboLPTDelay = combo(parallel, "CboLPTDelay", {});
    gp->addWidget(label(parallel, QStringLiteral("Port:")), 0, 0);
    gp->addWidget(CboLPTPort, 0, 1);
    gp->addWidget(label(parallel, QStringLiteral("Bidirection delay:")), 1, 0);
    gp->addWidget(CboLPTDelay, 1, 1);
    settings->addWidget(parallel, 1, 0);

    auto* driver = new QGroupBox(this);
    auto* gd = new QGridLayout(driver);
    CboPrinters = combo(driver, "CboPrinters", {});
    LblDriverName = label(driver, QString(), "LblDriverName");
    LblDriverPort = label(driver, QString(), "LblDriverPort");
    gd->addWidget(CboPrinters, 0, 0, 1, 2);
    gd->addWidget(label(driver, QStringLiteral("Driver Name")), 1, 0);
    gd->addWidget(LblDriverName, 1, 1);
    gd->addWidget(label(driver, QStringLiteral("Driver Port")), 2, 0);
    gd->addWidget(LblDriverPort, 2, 1);
    settings->addWidget(driver, 0, 1);

    auto* lan = new QGroupBox(this);
    auto* gl = new QGridLayout(lan);
    TxtLANSendPort = textBox(lan, QStringLiteral("TxtLANSendPort"), 60);
    TxtLANRecPort = textBox(lan, QStringLiteral("TxtLANRecPort"), 60);
    gl->addWidget(label(lan, QStringLiteral("Send Port")), 0, 0);
    gl->addWidget(TxtLANSendPort, 0, 1);
    gl->addWidget(label(lan, QStringLiteral("Receive Port")), 1, 0);
    gl->addWidget(TxtLANRecPort, 1, 1);
    gl->addWidget(label(lan, QStringLiteral("Printer IP address")), 2, 0, 1, 2);
    auto* ip = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        TxtLANPrnIP[i] = textBox(lan, QStringLiteral("TxtLANPrnIP(%1)").arg(i), 40);
        ip->addWidget(TxtLANPrnIP[i]);
    }
    gl->addLayout(ip, 3, 0, 1, 2);
    settings->addWidget(lan, 1, 1);

    auto* timeout = new QHBoxLayout;
    CboTimeOut = combo(this, "CboTimeOut", TimeOutItems());
    timeout->addWidget(label(this, QStringLiteral("Time Out")));
    timeout->addWidget(CboTimeOut);
    timeout->addStretch();
    top->addLayout(timeout);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdSet = new QPushButton(QStringLiteral("Set"), this);
    CmdSet->setObjectName(QStringLiteral("CmdSet"));
    CmdSet->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    buttons->addWidget(CmdSet);
    buttons->addWidget(CmdCancel);
    top->addLayout(buttons);

    connect(CmdSet, &QPushButton::clicked, this, [this] { CmdSet_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
}

void DlgIFSet::Form_Load()
{
    Common.CancelFlag = true;

    if (Common.Language) {
        QFont f = font();
        f.setFamily(Common.DisplayFontName);
        setFont(f);
        for (QWidget* w : std::initializer_list<QWidget*>{OptSerialIF, OptParallelIF, OptUSBIF, OptDriverIF, OptLANIF,
                                                          CmdSet, CmdCancel}) {
            QFont wf = w->font();
            wf.setFamily(Common.DisplayFontName);
            w->setFont(wf);
        }
        OptSerialIF->setText(QStringLiteral("シリアルＩ／Ｆ"));
        OptParallelIF->setText(QStringLiteral("パラレルＩ／Ｆ"));
        OptUSBIF->setText(QStringLiteral("ＵＳＢＩ／Ｆ"));
        OptDriverIF->setText(QStringLiteral("Ｗｉｎｄｏｗｓドライバ"));
        OptLANIF->setText(QStringLiteral("ＬＡＮＩ／Ｆ"));
        CmdSet->setText(QStringLiteral("設定"));
        CmdCancel->setText(QStringLiteral("キャンセル"));
    }

    if (!Common.SpecialMode) OptLANIF->setEnabled(false);

    m_printers = InstalledPrinters();
    CboPrinters->clear();
    for (const InstalledPrinter& p : m_printers) CboPrinters->addItem(p.deviceName);
    if (m_printers.isEmpty() || Common.NoDriverPrinter) {
        CboPrinters->clear();
        m_printers.clear();
        OptDriverIF->setEnabled(false);
        LblDriverName->clear();
        LblDriverPort->clear();
        Common.NoDriverPrinter = true;
    } else {
        CboPrinters->setCurrentIndex(0);
        CboPrinters_Click();
    }
    connect(CboPrinters, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) CboPrinters_Click();
    });

    QRadioButton* options[5] = {OptSerialIF, OptParallelIF, OptUSBIF, OptDriverIF, OptLANIF};
    if (Common.Interface == IfWinDriver && Common.NoDriverPrinter) {
        OptSerialIF->setChecked(true);
        CmdCancel->setEnabled(false);
    } else if (Common.Interface <= IfLAN) {
        options[Common.Interface]->setChecked(true);
    } else {
        OptSerialIF->setChecked(true);
    }

    CboLPTDelay->addItems(LptDelayItems());
    showPosition(CboLPTPort, Common.LptPort - 1);
    showPosition(CboLPTDelay, Common.LptDelay);
    showPosition(CboCOMPort, Common.ComPort - 1);
    showPosition(CboCOMBaud, ComBaudPosition(Common.ComBaud));
    showPosition(CboCOMParity, Common.ComParity);
    showPosition(CboCOMBitLen, Common.ComBitLen - 7);
    showPosition(CboCOMCont, Common.ComCont);
    showPosition(CboTimeOut, TimeOutPosition(Common.IfTimeOut));

    TxtLANSendPort->setText(QString::number(Common.LanSendPortNumber));
    TxtLANRecPort->setText(QString::number(Common.LanReceivePortNumber));
    for (int i = 0; i < 4; ++i) TxtLANPrnIP[i]->setText(QString::number(Common.LanPrinterIp[i]));
}

void DlgIFSet::CboPrinters_Click()
{
    const QString name = CboPrinters->currentText();
    for (const InstalledPrinter& p : m_printers) {
        if (p.deviceName != name) continue;
        SetOutputPrinter(p);
        LblDriverName->setText(QStringLiteral("(") + p.driverName + QStringLiteral(")"));
        LblDriverPort->setText(p.port);
        return;
    }
}

void DlgIFSet::CmdSet_Click()
{
    Common.NoLanPrinter = true;
    if (OptSerialIF->isChecked())
        Common.Interface = IfSerial;
    else if (OptParallelIF->isChecked())
        Common.Interface = IfParallel;
    else if (OptUSBIF->isChecked())
        Common.Interface = IfUSB;
    else if (OptLANIF->isChecked())
        Common.Interface = IfLAN;
    else
        Common.Interface = IfWinDriver;

    if (OptLANIF->isChecked()) {
        Common.NoLanPrinter = false;
        const std::array<QString, 4> octets = {TxtLANPrnIP[0]->text(), TxtLANPrnIP[1]->text(), TxtLANPrnIP[2]->text(),
                                               TxtLANPrnIP[3]->text()};
        if (const auto lan = ParseLanFields(TxtLANSendPort->text(), TxtLANRecPort->text(), octets)) {
            Common.LanSendPortNumber = lan->sendPort;
            Common.LanReceivePortNumber = lan->receivePort;
            Common.LanPrinterIp = lan->printerIp;
        } else {
            Common.LanSendPortNumber = 9100;
            Common.LanReceivePortNumber = 9101;
            Common.LanPrinterIp = CommonState::DefaultLanPrinterIp();
        }
    }

    if (CboLPTPort->currentIndex() >= 0) Common.LptPort = static_cast<quint8>(CboLPTPort->currentIndex() + 1);
    if (CboLPTDelay->currentIndex() >= 0) Common.LptDelay = static_cast<quint8>(CboLPTDelay->currentIndex());
    if (CboCOMPort->currentIndex() >= 0) Common.ComPort = static_cast<quint8>(CboCOMPort->currentIndex() + 1);
    if (CboCOMBaud->currentIndex() >= 0)
        Common.ComBaud = static_cast<qint16>(ComBaudFromPosition(CboCOMBaud->currentIndex()));
    if (CboCOMParity->currentIndex() >= 0) Common.ComParity = static_cast<quint8>(CboCOMParity->currentIndex());
    if (CboCOMBitLen->currentIndex() >= 0) Common.ComBitLen = static_cast<quint8>(CboCOMBitLen->currentIndex() + 7);
    if (CboCOMCont->currentIndex() >= 0) Common.ComCont = static_cast<quint8>(CboCOMCont->currentIndex());
    if (CboTimeOut->currentIndex() >= 0) Common.IfTimeOut = TimeOutFromPosition(CboTimeOut->currentIndex());

    Common.CancelFlag = false;
    accept();
}

void DlgIFSet::CmdCancel_Click() { QDialog::reject(); }

void DlgIFSet::reject()
{
    if (CmdCancel->isEnabled()) QDialog::reject();
}

void setIFSetDialogDriver(std::function<void(DlgIFSet&)> driver) { dialogDriver() = std::move(driver); }

void ShowIFSetDialog()
{
    DlgIFSet dlg(HasMain() ? &Main() : nullptr);
    if (dialogDriver())
        dialogDriver()(dlg);
    else
        dlg.exec();
}

void MnuSetInterface_Click()
{
    const Operation op;
    const bool wasOpen = LinkIsOpen();
    if (wasOpen) CloseLink();
    ShowIFSetDialog();
    if (wasOpen) {
        OpenLink();
        if (Common.Interface == IfWinDriver && !Common.CancelFlag) ShowWindowsDriverNotice();
    }
    SetParallelOnlyCommands();
    Common.ReceiveBuffer.clear();
    ResetInfoDisplay(255);
}

void connectLinkControlHandlers()
{
    QObject::connect(Main().MnuSetInterface, &QAction::triggered, &Main(), [] { MnuSetInterface_Click(); });
}

}  // namespace vx
