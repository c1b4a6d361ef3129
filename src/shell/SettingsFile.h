#pragma once

namespace vx {

// The settings file VELNORIX.ini in the program folder.
// Reads it into the program state (under the splash window).
void ReadINIFile();
// Writes it at exit.
void SaveINIFile();

}  // namespace vx
