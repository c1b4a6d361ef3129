#pragma once
#include <QString>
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

// What an operation that holds an end signal does, as far as the program
// can tell when the signal comes, and the words that say why no bound can
// be given for it.
enum class HeldWork {
    Send,        // it sends its data over a line
    Read,        // it waits for the printer's reply to what it asked
    ModelCheck,  // it asks the printer for its model before it goes on
    PrintQueue,  // it works through the print scheduler
    NotYetSent,  // it has sent no frame yet (the start, a file it loads)
};
// sentFrame: the operation has begun to send a frame.
HeldWork HeldWorkOf(bool printQueue, bool checkingModel, bool awaitingReply, bool sentFrame);
const char* HeldWorkWords(HeldWork work);

// Starts work on a detached thread of its own that takes none of the end
// signals (they are the window thread's to take), nor any other asynchronous
// one: a peer that closed a connection is an error of the call (EPIPE), not
// the end of the program. The calling thread's signal mask is the same
// afterwards, also when no thread is to be had: then false, and why holds
// the system's reason.
bool StartDetachedWorker(std::function<void()> work, QString* why = nullptr);
// For tests: with an errno value other than 0, every StartDetachedWorker
// fails from then on as thread creation fails with that error.
void RefuseWorkerThreads(int error);

}  // namespace vx
