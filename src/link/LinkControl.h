#pragma once

namespace vx {

// Link-open state: open while the View menu's close item is shown.
bool LinkIsOpen();

// The open and close ladders for the selected Interface.
void OpenLink();
void CloseLink();
// Reset and device-name commands: enabled on the parallel link only.
void SetParallelOnlyCommands();
void ShowWindowsDriverNotice();

void MnuViewCloseSignal_Click();
void MnuViewOpenSignal_Click();
void MnuSetInterface_Click();
void MnuSetSignalTiming_Click(int Index);
// The timing item that matches SignalTimer (any other value: item 0).
int SignalTimingIndex(int signalTimer);
void TmrIFSignal_Timer();
// Connects the Set menu's interface item (the panels call it when built).
void connectLinkControlHandlers();

}  // namespace vx
