#pragma once
#include <QtGlobal>
#include <functional>

namespace vx {

// The program's monotonic millisecond tick. It wraps like a 32-bit tick
// counter, so every deadline comparison goes through tickBefore(); an offset
// lets tests start the counter just short of the wrap.
namespace Clock {
quint32 now();
void setTickOffset(quint32 offset);
// Where the tick comes from: the machine's monotonic clock (nullptr, the
// default), or a test's model tick, which moves only when the test moves
// it, so that what it asserts of a wait's length does not depend on how
// the machine schedules it. The offset applies to either.
using TickSource = quint32 (*)();
void setTickSource(TickSource source);
// Factor applied to every Wait() duration (1.0 in the program). Tests use a
// smaller one so the printer's restart pauses do not slow the suite.
void setWaitScale(double scale);
double waitScale();
// A program wait of ms under the scale. The first 100 ms are never scaled:
// they are the time a reply needs to cross a real line, even in a test.
qint64 scaledMs(qint64 ms);

// The steady clock of the print queue and of the end's wait for it, in ms
// (64 bits: it never wraps): the machine's monotonic clock, or a test's
// model, which moves only as the test moves it, so that a test can show
// each of its time-outs fire at its time whatever the load. A read tells
// whether it is a waiting thread's look at the time (the print library's
// ask whether to go on, a pause between questions): a model may count
// those to know that the thread has seen the time it shows.
enum class SteadyRead { Look, Waiting };
using SteadySource = qint64 (*)(SteadyRead read);
qint64 steadyMs(SteadyRead read = SteadyRead::Look);
// nullptr (the default): the machine's clock.
void setSteadySource(SteadySource source);
// How long a thread that waits for a moment remainingMs ahead on that clock
// blocks before it looks again: all of it on the machine's clock, a few ms
// on a model (which wakes nobody when it moves).
qint64 steadyBlockMs(qint64 remainingMs);
}

inline bool tickBefore(quint32 a, quint32 b) { return static_cast<qint32>(a - b) < 0; }

// A deadline on the wrapping tick.
class Deadline {
public:
    explicit Deadline(qint64 ms) : m_end(Clock::now() + static_cast<quint32>(qMax<qint64>(ms, 0))) {}
    bool passed() const { return !tickBefore(Clock::now(), m_end); }
    qint64 remaining() const { return passed() ? 0 : static_cast<qint32>(m_end - Clock::now()); }
private:
    quint32 m_end;
};

// Dispatches pending events, blocking in the event loop for at most maxMs when
// none are pending. The building block of every wait: it never spins.
void DoEvents(int maxMs = 0);

// How many DoEvents (and so Wait) calls are running.
int DispatchDepth();

// One operation: the work of a handler that the user started (a button, a
// menu item, a loaded file), of a step of the window's life (the first
// activation, a restore, the close) or of a socket handler that waits, from
// its first line to its return, its waits, boxes and dialogs included. The
// handler that begins it opens the scope; the handlers it calls, and those
// of a dialog it opened, join it with a scope of their own. Each scope
// notes the window it works under: the dialog in front when it opened
// (SetOperationWindowProbe), none for the main window. What the program
// holds during it lives here and nowhere else:
// - input: from its first wait on, the main window takes no new input
//   while the operation dispatches (its waits), nor does a dialog while a
//   handler works under it; the boxes a handler opens do. The window shows
//   the busy cursor (SetOperationHold; the window's side is
//   OperationWindow, platform/WaitInput.h). A dispatch outside every
//   operation (a timer's trailing DoEvents in an idle window, a socket
//   notifier) holds nothing;
// - the busy state: ShowProgressBar and HideProgressBar disable and enable
//   the window through OperationWindow;
// - what must happen once per operation (FirstInOperation: the USB link's
//   notice);
// - closes, minimizes and end signals that arrive during it: OperationOpen
//   tells the life cycle (shell/Lifecycle.cpp) to hold them until it ends,
//   whatever window it runs under. Only a box that waits for an answer lets
//   the settings file be written early (a further signal then ends the
//   program), also one that the operation opens while an end signal is
//   held; a dialog whose handler works is no such box. Values the
//   operation raises for itself (RaisedIfTimeOut, shell/core/Common.h) are
//   never the ones saved.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};
bool OperationOpen();
// Whether a handler of the open operation works under window (a scope of
// the operation opened while it was the dialog in front).
bool OperationWorksUnder(const void* window);
// What the window in front is, for the scopes to note (the window side sets
// it: the modal dialog in front, none for the main window or a box). Empty
// (the default): none.
void SetOperationWindowProbe(std::function<const void*()> probe);
// True the first time it is asked with key in the open operation, false
// after that until the operation ends. Outside every operation each ask is
// an operation of its own: always true.
bool FirstInOperation(const void* key);
// Whether FirstInOperation was asked with key in the open operation; false
// outside every operation.
bool SeenInOperation(const void* key);
// The hold of the window: hold(true) when an operation first dispatches,
// hold(false) when it ends. Empty (the default) holds nothing.
void SetOperationHold(std::function<void(bool)> hold);

// Pauses for ms milliseconds (scaled by the wait scale) while window events
// keep being dispatched. 0 or less returns at once without dispatching.
void Wait(int ms);

}  // namespace vx
