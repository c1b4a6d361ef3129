#include "PcTab.h"

#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace vx {
namespace {
QComboBox* combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(16);
    return c;
}
QPushButton* button(QWidget* parent, const QString& name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(name);
    return b;
}
}  // namespace

void PcTab::build(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    SSTabPC = new QTabWidget(page);
    SSTabPC->setObjectName(QStringLiteral("SSTabPC"));
    const char* captions[6] = {"Font Sel.", "Font Format", "Print", "Barcode", "Japanese", "Other"};
    for (int i = 0; i < 6; ++i) {
        Page[i] = new QWidget;
        Page[i]->setObjectName(QStringLiteral("SSTabPC_Page%1").arg(i));
        SSTabPC->addTab(Page[i], QString::fromLatin1(captions[i]));
    }
    grid->addWidget(SSTabPC, 0, 0, 1, 4);

    auto* f0 = new QFormLayout(Page[0]);
    LblPCInvalidValid = new QLabel(Page[0]);
    LblPCInvalidValid->setObjectName(QStringLiteral("LblPCInvalidValid"));
    CmdInitCommand = button(Page[0], QStringLiteral("CmdInitCommand"), "Initialize");
    f0->addRow(LblPCInvalidValid);
    f0->addRow(CmdInitCommand);
    auto* f2 = new QFormLayout(Page[2]);
    CboPCRightSPC = combo(Page[2], "CboPCRightSPC");
    CboPCLFPitch = combo(Page[2], "CboPCLFPitch");
    CboPCLeftMargin = combo(Page[2], "CboPCLeftMargin");
    CboPCPrintArea = combo(Page[2], "CboPCPrintArea");
    f2->addRow(QStringLiteral("Right space"), CboPCRightSPC);
    f2->addRow(QStringLiteral("Line feed pitch"), CboPCLFPitch);
    f2->addRow(QStringLiteral("Left margin"), CboPCLeftMargin);
    f2->addRow(QStringLiteral("Printing area"), CboPCPrintArea);
    auto* f3 = new QFormLayout(Page[3]);
    CboPCBCHeight = combo(Page[3], "CboPCBCHeight");
    f3->addRow(QStringLiteral("Bar code height"), CboPCBCHeight);
    auto* f4 = new QFormLayout(Page[4]);
    CboPCKnjSpaceL = combo(Page[4], "CboPCKnjSpaceL");
    CboPCKnjSpaceR = combo(Page[4], "CboPCKnjSpaceR");
    f4->addRow(QStringLiteral("Kanji left space"), CboPCKnjSpaceL);
    f4->addRow(QStringLiteral("Kanji right space"), CboPCKnjSpaceR);
    auto* f5 = new QFormLayout(Page[5]);
    CboPCCalcPitchX = combo(Page[5], "CboPCCalcPitchX");
    CboPCCalcPitchY = combo(Page[5], "CboPCCalcPitchY");
    f5->addRow(QStringLiteral("Motion unit X"), CboPCCalcPitchX);
    f5->addRow(QStringLiteral("Motion unit Y"), CboPCCalcPitchY);

    LstPrnCustom = new QListWidget(page);
    LstPrnCustom->setObjectName(QStringLiteral("LstPrnCustom"));
    grid->addWidget(LstPrnCustom, 1, 0, 1, 4);
    LblPCCount = new QLabel(page);
    LblPCCount->setObjectName(QStringLiteral("LblPCCount"));
    LblPCCmds = new QLabel(page);
    LblPCCmds->setObjectName(QStringLiteral("LblPCCmds"));
    grid->addWidget(LblPCCount, 2, 0);
    grid->addWidget(LblPCCmds, 2, 1, 1, 3);
    CmdPCUpDown[0] = button(page, QStringLiteral("CmdPCUpDown(0)"), "Up");
    CmdPCUpDown[1] = button(page, QStringLiteral("CmdPCUpDown(1)"), "Down");
    CmdPCClear = button(page, QStringLiteral("CmdPCClear"), "Clear");
    CmdPCDel = button(page, QStringLiteral("CmdPCDel"), "Delete");
    CmdPCSend = button(page, QStringLiteral("CmdPCSend"), "Send");
    CmdPCInit = button(page, QStringLiteral("CmdPCInit"), "Initial View");
    CmdPCRegistSet = button(page, QStringLiteral("CmdPCRegistSet"), "Register");
    CmdPCRegistInit = button(page, QStringLiteral("CmdPCRegistInit"), "Initial Set");
    QPushButton* row[] = {CmdPCUpDown[0], CmdPCUpDown[1], CmdPCClear, CmdPCDel,
                          CmdPCSend,      CmdPCInit,      CmdPCRegistSet, CmdPCRegistInit};
    for (int i = 0; i < 8; ++i) grid->addWidget(row[i], 3 + i / 4, i % 4);
}

void CmdPCClear_Click()
{
    if (!HasMain()) return;
    Main().pc.LstPrnCustom->clear();
}

void ShowPrintConfig() {}

}  // namespace vx
