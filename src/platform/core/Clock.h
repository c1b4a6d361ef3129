#pragma once
#include <QtGlobal>

class QObject;

namespace vx {

// The program's monotonic millisecond tick. It wraps like a 32-bit tick
// counter, so every deadline comparison goes through tickBefore(); an offset
// lets tests start the counter just short of the wrap.
namespace Clock {
quint32 now();
void setTickOffset(quint32 offset);
// Factor applied to every Wait() duration (1.0 in the program). Tests use a
// smaller one so the printer's restart pauses do not slow the suite.
void setWaitScale(double scale);
double waitScale();
// A program wait of ms under the scale. The first 100 ms are never scaled:
// they are the time a reply needs to cross a real line, even in a test.
qint64 scaledMs(qint64 ms);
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

// How many DoEvents (and so Wait) calls are running. Above 0 a handler is in
// the middle of its work and lets other events in only while it waits.
int DispatchDepth();

// The filter that keeps user input away from the window whose handler is
// waiting. The outermost DoEvents puts it on the application for as long as
// it dispatches, so nothing the user does starts a second handler inside
// the first. Null (the default) lets every event through.
void SetWaitInputFilter(QObject* filter);

// Pauses for ms milliseconds (scaled by the wait scale) while window events
// keep being dispatched. 0 or less returns at once without dispatching.
void Wait(int ms);

}  // namespace vx
