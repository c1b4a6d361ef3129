// Whole program: raw sends on the serial link with DTR/DSR flow at 9600,
// 19200 and 38400 bit/s to a modelled printer. The port is a pseudo-terminal;
// the preloaded uart_model library puts a line in front of it (this program
// starts itself again with it preloaded): the driver's queue, a hidden buffer
// of 0, 16, 128 or 1024 bytes that TIOCOUTQ does not count (a UART's FIFO, a
// USB adapter's chip), the wire at baud/10 bytes/s, and a printer that prints
// at half the line's pace, drops DSR when only its busy room is left and
// raises it again once it has drained some (the 45-byte buffer busy at 16
// bytes left, ready again at 14 held; the 4K buffer busy at 72 left, holding
// a job already, ready again 128 bytes lower). With the report lag the
// driver's count also holds every byte for 1 ms after it was written, as a
// USB serial adapter's driver counts a transfer in flight. A child process
// reads the far end and counts the bytes.
//
// Each case runs idle and loaded: loaded, one busy process per core at
// normal priority runs meanwhile (started and stopped here). Printed per
// speed, as the worst of every printer, hidden buffer and run: the share of
// line rate (the line's time for the bytes over that time and the time the
// line stood idle while the printer was ready), idle and loaded, without and
// with the report lag; the program's CPU time (all its threads) from the
// first byte written to the end of the send, over that time (the goal is on
// the idle runs: on a loaded machine every wake-up costs more); the most
// bytes reaching the printer after any one drop of DSR; bytes lost.
// Goals: no byte lost, at most 8 bytes after a drop, at least 95 % of line
// rate idle and 90 % loaded (with the report lag too), CPU at most 5 % at
// 38400 bit/s. VELNORIX_BENCH_RUNS sets the runs per case (default 2),
// VELNORIX_BENCH_DETAIL=1 prints every case.
#include "BenchProgram.h"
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
#include <string>
#include <vector>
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
    long long firstNs, endNs, readyIdleNs, charNs, polls, sleeps, longestIdleNs;
    long long sendCpuNs, sendNs;
    int pending;
};
using StatsFn = void (*)(ModelStats*);
using SetupFn = void (*)(int hidden, int size, int room, int resume, int startFill, long long printNs,
                         long long lagNs);

// One busy process per core at normal priority, until stopped. Each runs in
// a session of its own, as another program's process would: the kernel's
// automatic groups would otherwise count them in this program's group,
// whose share of the CPU they would take, which no other program can.
class BusyLoad {
public:
    void start()
    {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // A program of its own: this one's memory is not shared with
                // it (which would make this one's every first write a fault).
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                setsid();
                setpriority(PRIO_PROCESS, 0, 0);
                execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid > 0) m_pids.push_back(pid);
        }
        usleep(100'000);  // every one of them running
    }
    void stop()
    {
        for (const pid_t pid : m_pids) kill(pid, SIGKILL);
        for (const pid_t pid : m_pids) waitpid(pid, nullptr, 0);
        m_pids.clear();
    }
    ~BusyLoad() { stop(); }

private:
    std::vector<pid_t> m_pids;
};

std::string loadAverage()
{
    char buf[128] = {};
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (f) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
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
    const int runs = std::max(1, qEnvironmentVariableIntValue("VELNORIX_BENCH_RUNS") ?: 2);
    const bool detail = qEnvironmentVariableIntValue("VELNORIX_BENCH_DETAIL") != 0;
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
    vxbench::useProgramFolder(dir, slave);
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

    struct Printer {
        const char* name;
        int size, room, resume, startFill;
    };
    const Printer printers[] = {
        {"45-byte", 45, 16, 14, 0},
        {"4K", 4096, 72, 4096 - 72 - 128, 4096 - 72 - 40},
    };
    struct Worst {
        double rate[2][2] = {{2, 2}, {2, 2}};  // [lag][loaded]
        double cpu = 0, loadedCpu = 0;  // idle runs, loaded runs
        long long after = 0, lost = 0, shortBy = 0;
        bool failed = false;
    };
    BusyLoad load;
    bool allMet = true;
    long long sentTotal = 0;
    QElapsedTimer wall;
    wall.start();
    std::printf("raw sends, DTR/DSR flow, to modelled printers (45-byte and 4K buffers) printing at half the line's "
                "pace behind hidden buffers of 0, 16, 128 and 1024 bytes; worst of %d runs each; %ld cores; load "
                "average at the start %s\n",
                runs, sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());
    if (detail)
        std::printf("| bit/s | lag | loaded | printer | hidden | DSR drops | most after a drop | lost | line rate | CPU "
                    "| sleeps per byte | longest idle |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::pair<int, Worst>> results;
    // VELNORIX_BENCH_SPEEDS picks speeds ("38400" or "9600,19200"), VELNORIX_BENCH_CASES the cases
    // ("idle", "loaded", "lag", "loaded+lag", comma-separated).
    QList<int> speeds{96, 192, 384};
    if (const QString only = qEnvironmentVariable("VELNORIX_BENCH_SPEEDS"); !only.isEmpty()) {
        speeds.clear();
        for (const QString& b : only.split(u',')) speeds << b.toInt() / 100;
    }
    const QStringList cases =
        qEnvironmentVariable("VELNORIX_BENCH_CASES", QStringLiteral("idle,loaded,lag,loaded+lag")).split(u',');
    for (const int comBaud : speeds) {
        w.MnuViewCloseSignal->trigger();
        vx::Common.ComBaud = static_cast<qint16>(comBaud);
        vx::Common.ComCont = 0;
        w.MnuViewOpenSignal->trigger();
        if (!w.MSComm().PortOpen()) {
            std::fprintf(stderr, "the port did not open\n");
            return 1;
        }
        vx::Wait(300);
        // About 0.4 s of the line per send.
        const int repeat = comBaud / 32;
        t.CboTestPrnRepeat->setCurrentIndex(repeat - 1);
        const long long expected = 120LL * repeat;
        const long long charNs = 10LL * 1'000'000'000 / (comBaud * 100);
        Worst worst;
        for (const int lag : {0, 1}) {
            for (const int loaded : {0, 1}) {
                const QString name = QStringLiteral("%1%2%3").arg(loaded ? "loaded" : "").arg(loaded && lag ? "+" : "").arg(lag ? "lag" : loaded ? "" : "idle");
                if (!cases.contains(name)) continue;
                if (loaded) load.start();
                for (const Printer& p : printers) {
                    for (const int hidden : {0, 16, 128, 1024}) {
                        long long drops = 0, after = 0, lost = 0;
                        double rate = 2, cpuShare = 0, wakesPerByte = 0, longestIdleMs = 0;
                        for (int run = 0; run < runs; ++run) {
                            setup(hidden, p.size, p.room, p.resume, p.startFill, 2 * charNs, lag * 1'000'000LL);
                            vx::Common.CommError = false;
                            t.CmdSendData->click();
                            ModelStats m{};
                            stats(&m);
                            sentTotal += m.bytes;
                            worst.failed = worst.failed || vx::Common.CommError;
                            worst.shortBy = std::max(worst.shortBy, expected - m.delivered);
                            const double lineNs = double(m.bytes * m.charNs);
                            rate = std::min(rate, lineNs / (lineNs + double(m.readyIdleNs)));
                            cpuShare = std::max(cpuShare, m.sendNs > 0 ? double(m.sendCpuNs) / double(m.sendNs) : 1.0);
                            after = std::max(after, m.mostAfterDrop);
                            lost += m.lost;
                            drops = std::max(drops, m.drops);
                            wakesPerByte = std::max(wakesPerByte, m.bytes ? double(m.sleeps) / double(m.bytes) : 0.0);
                            longestIdleMs = std::max(longestIdleMs, m.longestIdleNs / 1e6);
                        }
                        worst.rate[lag][loaded] = std::min(worst.rate[lag][loaded], rate);
                        (loaded ? worst.loadedCpu : worst.cpu) = std::max(loaded ? worst.loadedCpu : worst.cpu, cpuShare);
                        worst.after = std::max(worst.after, after);
                        worst.lost += lost;
                        if (detail)
                            std::printf(
                                "| %d | %s | %s | %s | %d | %lld | %lld | %lld | %.1f %% | %.1f %% | %.2f | %.1f ms |\n",
                                comBaud * 100, lag ? "1 ms" : "-", loaded ? "yes" : "-", p.name, hidden, drops, after,
                                lost, rate * 100, cpuShare * 100, wakesPerByte, longestIdleMs);
                    }
                }
                if (loaded) load.stop();
            }
        }
        results.emplace_back(comBaud * 100, worst);
        std::fflush(stdout);
    }
    load.stop();
    w.close();

    std::printf("\n| bit/s | line rate idle | loaded | idle, 1 ms report lag | loaded, 1 ms report lag | CPU of the "
                "send's time, idle (loaded) | most bytes after a DSR drop | bytes lost |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const auto& [baud, r] : results) {
        // A case left out (VELNORIX_BENCH_CASES) counts as met.
        const double idleRate = std::min({r.rate[0][0], r.rate[1][0], 1.0});
        const double loadedRate = std::min({r.rate[0][1], r.rate[1][1], 1.0});
        const bool met = !r.failed && r.lost == 0 && r.shortBy == 0 && r.after <= 8 && idleRate >= 0.95 &&
                         loadedRate >= 0.90 && (baud != 38400 || r.cpu <= 0.05);
        allMet = allMet && met;
        const auto share = [](double rate) {
            return rate > 1.5 ? std::string("-") : QString::asprintf("%.1f %%", rate * 100).toStdString();
        };
        std::printf("| %d | %s | %s | %s | %s | %.1f %% (%.1f %%) | %lld | %lld |%s\n", baud, share(r.rate[0][0]).c_str(),
                    share(r.rate[0][1]).c_str(), share(r.rate[1][0]).c_str(), share(r.rate[1][1]).c_str(),
                    r.cpu * 100, r.loadedCpu * 100, r.after, r.lost, met ? "" : "  BELOW GOAL");
    }
    close(stopFd);
    long long received = -1;
    if (read(countFd, &received, sizeof received) != sizeof received) received = -1;
    waitpid(reader, nullptr, 0);
    std::printf("far end received %lld of %lld bytes in %.0f s; load average at the end %s; goals (no byte lost, at "
                "most 8 bytes after a drop, >= 95 %% of line rate idle and >= 90 %% loaded, CPU <= 5 %% at 38400): "
                "%s\n",
                received, sentTotal, wall.elapsed() / 1000.0, loadAverage().c_str(),
                received == sentTotal && allMet ? "all met" : "NOT ALL MET");
    return received == sentTotal && allMet ? 0 : 1;
}
