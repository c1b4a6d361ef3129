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
// Acts on the window's current state: a minimize closes the link, the
// restore that follows reopens it; maximizing or resizing changes nothing.
void Form_Resize();
void Form_Unload();
void MnuFileExit_Click();

// The process can also end without a close of the window: Qt ends it by
// exit() when the display goes away. SaveSettingsOnAnyExit (once, after
// Form_Load) makes such an end still write the settings file from the
// program's state, without any window; SaveSettingsAtExit is what runs then,
// and does nothing once Form_Unload has written the file.
void SaveSettingsOnAnyExit();
void SaveSettingsAtExit();
// SIGTERM, SIGHUP or SIGINT: a close of the window, held while an operation
// runs, whatever window it runs under; held during the work of a dialog of
// the operation, the close then goes through that dialog. While a box waits
// for its answer (one open when the signal comes, or one that opens while
// the signal is held; a dialog waiting for its user, but not one whose
// handler works), the settings file is written at once and a signal that
// follows an earlier one ends the program by it. The file always holds the
// user's values, not those an operation raised for itself.
void EndSignal(int sig);

// True while an operation is open (Operation, platform/core/Clock.h), any
// handler dispatches events while it waits, or a modal window is open. A close or minimize from the
// window manager that arrives then is held and carried out once it is over,
// so that nothing closes the link or writes the settings file mid-operation.
bool OperationRunning();
enum class HeldRequest { Close, Resize };
void HoldRequest(HeldRequest request);
bool RequestHeld(HeldRequest request);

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
