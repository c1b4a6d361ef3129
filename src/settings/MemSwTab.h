#pragma once
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vx {

// Memory-switch tab: four switch frames with an ON and an OFF row of bit
// buttons each (exactly one of a bit's two buttons is shown: the bit's state
// in the view), the bit-number and row labels, the five command buttons and
// the status / help line.
struct MemSwTab {
    // FraMemSW1 .. FraMemSW4
    QGroupBox* FraMemSW[4] = {};
    // CmdMemSW1(i) .. CmdMemSW4(i): index p - 1 is the OFF button of bit p
    // (lower row), index p + 7 its ON button (upper row).
    QPushButton* CmdMemSW1[16] = {};
    QPushButton* CmdMemSW2[16] = {};
    QPushButton* CmdMemSW3[16] = {};
    QPushButton* CmdMemSW4[16] = {};
    // LblMemSWN(k): bit number under the columns; k is the description row.
    QLabel* LblMemSWN[32] = {};
    // LblMemSWC(2n) "ON" and LblMemSWC(2n + 1) "OFF" of frame n + 1.
    QLabel* LblMemSWC[8] = {};
    // Initial value, Standard Defaults, Get Switches, Set Switches, Info.
    QPushButton* CmdMemSW[5] = {};
    QLabel* LblMemSWComment = nullptr;

    void build(QWidget* page);
    // The bit buttons of switch n (1 to 4).
    QPushButton** bitButtons(int n);
};

// Draws MemSw1..MemSw4 on the bit buttons and clears the status line.
void ShowMemorySwitches();

// Bit-button clicks of the four switches (Index 0 to 15): flip the view only.
void CmdMemSW1_Click(int Index);
void CmdMemSW2_Click(int Index);
void CmdMemSW3_Click(int Index);
void CmdMemSW4_Click(int Index);
// The command buttons (Index 0 to 4); any other index does nothing.
void CmdMemSW_Click(int Index);

// The initial values on the buttons (and in MemSw1..MemSw4); no traffic.
void SetMemSWInitialValue();
// Reads the four switches from the printer into the buttons.
void GetMemSW();
// Writes the four switches from the buttons (and sets MemSw1..MemSw4).
void SetMemSW();

// Help line for bit label k; a move over a frame clears the line.
void LblMemSWN_MouseMove(int Index);
void FraMemSW1_MouseMove();
void FraMemSW2_MouseMove();
void FraMemSW3_MouseMove();
void FraMemSW4_MouseMove();

// The memory-switch detail window (modeless).
void ShowMemSWInfo();
void MnuHelpMemSW_Click();
bool IsMemSWInfoOpen();
void UnloadMemSWInfo();

// Start-up of the unit: the description table, and the shipment-value
// buttons of the other tabs (built after this one).
void InitMemSwModule();

}  // namespace vx
