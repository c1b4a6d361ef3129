#include "CvTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {
namespace {
QComboBox* combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(16);
    return c;
}
}  // namespace

void CvTab::build(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    SSTabCV = new QTabWidget(page);
    SSTabCV->setObjectName(QStringLiteral("SSTabCV"));
    const char* captions[3] = {"Printing", "for Serial I/F", "Other"};
    for (int i = 0; i < 3; ++i) {
        Page[i] = new QWidget;
        Page[i]->setObjectName(QStringLiteral("SSTabCV_Page%1").arg(i));
        SSTabCV->addTab(Page[i], QString::fromLatin1(captions[i]));
    }
    v->addWidget(SSTabCV);

    auto* f0 = new QFormLayout(Page[0]);
    CboCVDensity = combo(Page[0], "CboCVDensity");
    f0->addRow(QStringLiteral("Print density"), CboCVDensity);
    CboCVPaperWidth = combo(Page[0], "CboCVPaperWidth");
    f0->addRow(QStringLiteral("Paper width"), CboCVPaperWidth);
    for (int i = 0; i < 5; ++i) {
        CmdCV[i] = new QPushButton(page);
        CmdCV[i]->setObjectName(QStringLiteral("CmdCV(%1)").arg(i));
    }
    CmdCV[3]->setText(QStringLiteral("Shipment values"));
    f0->addRow(CmdCV[3]);
    auto* f1 = new QFormLayout(Page[1]);
    CmdCV[4]->setText(QStringLiteral("Shipment values"));
    f1->addRow(CmdCV[4]);
    auto* f2 = new QFormLayout(Page[2]);
    CboCVHighVolt = combo(Page[2], "CboCVHighVolt");
    CboCVLowVolt = combo(Page[2], "CboCVLowVolt");
    CboCVLFPower = combo(Page[2], "CboCVLFPower");
    CboCVLFStart = combo(Page[2], "CboCVLFStart");
    CboCVLFCover = combo(Page[2], "CboCVLFCover");
    CboCVLFCut = combo(Page[2], "CboCVLFCut");
    f2->addRow(QStringLiteral("High voltage"), CboCVHighVolt);
    f2->addRow(QStringLiteral("Low voltage"), CboCVLowVolt);
    f2->addRow(QStringLiteral("LF at power on"), CboCVLFPower);
    f2->addRow(QStringLiteral("LF at print start"), CboCVLFStart);
    f2->addRow(QStringLiteral("LF at cover close"), CboCVLFCover);
    f2->addRow(QStringLiteral("LF at auto cut"), CboCVLFCut);
    ChkCVRegistSpecial = new QCheckBox(QStringLiteral("Register"), Page[2]);
    ChkCVRegistSpecial->setObjectName(QStringLiteral("ChkCVRegistSpecial"));
    ChkCVRegistSpecial->setEnabled(false);
    f2->addRow(ChkCVRegistSpecial);

    auto* row = new QHBoxLayout;
    CmdCV[0]->setText(QStringLiteral("Initial value"));
    CmdCV[1]->setText(QStringLiteral("Receive"));
    CmdCV[2]->setText(QStringLiteral("Register"));
    ChkCVRegist = new QCheckBox(QStringLiteral("Printing"), page);
    ChkCVRegist->setObjectName(QStringLiteral("ChkCVRegist"));
    ChkCVRegistIF = new QCheckBox(QStringLiteral("Serial I/F"), page);
    ChkCVRegistIF->setObjectName(QStringLiteral("ChkCVRegistIF"));
    row->addWidget(ChkCVRegist);
    row->addWidget(ChkCVRegistIF);
    row->addStretch();
    for (int i = 0; i < 3; ++i) row->addWidget(CmdCV[i]);
    v->addLayout(row);
}

void ShowCustomizedValues() {}

}  // namespace vx
