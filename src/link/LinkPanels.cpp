#include "LinkPanels.h"

#include "LANCont.h"
#include "LinkControl.h"
#include "platform/core/SocketControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vx {

Lamp::Lamp(const QString& name, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setFixedSize(16, 16);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    setPalette(p);
}

void Lamp::setFillColor(int rgb)
{
    m_color = rgb;
    ++m_fills;
    QPalette p = palette();
    // The program's colour numbers hold red in the low byte.
    p.setColor(QPalette::Window, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    setPalette(p);
    update();
}

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
}  // namespace

void LinkPanels::build(QWidget* column)
{
    auto* v = new QVBoxLayout(column);

    FraSerialIF = new QGroupBox(QStringLiteral("Serial Interface"), column);
    FraSerialIF->setObjectName(QStringLiteral("FraSerialIF"));
    auto* gs = new QGridLayout(FraSerialIF);
    LblSerialPort = label(FraSerialIF, "LblSerialPort");
    LblSerialCondition = label(FraSerialIF, "LblSerialCondition");
    ChkDSRON = new QCheckBox(QStringLiteral("DSR ON"), FraSerialIF);
    ChkDSRON->setObjectName(QStringLiteral("ChkDSRON"));
    ChkDSRON->setChecked(true);
    ShpSignalDTR = new Lamp(QStringLiteral("ShpSignalDTR"), FraSerialIF);
    gs->addWidget(LblSerialPort, 0, 0);
    gs->addWidget(ShpSignalDTR, 0, 1);
    gs->addWidget(label(FraSerialIF, "LblSignalDTR", QStringLiteral("DSR")), 0, 2);
    gs->addWidget(LblSerialCondition, 1, 0, 1, 3);
    gs->addWidget(ChkDSRON, 2, 0, 1, 3);
    v->addWidget(FraSerialIF);

    FraParallelIF = new QGroupBox(QStringLiteral("Parallel Interface"), column);
    FraParallelIF->setObjectName(QStringLiteral("FraParallelIF"));
    auto* gp = new QGridLayout(FraParallelIF);
    LblParallelPort = label(FraParallelIF, "LblParallelPort");
    gp->addWidget(LblParallelPort, 0, 0, 1, 4);
    ShpSignalBusy = new Lamp(QStringLiteral("ShpSignalBusy"), FraParallelIF);
    ShpSignalPE = new Lamp(QStringLiteral("ShpSignalPE"), FraParallelIF);
    ShpSignalFault = new Lamp(QStringLiteral("ShpSignalFault"), FraParallelIF);
    ShpSignalSelect = new Lamp(QStringLiteral("ShpSignalSelect"), FraParallelIF);
    Lamp* lamps[4] = {ShpSignalBusy, ShpSignalPE, ShpSignalFault, ShpSignalSelect};
    const char* names[4] = {"BUSY", "PE", "FAULT", "SELECT"};
    for (int i = 0; i < 4; ++i) {
        gp->addWidget(lamps[i], 1 + i, 0);
        gp->addWidget(new QLabel(QString::fromLatin1(names[i]), FraParallelIF), 1 + i, 1);
    }
    v->addWidget(FraParallelIF);

    FraUSBIF = new QGroupBox(QStringLiteral("USB Interface"), column);
    FraUSBIF->setObjectName(QStringLiteral("FraUSBIF"));
    auto* gu = new QGridLayout(FraUSBIF);
    ShpUSBOpen = new Lamp(QStringLiteral("ShpUSBOpen"), FraUSBIF);
    LblSignalUSB = label(FraUSBIF, "LblSignalUSB", QStringLiteral("PORT"));
    LblUSBCondition = label(FraUSBIF, "LblUSBCondition", QStringLiteral("FTDI"));
    gu->addWidget(ShpUSBOpen, 0, 0);
    gu->addWidget(LblSignalUSB, 0, 1);
    gu->addWidget(LblUSBCondition, 1, 0, 1, 2);
    v->addWidget(FraUSBIF);

    FraLANIF = new QGroupBox(QStringLiteral("LAN Interface"), column);
    FraLANIF->setObjectName(QStringLiteral("FraLANIF"));
    auto* gl = new QGridLayout(FraLANIF);
    LblLANHost = label(FraLANIF, "LblLANHost");
    LblLANPrinter = label(FraLANIF, "LblLANPrinter");
    LblLANMessage = label(FraLANIF, "LblLANMessage");
    LblLANMessage->hide();
    for (int i = 0; i < 2; ++i) ShpLANConnect[i] = new Lamp(QStringLiteral("ShpLANConnect(%1)").arg(i), FraLANIF);
    gl->addWidget(ShpLANConnect[0], 0, 0);
    gl->addWidget(label(FraLANIF, "LblLANSend", QStringLiteral("Send")), 0, 1);
    gl->addWidget(ShpLANConnect[1], 0, 2);
    gl->addWidget(label(FraLANIF, "LblLANRecv", QStringLiteral("Recv")), 0, 3);
    gl->addWidget(LblLANHost, 1, 0, 1, 4);
    gl->addWidget(LblLANPrinter, 2, 0, 1, 4);
    gl->addWidget(LblLANMessage, 3, 0, 1, 4);
    v->addWidget(FraLANIF);
    v->addStretch();

    LANProt = new SocketControl(QStringLiteral("LANProt"), column);
    LANProtRec = new SocketControl(QStringLiteral("LANProtRec"), column);
    connectLANHandlers(*this);
    connectLinkControlHandlers();
}

}  // namespace vx
