#pragma once
#include <QString>

namespace vx {

// What each of the 32 memory-switch bits means, in both languages.
// Row r is switch r / 8 + 1, bit r % 8 + 1.
enum MemSwTextColumn {
    MemSwJpnName = 0,
    MemSwJpnOff = 1,
    MemSwJpnOn = 2,
    MemSwEngName = 3,
    MemSwEngOff = 4,
    MemSwEngOn = 5,
};

// Fills the table (start-up); the table never changes afterwards.
void InitMemSWTextTable();

// One cell of the table; empty text for a row or column out of range.
QString MemSwText(int row, int column);

// The help line of the memory-switch tab for bit label k (0 to 31) with the
// bit in the given position.
QString MemSwHelpLine(int k, bool on, bool japanese);

}  // namespace vx
