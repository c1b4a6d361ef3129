#pragma once
#include <QString>
#include <QtGlobal>

namespace vx {

// The settings file VELNORIX.ini (in the program folder, or in the user's
// configuration folder for an installed program).
QString SettingsFilePath();
// Reads it into the program state (under the splash window). A missing,
// empty or foreign file, or one that fails on the way, leaves the defaults
// and the values read up to then; nothing is shown.
void ReadINIFile();
// Writes it at exit. A failed save keeps the previous file and is told, with
// its reason: in one line on standard error at once, and then in a box while
// the window is shown.
void SaveINIFile();
// The same where no window can be used (the display is gone): a failure is
// told on standard error only. Prepare... once beforehand, while the program
// runs normally.
void SaveINIFileWithoutWindow();
void PrepareSaveINIFileWithoutWindow();

// One printer-setting key of the settings or customization file (key and
// value upper-cased and trimmed): memory switches, customized values and
// their registration check boxes, the printing configuration. Returns the
// printing-configuration setting's number (0 to 34) outside start-up, else
// 255.
quint8 ApplySettingValue(const QString& Key, const QString& Value);

}  // namespace vx
