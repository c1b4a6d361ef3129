// Whole program: a raw send of 11,880 bytes (240 hexadecimal characters,
// repeat 99) on the serial link at 9600, 19200 and 115200 bit/s, on a port
// whose output queue drains like a UART's. The port is a pseudo-terminal; the
// preloaded uart_model library gives it a TIOCOUTQ that drains at baud/10
// bytes per second (this program starts itself again with it preloaded).
// A child process reads the far end and counts the bytes.
//
// Printed per speed: the share of line rate (the line's time for the bytes
// over the time from the first byte written to the last one sent), the CPU
// time of the program over that time, and the longest stretch without a
// dispatch of window events. Goals: at least 95 %, at most 10 %, at most 20 ms.
// On a loaded machine the program may wait for a CPU for many milliseconds
// however often it dispatches; the gap is therefore printed both as measured
// and without the time the thread spent runnable but not running (from
// /proc/thread-self/schedstat), and the goal is judged on the latter.
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/OtherTab.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using StatsFn = void (*)(long long*, long long*, long long*, long long*, long long*, long long*);
using ResetFn = void (*)();

struct Cpu {
    double user, system;
};
Cpu cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6, u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}

// The time this thread has spent waiting for a CPU, in nanoseconds.
qint64 runQueueWaitNs(int schedstat)
{
    char buf[128] = {};
    if (schedstat < 0 || pread(schedstat, buf, sizeof buf - 1, 0) <= 0) return 0;
    long long run = 0, wait = 0;
    return std::sscanf(buf, "%lld %lld", &run, &wait) == 2 ? wait : 0;
}

// Starts this program again with the model preloaded, unless it already is.
void preloadModel(char** argv)
{
    if (std::getenv("VELNORIX_BENCH_UART_MODEL")) return;
    const char* lib = BENCH_UART_MODEL;
    setenv("VELNORIX_BENCH_UART_MODEL", lib, 1);
    std::string preload = lib;
    if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    std::exit(2);
}

// The far end: reads the pseudo-terminal's master until told to stop, then
// reports the count of bytes read on the pipe.
pid_t startReader(int master, const char* slave, int* stopFd, int* countFd)
{
    int stop[2], count[2];
    if (pipe(stop) != 0 || pipe(count) != 0) return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        close(stop[0]);
        close(count[1]);
        close(master);
        *stopFd = stop[1];
        *countFd = count[0];
        return pid;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(stop[1]);
    close(count[0]);
    // Held open so the program may close and reopen its end.
    const int hold = open(slave, O_RDWR | O_NOCTTY);
    long long total = 0;
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) total += n;
        }
        if (fds[1].revents) break;
        // A printer takes what has come every few milliseconds; waking at
        // every byte would only make each of the program's writes dearer.
        usleep(5000);
    }
    // Whatever is still on its way.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) total += n;
    (void)!write(count[1], &total, sizeof total);
    (void)hold;
    _exit(0);
}
}  // namespace

int main(int argc, char** argv)
{
    preloadModel(argv);
    auto stats = reinterpret_cast<StatsFn>(dlsym(RTLD_DEFAULT, "velnorix_uart_model_stats"));
    auto reset = reinterpret_cast<ResetFn>(dlsym(RTLD_DEFAULT, "velnorix_uart_model_reset"));
    if (!stats || !reset) {
        std::fprintf(stderr, "the UART model is not preloaded\n");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pseudo-terminal");
        return 2;
    }
    const char* slave = ptsname(master);
    setenv("VELNORIX_BENCH_UART", slave, 1);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    int stopFd = -1, countFd = -1;
    const pid_t reader = startReader(master, slave, &stopFd, &countFd);
    if (reader < 0) return 2;

    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VELNORIX_PROGRAM_DIR", dir.path().toLocal8Bit());
    QFile site(QDir(dir.path()).filePath("VELNORIX.site"));
    if (site.open(QIODevice::WriteOnly)) site.write(QByteArray("COM1=") + slave + "\n");
    site.close();
    vx::setMsgBoxPresenter([](const vx::MsgBoxRequest& r) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return r.defaultAnswer();
    });
    vx::Clock::setWaitScale(1.0);
    vx::MainWindow w;
    if (!vx::Form_Load()) return 1;
    w.show();
    while (vx::Common.StartUpMode) vx::DoEvents(10);

    // 120 bytes of printable text as hexadecimal, sent 99 times.
    QString hex;
    for (int i = 0; i < 120; ++i) hex += QStringLiteral("%1").arg(0x20 + (i % 95), 2, 16, QLatin1Char('0')).toUpper();
    vx::OtherTab& t = w.other;
    t.ChkSendDataHex->setChecked(true);
    t.TxtSendData->setText(hex);
    t.CboTestPrnRepeat->setCurrentIndex(98);
    const long long expected = 120LL * 99;

    // A timer due every 2 ms: its ticks show how often events are dispatched.
    const int schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, lastWait = 0, longestGap = 0, longestOwnGap = 0;
    bool sending = false;
    auto tick = [&] {
        const qint64 now = clock.nsecsElapsed(), wait = runQueueWaitNs(schedstat);
        if (sending) {
            longestGap = std::max(longestGap, now - lastTick);
            longestOwnGap = std::max(longestOwnGap, now - lastTick - (wait - lastWait));
        }
        lastTick = now;
        lastWait = wait;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();

    bool allMet = true;
    long long sentTotal = 0;
    std::printf("raw send of %lld bytes (240 hexadecimal characters, repeat 99), DTR/DSR flow, on a "
                "pseudo-terminal with a modelled UART output queue draining at baud/10 bytes/s\n",
                expected);
    for (const int comBaud : {96, 192, 1152}) {
        w.MnuViewCloseSignal->trigger();
        vx::Common.ComBaud = static_cast<qint16>(comBaud);
        vx::Common.ComCont = 0;
        w.MnuViewOpenSignal->trigger();
        if (!w.MSComm().PortOpen()) {
            std::fprintf(stderr, "the port did not open\n");
            return 1;
        }
        vx::Wait(300);
        reset();
        const Cpu cpuBefore = cpuSeconds();
        tick();
        longestGap = longestOwnGap = 0;
        sending = true;
        t.CmdSendData->click();
        tick();
        sending = false;
        const Cpu cpuAfter = cpuSeconds();
        const double user = cpuAfter.user - cpuBefore.user, system = cpuAfter.system - cpuBefore.system;
        const double cpu = user + system;
        long long bytes = 0, firstNs = 0, endNs = 0, charNs = 0, polls = 0, sleeps = 0;
        stats(&bytes, &firstNs, &endNs, &charNs, &polls, &sleeps);
        sentTotal += bytes;
        const double sendWall = (endNs - firstNs) / 1e9;
        const double line = bytes * charNs / 1e9;
        const double rate = sendWall > 0 ? line / sendWall : 0;
        const double cpuShare = sendWall > 0 ? cpu / sendWall : 1;
        const double gapMs = longestGap / 1e6, ownGapMs = longestOwnGap / 1e6;
        const bool met = bytes == expected && !vx::Common.CommError && rate >= 0.95 && cpuShare <= 0.10 &&
                         ownGapMs <= 20;
        allMet = allMet && met;
        std::printf("%6d bit/s: %lld bytes in %.3f s, line needs %.3f s: %.1f %% of line rate; CPU %.3f s "
                    "(user %.3f, system %.3f) = %.1f %% of the send; longest gap between event dispatches "
                    "%.1f ms without waits for a CPU (%.1f ms with them); per byte %.2f queue polls, %.3f "
                    "sleeps  [%s]\n",
                    comBaud * 100, bytes, sendWall, line, rate * 100, cpu, user, system, cpuShare * 100, ownGapMs,
                    gapMs,
                    bytes ? double(polls) / bytes : 0.0, bytes ? double(sleeps) / bytes : 0.0,
                    met ? "goal met" : "BELOW GOAL");
        std::fflush(stdout);
    }
    ticker.stop();
    w.close();

    close(stopFd);
    long long received = -1;
    if (read(countFd, &received, sizeof received) != sizeof received) received = -1;
    waitpid(reader, nullptr, 0);
    std::printf("far end received %lld of %lld bytes; goals (>= 95 %% of line rate, CPU <= 10 %%, events "
                "at least every 20 ms): %s\n",
                received, sentTotal, received == sentTotal && allMet ? "all met" : "NOT ALL MET");
    return received == sentTotal ? 0 : 1;
}
