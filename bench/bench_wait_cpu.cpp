// Whole program: the CPU time the main window costs while an operation waits
// on the printer (Wait(2000) with the window idle and its monitor timer on).
#include "BenchProgram.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include <sys/resource.h>

// User plus system time of the whole process, all threads, in seconds. Time spent asleep adds
// nothing, so the difference across a wait is what the wait cost, not how long it lasted.
static double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed; a
    // platform set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // No printer: the serial port points nowhere; the failure box is answered.
    vxbench::useProgramFolder(dir, "/nonexistent/tty");
    vx::setMsgBoxPresenter([](const vx::MsgBoxRequest& r) { return r.defaultAnswer(); });

    // Started after QApplication, so Qt's own initialisation is left out of both start-up figures.
    QElapsedTimer startup;
    startup.start();
    vx::Clock::setWaitScale(1.0);
    vx::MainWindow w;
    if (!vx::Form_Load()) return 1;
    const qint64 loaded = startup.elapsed();
    w.show();
    while (vx::Common.StartUpMode) vx::DoEvents(10);
    const qint64 usable = startup.elapsed();

    const int rounds = 3;
    double worst = 0, total = 0;
    for (int i = 0; i < rounds; ++i) {
        const double before = cpuSeconds();
        vx::Wait(2000);
        // Taken per round, so one costly round shows in worst while the mean evens it out: 10, 10
        // and 40 ms give mean 20, worst 40.
        const double used = cpuSeconds() - before;
        worst = std::max(worst, used);
        total += used;
    }
    std::printf("start-up to usable window: %lld ms (splash and settings file included; loaded at %lld ms)\n",
                static_cast<long long>(usable), static_cast<long long>(loaded));
    std::printf("CPU time during Wait(2000), window idle: mean %.1f ms, worst %.1f ms (%d rounds)\n",
                total / rounds * 1000, worst * 1000, rounds);
    rusage u{};
    // ru_maxrss is the high-water mark since the process began, in KiB on Linux, so it includes
    // start-up as well as the waits.
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak resident memory: %ld KiB\n", u.ru_maxrss);
    w.close();
    return 0;
}
