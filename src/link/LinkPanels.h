#pragma once
#include <QFrame>

class QCheckBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace vx {

class SocketControl;

// A signal lamp (a filled shape). Colours are the program's RGB numbers:
// red 255, green 65280. Counts its fills so a test can see that an unchanged
// line is not repainted.
class Lamp : public QFrame {
    Q_OBJECT
public:
    static constexpr int Red = 255;
    static constexpr int Green = 65280;
    explicit Lamp(const QString& name, QWidget* parent = nullptr);
    void setFillColor(int rgb);
    int fillColor() const { return m_color; }
    int fillCount() const { return m_fills; }

private:
    int m_color = Red;
    int m_fills = 0;
};

// The panels of the five links beside the tabs.
struct LinkPanels {
    QGroupBox* FraSerialIF = nullptr;
    QLabel* LblSerialPort = nullptr;
    QLabel* LblSerialCondition = nullptr;
    QCheckBox* ChkDSRON = nullptr;
    Lamp* ShpSignalDTR = nullptr;

    QGroupBox* FraParallelIF = nullptr;
    QLabel* LblParallelPort = nullptr;
    Lamp* ShpSignalBusy = nullptr;
    Lamp* ShpSignalPE = nullptr;
    Lamp* ShpSignalFault = nullptr;
    Lamp* ShpSignalSelect = nullptr;

    QGroupBox* FraUSBIF = nullptr;
    Lamp* ShpUSBOpen = nullptr;
    QLabel* LblSignalUSB = nullptr;
    QLabel* LblUSBCondition = nullptr;

    QGroupBox* FraLANIF = nullptr;
    QLabel* LblLANHost = nullptr;
    QLabel* LblLANPrinter = nullptr;
    QLabel* LblLANMessage = nullptr;
    Lamp* ShpLANConnect[2] = {};  // 0 send socket, 1 receive socket
    // The LAN link's two socket controls: frames go out on LANProt, the
    // receive socket LANProtRec waits for the printer.
    SocketControl* LANProt = nullptr;
    SocketControl* LANProtRec = nullptr;

    // Builds the panels into the column beside the tabs and connects the
    // link's handlers.
    void build(QWidget* column);
};

}  // namespace vx
