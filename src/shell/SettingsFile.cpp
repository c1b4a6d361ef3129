#include "SettingsFile.h"

namespace vx {

// The start-up defaults stay in force until the settings file is read here.
void ReadINIFile() {}
void SaveINIFile() {}

}  // namespace vx
