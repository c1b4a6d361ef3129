/*
 * Supplies a wrapping 32-bit tick, a 64-bit steady clock, and waits that keep dispatching Qt
 * events until a deadline on the tick. Wait() scales its duration and calls DoEvents() until the
 * deadline passes; the first dispatch inside an open Operation turns the window hold on. The
 * outermost Operation's destructor clears the shared state and releases that hold. The clock
 * settings are atomic, but the depth, operation state and hooks are plain globals without a lock,
 * so they belong to one thread.
 */
#include "Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>

namespace vx {
namespace {
QElapsedTimer& origin()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}
std::atomic<quint32> g_offset{0};
std::atomic<Clock::TickSource> g_source{nullptr};
std::atomic<double> g_scale{1.0};
std::atomic<Clock::SteadySource> g_steady{nullptr};
int g_depth = 0;

// The open operation: how deep its scopes nest, the window each scope
// works under (innermost last), whether its window holds input, and what it
// has done once.
struct OperationState {
    int depth = 0;
    QList<const void*> windows;
    bool holding = false;
    QList<const void*> once;
};
OperationState g_operation;
std::function<void(bool)> g_hold;
std::function<const void*()> g_windowProbe;

// The first dispatch of an operation puts its window's hold on; it stays
// until the operation ends, so the cursor does not flicker between waits.
struct DepthScope {
    DepthScope()
    {
        ++g_depth;
        if (g_operation.depth > 0 && !g_operation.holding && g_hold) {
            // Set before the call, so a dispatch made from inside the hook does not put the hold
            // on twice.
            g_operation.holding = true;
            g_hold(true);
        }
    }
    ~DepthScope() { --g_depth; }
};
}  // namespace

quint32 Clock::now()
{
    const TickSource source = g_source.load();
    // The cast and the sum both wrap modulo 2^32: with an offset of 0xFFFFFFFF, 5 ms elapsed reads
    // as tick 4.
    return (source ? source() : static_cast<quint32>(origin().elapsed())) + g_offset.load();
}
void Clock::setTickOffset(quint32 offset) { g_offset = offset; }
void Clock::setTickSource(TickSource source) { g_source = source; }
// Zero, a negative value and NaN all fail the test and give 1.0.
void Clock::setWaitScale(double scale) { g_scale = scale > 0 ? scale : 1.0; }
double Clock::waitScale() { return g_scale; }

qint64 Clock::scaledMs(qint64 ms)
{
    constexpr qint64 kUnscaled = 100;
    if (ms <= kUnscaled) return ms;
    // With a scale of 0.1, 600 ms becomes 100 + 500 * 0.1 = 150 ms.
    return kUnscaled + std::llround(double(ms - kUnscaled) * g_scale.load());
}

qint64 Clock::steadyMs(SteadyRead read)
{
    if (const SteadySource source = g_steady.load()) return source(read);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void Clock::setSteadySource(SteadySource source) { g_steady = source; }
qint64 Clock::steadyBlockMs(qint64 remainingMs)
{
    constexpr qint64 kModelLook = 2;
    const qint64 left = qMax<qint64>(0, remainingMs);
    return g_steady.load() ? qMin(left, kModelLook) : left;
}

int DispatchDepth() { return g_depth; }

Operation::Operation()
{
    ++g_operation.depth;
    // Appended even when null, so that each scope's destructor has one entry to remove.
    g_operation.windows.append(g_windowProbe ? g_windowProbe() : nullptr);
}

Operation::~Operation()
{
    if (!g_operation.windows.isEmpty()) g_operation.windows.removeLast();
    if (--g_operation.depth > 0) return;
    const bool held = g_operation.holding;
    // Cleared before the hook runs, so the hook already finds no operation open; held keeps the
    // flag that this wipes.
    g_operation = {};
    if (held && g_hold) g_hold(false);
}

bool OperationOpen() { return g_operation.depth > 0; }

bool OperationWorksUnder(const void* window)
{
    // Scopes without a dialog store null, so a null window would otherwise match them.
    return window && g_operation.windows.contains(window);
}

void SetOperationWindowProbe(std::function<const void*()> probe) { g_windowProbe = std::move(probe); }

bool FirstInOperation(const void* key)
{
    if (g_operation.depth == 0) return true;
    if (g_operation.once.contains(key)) return false;
    g_operation.once.append(key);
    return true;
}

bool SeenInOperation(const void* key) { return g_operation.depth > 0 && g_operation.once.contains(key); }

void SetOperationHold(std::function<void(bool)> hold)
{
    // Swapping hooks during an operation releases the old one first; with the flag cleared, the
    // next dispatch puts the new one on.
    if (g_operation.holding && g_hold) g_hold(false);
    g_operation.holding = false;
    g_hold = std::move(hold);
}

void DoEvents(int maxMs)
{
    if (!QCoreApplication::instance()) return;
    const DepthScope scope;
    if (maxMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // A timer bounds the blocking; WaitForMoreEvents sleeps in the dispatcher
    // until a socket, timer or window event wakes it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(maxMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Wait(int ms)
{
    if (ms <= 0) return;
    Deadline end(Clock::scaledMs(ms));
    while (!end.passed()) {
        // The deadline may pass between the two reads, leaving 0; the floor of 1 keeps DoEvents in
        // its blocking branch.
        DoEvents(static_cast<int>(qMax<qint64>(1, end.remaining())));
    }
}

}  // namespace vx
