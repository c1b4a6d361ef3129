#pragma once
#include "Captions.h"  // MnuViewJapanese_Click, MnuViewEnglish_Click

namespace vx {

class MainWindow;

// The program's life cycle on the main window.
// Form_Load returns false when another instance is already running: the
// caller then ends the program at once.
bool Form_Load();
void InitializeCommon();
void Form_Activate();
void Form_Resize(bool minimized, bool restored, bool maximized);
void Form_Unload();
void MnuFileExit_Click();

// The busy state of the main window.
void ShowProgressBar();
void HideProgressBar();

// Menu and tab handlers that belong to the frame itself.
void MnuViewChangeTab_Click(int Index);
void SSTabMain_Click(int PreviousTab);
void MnuSetModelCheck_Click();
// Captions kept by the tab units themselves (called by the caption routines).
void SetTabUnitCaptions(bool japanese);
void connectShellHandlers(MainWindow& w);

// Releases the single-instance lock (for tests that run several program
// lives in one process).
void ReleaseInstanceLock();

}  // namespace vx
