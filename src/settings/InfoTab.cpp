#include "InfoTab.h"

#include "shell/MainWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace vx {

void InfoTab::build(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    ImgLXQ900 = new QLabel(page);
    ImgLXQ900->setObjectName(QStringLiteral("ImgLXQ900"));
    ImgLXQ900->setText(QStringLiteral("HRV-450"));
    ImgLXQ900->setAlignment(Qt::AlignCenter);
    ImgLXQ900->setMinimumSize(120, 80);
    ImgLXQ900->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(ImgLXQ900, 0, 0, 5, 1);
    for (int i = 0; i < 10; ++i) {
        LblModelComment[i] = new QLabel(page);
        LblModelComment[i]->setObjectName(QStringLiteral("LblModelComment(%1)").arg(i));
        LblModelID[i] = new QLabel(page);
        LblModelID[i]->setObjectName(QStringLiteral("LblModelID(%1)").arg(i));
        LblModelID[i]->setFrameShape(QFrame::Panel);
        LblModelID[i]->setFrameShadow(QFrame::Sunken);
        LblModelID[i]->setMinimumWidth(220);
        grid->addWidget(LblModelComment[i], i, 1);
        grid->addWidget(LblModelID[i], i, 2);
    }
    CmdGetPrinterInfo = new QPushButton(QStringLiteral("Get Information"), page);
    CmdGetPrinterInfo->setObjectName(QStringLiteral("CmdGetPrinterInfo"));
    grid->addWidget(CmdGetPrinterInfo, 10, 2);
    FraDIPSwitch = new QGroupBox(QStringLiteral("DIP Switch"), page);
    FraDIPSwitch->setObjectName(QStringLiteral("FraDIPSwitch"));
    FraDIPSwitch->setMinimumHeight(60);
    grid->addWidget(FraDIPSwitch, 5, 0, 6, 1);
    grid->setRowStretch(11, 1);
}

void ResetInfoDisplay(int flags)
{
    if (!HasMain()) return;
    if (flags & 1) {
        for (int i = 0; i < 9; ++i) Main().info.LblModelID[i]->clear();
    }
}

}  // namespace vx
