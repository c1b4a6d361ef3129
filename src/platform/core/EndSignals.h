#pragma once
#include <functional>

namespace vx {

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) are asked
// to end the program the way a close of its window does, not to kill it in
// the middle of an exchange with the printer. The signal handler only writes
// the signal's number into a pipe; the event loop reads it.
//
// CatchEndSignals at the very start: from then on the signals are kept in
// the pipe (one that was ignored from the start stays ignored).
// WatchEndSignals once the program can act on them: onSignal runs in the
// event loop for each one (also those that came in between).
bool CatchEndSignals();
void WatchEndSignals(std::function<void(int)> onSignal);
// The first end signal received, 0 if none.
int EndSignalReceived();
// Ends the process by that signal with its default action, so that whoever
// started the program sees how it ended. Returns if sig is 0.
void EndBySignal(int sig);

}  // namespace vx
