#pragma once
class QWidget;

namespace vx {

// Memory-switch tab.
struct MemSwTab {
    void build(QWidget* page);
};

// Draws MemSw1..MemSw4 on the bit buttons.
void ShowMemorySwitches();
// The memory-switch detail window.
bool IsMemSWInfoOpen();
void UnloadMemSWInfo();

}  // namespace vx
