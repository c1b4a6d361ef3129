/*
 * Builds one tab page top to bottom on a four-column grid and keeps a pointer to each control in
 * the matching OtherTab member. The widgets are children of the page, so Qt deletes them with it
 * and the members own nothing. The two connect calls come at the end, when every pointer they are
 * handed through the struct is set.
 */
#include "OtherTab.h"

#include "OtherCommands.h"
#include "SerialNoReg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vx {
namespace {
// Returns the same concrete type it was given, so a control can be created, named and stored in
// its member in one expression.
template <class T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFrame* rule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// English captions at start; the language switch relabels the controls from
// the caption table by object name.
void OtherTab::build(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    // The last widget of a grid row advances this counter with row++, so a control added to an
    // existing row must be placed before that one. The title takes row 0, the text box row 1, and
    // the two check boxes and the repeat choice share row 2.
    int row = 0;

    // Raw send and the character-set print.
    LblSamplePrint = named(new QLabel(QStringLiteral("Test Print"), page), "LblSamplePrint");
    grid->addWidget(LblSamplePrint, row++, 0, 1, 4);
    TxtSendData = named(new QLineEdit(page), "TxtSendData");
    // The limit counts typed characters, not bytes sent, whatever the state of the hexadecimal
    // box.
    TxtSendData->setMaxLength(240);
    grid->addWidget(TxtSendData, row++, 0, 1, 4);
    ChkSendDataHex = named(new QCheckBox(QStringLiteral("Hexadecimal"), page), "ChkSendDataHex");
    ChkSendDataAddLF = named(new QCheckBox(QStringLiteral("Add Line Feed"), page), "ChkSendDataAddLF");
    LblTestPrnRepeat = named(new QLabel(QStringLiteral("Repeat"), page), "LblTestPrnRepeat");
    // No choices are added here, so the current index is -1 until the box is filled.
    CboTestPrnRepeat = named(new QComboBox(page), "CboTestPrnRepeat");
    LblTestPrnRepeat->setBuddy(CboTestPrnRepeat);
    grid->addWidget(ChkSendDataHex, row, 0);
    grid->addWidget(ChkSendDataAddLF, row, 1);
    grid->addWidget(LblTestPrnRepeat, row, 2, Qt::AlignRight);
    grid->addWidget(CboTestPrnRepeat, row++, 3);
    CmdSendData = named(new QPushButton(QStringLiteral("Send"), page), "CmdSendData");
    CmdPrint20FF = named(new QPushButton(QStringLiteral("Print Character Set"), page), "CmdPrint20FF");
    grid->addWidget(CmdPrint20FF, row, 0, 1, 2);
    grid->addWidget(CmdSendData, row++, 3);
    grid->addWidget(rule(page), row++, 0, 1, 4);

    // Serial number (management mode).
    LblSerialNoReg = named(new QLabel(QStringLiteral("Serial No. Registration"), page), "LblSerialNoReg");
    TxtSerialNo = named(new QLineEdit(page), "TxtSerialNo");
    TxtSerialNo->setMaxLength(10);
    LblSerialNoReg->setBuddy(TxtSerialNo);
    CmdSerialNoReg = named(new QPushButton(QStringLiteral("Register"), page), "CmdSerialNoReg");
    grid->addWidget(LblSerialNoReg, row, 0);
    grid->addWidget(TxtSerialNo, row, 1, 1, 2);
    grid->addWidget(CmdSerialNoReg, row++, 3);

    // Shipment values of the whole printer.
    CmdAllPrinterInit = named(new QPushButton(QStringLiteral("Clear All Printer Customization"), page), "CmdAllPrinterInit");
    grid->addWidget(CmdAllPrinterInit, row++, 0, 1, 4);

    // NV bit images.
    LblPrintNVBI = named(new QLabel(QStringLiteral("NVBI Print"), page), "LblPrintNVBI");
    CboPrintNVBI = named(new QComboBox(page), "CboPrintNVBI");
    LblPrintNVBI->setBuddy(CboPrintNVBI);
    CmdPrintNVBI = named(new QPushButton(QStringLiteral("Print"), page), "CmdPrintNVBI");
    CmdNVBISet = named(new QPushButton(QStringLiteral("NV BitImage Set ..."), page), "CmdNVBISet");
    grid->addWidget(LblPrintNVBI, row, 0);
    grid->addWidget(CboPrintNVBI, row, 1);
    grid->addWidget(CmdPrintNVBI, row, 2);
    grid->addWidget(CmdNVBISet, row++, 3);
    grid->addWidget(rule(page), row++, 0, 1, 4);

    // Received data (management mode).
    LblRecDataT = named(new QLabel(QStringLiteral("Receive Data"), page), "LblRecDataT");
    CmdRecDataClear = named(new QPushButton(QStringLiteral("Clear"), page), "CmdRecDataClear");
    grid->addWidget(LblRecDataT, row, 0);
    grid->addWidget(CmdRecDataClear, row++, 3);
    LstRecData = named(new QListWidget(page), "LstRecData");
    QFont mono(QStringLiteral("Monospace"));
    // The hint makes Qt fall back to another typewriter-style font where no family called
    // Monospace is installed.
    mono.setStyleHint(QFont::TypeWriter);
    LstRecData->setFont(mono);
    grid->addWidget(LstRecData, row, 0, 1, 4);
    // The counter was not advanced after the list, so this is still the list's own row (10), which
    // takes all spare height.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    connectOtherCommandHandlers(*this);
    connectSerialNoHandlers(*this);
}

}  // namespace vx
