// Whole program: raw sends on the serial link with DTR/DSR flow at 9600,
// 19200 and 38400 bit/s to a modelled printer. The port is a pseudo-terminal;
// the preloaded uart_model library puts a line in front of it (this program
// starts itself again with it preloaded): the driver's queue, a hidden buffer
// of 0, 16 or 128 bytes that TIOCOUTQ does not count (a UART's FIFO, a USB
// adapter's chip), the wire at baud/10 bytes/s, and a printer that prints at
// half the line's pace, drops DSR when only its busy room is left and raises
// it again once it has drained some (the 45-byte buffer busy at 16 bytes
// left, ready again at 14 held; the 4K buffer busy at 72 left, holding a job
// already, ready again 128 bytes lower). A child process reads the far end
// and counts the bytes.
//
// Printed per speed, printer and hidden buffer, over several runs (the worst
// of each figure): bytes reaching the printer after a drop of DSR (the most
// after any one drop), bytes lost, the share of line rate (the line's time for
// the bytes over that time and the time the line stood idle while the printer
// was ready), the program's CPU time over the send's time, the longest
// stretch without a dispatch of window events (less the time spent waiting
// for a CPU on a loaded machine), and the sleeps of the program per byte (the
// wake-ups that cost most of its CPU time). Goals: no byte lost, at least 90 % of line rate, at
// most 10 % CPU; the event gap is printed as a check (the loop dispatches
// every 8 ms). VELNORIX_BENCH_RUNS sets the number of runs (default 3).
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
struct ModelStats {
    long long bytes, delivered, lost, drops, mostAfterDrop;
    long long firstNs, endNs, readyIdleNs, charNs, polls, sleeps;
    int pending;
};
using StatsFn = void (*)(ModelStats*);
using SetupFn = void (*)(int hidden, int size, int room, int resume, int startFill, long long printNs);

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
    auto setup = reinterpret_cast<SetupFn>(dlsym(RTLD_DEFAULT, "velnorix_uart_model_setup"));
    if (!stats || !setup) {
        std::fprintf(stderr, "the UART model is not preloaded\n");
        return 2;
    }
    const int runs = std::max(1, qEnvironmentVariableIntValue("VELNORIX_BENCH_RUNS") ?: 3);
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

    // 120 bytes of printable text as hexadecimal, repeated into one frame.
    QString hex;
    for (int i = 0; i < 120; ++i) hex += QStringLiteral("%1").arg(0x20 + (i % 95), 2, 16, QLatin1Char('0')).toUpper();
    vx::OtherTab& t = w.other;
    t.ChkSendDataHex->setChecked(true);
    t.TxtSendData->setText(hex);

    // A timer due every 2 ms: its ticks show how often events are dispatched.
    const int schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, lastWait = 0, longestOwnGap = 0;
    bool sending = false;
    auto tick = [&] {
        const qint64 now = clock.nsecsElapsed(), wait = runQueueWaitNs(schedstat);
        if (sending) longestOwnGap = std::max(longestOwnGap, now - lastTick - (wait - lastWait));
        lastTick = now;
        lastWait = wait;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();

    struct Printer {
        const char* name;
        int size, room, resume, startFill;
    };
    const Printer printers[] = {
        {"45-byte buffer, busy at 16 left", 45, 16, 14, 0},
        {"4K buffer, busy at 72 left", 4096, 72, 4096 - 72 - 128, 4096 - 72 - 40},
    };
    bool allMet = true;
    long long sentTotal = 0;
    std::printf("raw sends, DTR/DSR flow, to a modelled printer printing at half the line's pace behind a hidden "
                "buffer; worst of %d runs each\n",
                runs);
    std::printf("| bit/s | printer | hidden | bytes | DSR drops | most bytes after a drop | lost | line rate | "
                "CPU | longest event gap | sleeps per byte |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const int comBaud : {96, 192, 384}) {
        w.MnuViewCloseSignal->trigger();
        vx::Common.ComBaud = static_cast<qint16>(comBaud);
        vx::Common.ComCont = 0;
        w.MnuViewOpenSignal->trigger();
        if (!w.MSComm().PortOpen()) {
            std::fprintf(stderr, "the port did not open\n");
            return 1;
        }
        vx::Wait(300);
        // About a second of the line per send.
        const int repeat = comBaud / 12;
        t.CboTestPrnRepeat->setCurrentIndex(repeat - 1);
        const long long expected = 120LL * repeat;
        const long long charNs = 10LL * 1'000'000'000 / (comBaud * 100);
        for (const Printer& p : printers) {
            for (const int hidden : {0, 16, 128}) {
                long long worstAfter = 0, lost = 0, drops = 0, bytesShort = 0;
                double worstRate = 2, worstCpu = 0, worstGapMs = 0, wakesPerByte = 0;
                bool failed = false;
                for (int run = 0; run < runs; ++run) {
                    setup(hidden, p.size, p.room, p.resume, p.startFill, 2 * charNs);
                    vx::Common.CommError = false;
                    const Cpu cpuBefore = cpuSeconds();
                    tick();
                    longestOwnGap = 0;
                    sending = true;
                    t.CmdSendData->click();
                    tick();
                    sending = false;
                    const Cpu cpuAfter = cpuSeconds();
                    ModelStats m{};
                    stats(&m);
                    sentTotal += m.bytes;
                    failed = failed || vx::Common.CommError;
                    bytesShort = std::max(bytesShort, expected - m.delivered);
                    const double sendNs = double(m.endNs - m.firstNs);
                    const double lineNs = double(m.bytes * m.charNs);
                    const double rate = lineNs / (lineNs + double(m.readyIdleNs));
                    const double cpu = (cpuAfter.user - cpuBefore.user) + (cpuAfter.system - cpuBefore.system);
                    worstAfter = std::max(worstAfter, m.mostAfterDrop);
                    lost += m.lost;
                    drops = std::max(drops, m.drops);
                    worstRate = std::min(worstRate, rate);
                    worstCpu = std::max(worstCpu, sendNs > 0 ? cpu * 1e9 / sendNs : 1.0);
                    worstGapMs = std::max(worstGapMs, longestOwnGap / 1e6);
                    wakesPerByte = std::max(wakesPerByte, m.bytes ? double(m.sleeps) / double(m.bytes) : 0.0);
                }
                const bool met = !failed && lost == 0 && bytesShort == 0 && worstRate >= 0.90 && worstCpu <= 0.10;
                allMet = allMet && met;
                std::printf("| %d | %s | %d | %lld | %lld | %lld | %lld | %.1f %% | %.1f %% | %.1f ms | %.2f |%s\n",
                            comBaud * 100, p.name, hidden, expected, drops, worstAfter, lost, worstRate * 100,
                            worstCpu * 100, worstGapMs, wakesPerByte, met ? "" : "  BELOW GOAL");
                std::fflush(stdout);
            }
        }
    }
    ticker.stop();
    w.close();

    close(stopFd);
    long long received = -1;
    if (read(countFd, &received, sizeof received) != sizeof received) received = -1;
    waitpid(reader, nullptr, 0);
    std::printf("far end received %lld of %lld bytes; goals (no byte lost, >= 90 %% of line rate, CPU <= 10 %%): "
                "%s\n",
                received, sentTotal, received == sentTotal && allMet ? "all met" : "NOT ALL MET");
    return received == sentTotal && allMet ? 0 : 1;
}
