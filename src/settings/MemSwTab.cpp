#include "MemSwTab.h"

#include <QWidget>

namespace vx {

void MemSwTab::build(QWidget*) {}
void ShowMemorySwitches() {}
bool IsMemSWInfoOpen() { return false; }
void UnloadMemSWInfo() {}

}  // namespace vx
