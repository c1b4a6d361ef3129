#pragma once
// What the drivers preloaded into the real program share: finding its main
// window, knowing when it is ready for the next step, and pressing its
// controls as a user would.
class QTimer;
class QWidget;

namespace vxdriver {

// The visible main window, or none yet.
QWidget* mainWindow();

// Ready: first activation done, nothing modal open, not busy. The tabs show
// while the first activation still dispatches events before it applies the
// language; the hourglass stays on until it is through.
bool idle(QWidget* main);

// Flips bit 1 of memory switch 1 by clicking whichever of its OFF/ON
// buttons shows; false (nothing clicked) while either is missing.
bool flipSwitch1Bit1(QWidget* main);

// Starts the timer once the event loop runs: timers need the event
// dispatcher, which exists only once the application's constructor is
// through (the drivers start from inside it).
void startOnceRunning(QTimer* timer, int ms);

}  // namespace vxdriver
