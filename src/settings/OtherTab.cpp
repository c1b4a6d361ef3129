#include "OtherTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vx {
namespace {
template <class T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
}  // namespace

void OtherTab::build(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    TxtSendData = named(new QLineEdit(page), "TxtSendData");
    ChkSendDataHex = named(new QCheckBox(QStringLiteral("Hex"), page), "ChkSendDataHex");
    ChkSendDataAddLF = named(new QCheckBox(QStringLiteral("Add LF"), page), "ChkSendDataAddLF");
    CmdSendData = named(new QPushButton(QStringLiteral("Send"), page), "CmdSendData");
    grid->addWidget(TxtSendData, 0, 0, 1, 3);
    grid->addWidget(ChkSendDataHex, 1, 0);
    grid->addWidget(ChkSendDataAddLF, 1, 1);
    grid->addWidget(CmdSendData, 1, 2);

    CmdPrint20FF = named(new QPushButton(QStringLiteral("Character test print"), page), "CmdPrint20FF");
    CboTestPrnRepeat = named(new QComboBox(page), "CboTestPrnRepeat");
    grid->addWidget(CmdPrint20FF, 2, 0, 1, 2);
    grid->addWidget(CboTestPrnRepeat, 2, 2);

    LblRecDataT = named(new QLabel(QStringLiteral("Received data"), page), "LblRecDataT");
    LstRecData = named(new QListWidget(page), "LstRecData");
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    LstRecData->setFont(mono);
    CmdRecDataClear = named(new QPushButton(QStringLiteral("Clear"), page), "CmdRecDataClear");
    grid->addWidget(LblRecDataT, 3, 0);
    grid->addWidget(CmdRecDataClear, 3, 2);
    grid->addWidget(LstRecData, 4, 0, 1, 3);

    LblSerialNoReg = named(new QLabel(QStringLiteral("Serial No."), page), "LblSerialNoReg");
    TxtSerialNo = named(new QLineEdit(page), "TxtSerialNo");
    CmdSerialNoReg = named(new QPushButton(QStringLiteral("Register"), page), "CmdSerialNoReg");
    grid->addWidget(LblSerialNoReg, 5, 0);
    grid->addWidget(TxtSerialNo, 5, 1);
    grid->addWidget(CmdSerialNoReg, 5, 2);

    CmdAllPrinterInit = named(new QPushButton(QStringLiteral("All shipment values"), page), "CmdAllPrinterInit");
    grid->addWidget(CmdAllPrinterInit, 6, 0, 1, 3);

    CboPrintNVBI = named(new QComboBox(page), "CboPrintNVBI");
    CmdPrintNVBI = named(new QPushButton(QStringLiteral("Print NV bit image"), page), "CmdPrintNVBI");
    CmdNVBISet = named(new QPushButton(QStringLiteral("NV bit images ..."), page), "CmdNVBISet");
    grid->addWidget(CboPrintNVBI, 7, 0);
    grid->addWidget(CmdPrintNVBI, 7, 1);
    grid->addWidget(CmdNVBISet, 7, 2);
}

}  // namespace vx
