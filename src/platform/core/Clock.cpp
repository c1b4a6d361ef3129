#include "Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cmath>

namespace vx {
namespace {
QElapsedTimer& origin()
{
    static QElapsedTimer t = [] { QElapsedTimer e; e.start(); return e; }();
    return t;
}
std::atomic<quint32> g_offset{0};
std::atomic<double> g_scale{1.0};
int g_depth = 0;
QPointer<QObject> g_inputFilter;
QPointer<QObject> g_installedFilter;

// The outermost dispatch puts the input filter on the application and takes
// it off again, so the filter costs nothing outside a wait.
struct DepthScope {
    DepthScope()
    {
        if (g_depth++ == 0 && g_inputFilter) {
            g_installedFilter = g_inputFilter;
            QCoreApplication::instance()->installEventFilter(g_installedFilter);
        }
    }
    ~DepthScope()
    {
        if (--g_depth == 0 && g_installedFilter) {
            if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(g_installedFilter);
            g_installedFilter = nullptr;
        }
    }
};
}  // namespace

quint32 Clock::now() { return static_cast<quint32>(origin().elapsed()) + g_offset.load(); }
void Clock::setTickOffset(quint32 offset) { g_offset = offset; }
void Clock::setWaitScale(double scale) { g_scale = scale > 0 ? scale : 1.0; }
double Clock::waitScale() { return g_scale; }

qint64 Clock::scaledMs(qint64 ms)
{
    constexpr qint64 kUnscaled = 100;
    if (ms <= kUnscaled) return ms;
    return kUnscaled + std::llround(double(ms - kUnscaled) * g_scale.load());
}

int DispatchDepth() { return g_depth; }

void SetWaitInputFilter(QObject* filter) { g_inputFilter = filter; }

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
        DoEvents(static_cast<int>(qMax<qint64>(1, end.remaining())));
    }
}

}  // namespace vx
