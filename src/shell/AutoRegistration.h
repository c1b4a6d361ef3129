#pragma once

class QLabel;

namespace vx {

class MainWindow;

// Writes the loaded customization to the printer: memory switches, the
// configuration list, register-and-initial-set, customized values, under
// one progress dialog, stopping at the first step that leaves CommError.
void AutoRegistCVData();
// Set menu: toggles the automatic registration.
void MnuSetAutoRegist_Click();

// The main window's label "Auto Registration", shown exactly while the
// automatic registration is on.
QLabel* MainAutoRegistLabel();
void ShowAutoRegistLabel();
void buildAutoRegistLabel(MainWindow& w);

}  // namespace vx
