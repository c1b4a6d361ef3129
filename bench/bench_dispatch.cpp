// The figures of time that the tests leave to the machine's clock: the
// tests judge the serial send and the waits on model clocks, this program
// measures them on the machine's monotonic clock, in-process, with the
// window offscreen and a fake serial control in front of a modelled line
// (tests/support/PrinterLine.h):
// - the line's idle time behind slow window events (a 20 ms handler every
//   5 ms) during a 600-byte send at 19200 bit/s;
// - DSR drops, the most bytes after a drop, bytes lost and the line rate of
//   a 1000-byte send at 38400 bit/s to a 4K-buffer printer printing at half
//   the line's pace behind 128 hidden bytes;
// - how long a one-byte frame takes to its end, and how long after the 1 s
//   time-out the box of a printer busy for good comes;
// - the receive's settle waits at 2400, 4800 and 9600 bit/s (200, 100, 0 ms);
// - how long Wait(150) lasts, and how often a 20 ms timer ticks in Wait(210).
// Each figure is the mean and the worst of VELNORIX_BENCH_RUNS runs (default 5).
#include "BenchProgram.h"
#include "PrinterLine.h"

#include "link/COMCont.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SerialControl.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Figure {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double mean() const
    {
        double s = 0;
        for (const double v : values) s += v;
        return values.empty() ? 0 : s / double(values.size());
    }
    double most() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    double least() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
};

// The fake serial control's line on the machine's clock.
struct WallLine {
    QElapsedTimer clock;
    PrinterLine line;
    explicit WallLine(const PrinterLine::Setup& s) : line(s) { clock.start(); }
    qint64 now() const { return clock.nsecsElapsed(); }
    void attach(vx::FakeSerial& serial, bool dsr)
    {
        serial.anyThread = true;  // the callbacks touch only the line
        serial.outQueue = [this] { return line.outQueue(now()); };
        serial.transmitterEmpty = [this] { return line.transmitterEmpty(now()); };
        serial.onOutput = [this](quint8) { line.write(now()); };
        if (dsr) serial.dsrLine = [this] { return line.dsr(now()); };
        else serial.dsrLine = nullptr;
    }
};

qint64 characterNs(int baud) { return 10 * 1'000'000'000LL / baud; }

void reset(vx::FakeSerial& serial, int baud)
{
    serial.Settings = QStringLiteral("%1,n,8,1").arg(baud);
    serial.outQueue = nullptr;
    serial.transmitterEmpty = nullptr;
    serial.dsrLine = nullptr;
    serial.onOutput = nullptr;
    serial.dsr = true;
    serial.written.clear();
    vx::Common.CommError = false;
    vx::Common.ComCont = 0;
}

QString hexOf(int bytes) { return QString(QStringLiteral("41")).repeated(bytes); }
}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    vxbench::useProgramFolder(dir, "/nonexistent/tty");  // the fake serial control takes its place
    vx::setMsgBoxPresenter([](const vx::MsgBoxRequest&) { return vx::vbNo; });
    vx::Clock::setWaitScale(1.0);
    const int runs = std::max(1, qEnvironmentVariableIntValue("VELNORIX_BENCH_RUNS") ?: 5);

    auto fake = std::make_unique<vx::FakeSerial>();
    vx::FakeSerial& serial = *fake;
    vx::Common.CommandLine = QStringLiteral("-Q");
    vx::MainWindow w(std::move(fake));
    if (!vx::Form_Load()) return 1;
    w.show();
    while (vx::Common.StartUpMode) vx::DoEvents(10);
    if (!serial.isOpen) {
        std::fprintf(stderr, "the serial link did not open\n");
        return 2;
    }

    std::printf("the serial send and the waits on this machine's clock (%d runs each; mean / worst)\n", runs);

    // The line behind slow window events.
    {
        const int baud = 19200, bytes = 600;
        Figure idle;
        int events = 0;
        for (int i = 0; i < runs; ++i) {
            reset(serial, baud);
            PrinterLine::Setup s;
            s.characterNs = characterNs(baud);
            s.hidden = 16;
            s.bufferSize = 1 << 20;
            WallLine line(s);
            line.attach(serial, false);
            QTimer slow;
            slow.setInterval(5);
            QObject::connect(&slow, &QTimer::timeout, [&] {
                ++events;
                QThread::msleep(20);
            });
            slow.start();
            vx::SendHex(hexOf(bytes));
            slow.stop();
            idle.add(double(line.line.idleNs) / 1e6);
        }
        const double lineMs = double(bytes) * double(characterNs(baud)) / 1e6;
        std::printf("line idle behind 20 ms window events every 5 ms, %d bytes at %d bit/s (%.0f ms of line): "
                    "%.2f / %.2f ms (%.1f / %.1f %%; %d events)\n",
                    bytes, baud, lineMs, idle.mean(), idle.most(), 100 * idle.mean() / lineMs,
                    100 * idle.most() / lineMs, events);
    }

    // Behind a hidden buffer, to a printer that goes busy.
    {
        const int baud = 38400, bytes = 1000;
        Figure drops, after, lost, ratio;
        for (int i = 0; i < runs; ++i) {
            reset(serial, baud);
            WallLine line(PrinterLine::buffered(characterNs(baud), 128, 4096, 72, 2 * characterNs(baud)));
            line.attach(serial, true);
            const qint64 start = line.now();
            vx::SendHex(hexOf(bytes));
            const qint64 took = line.now() - start;
            drops.add(line.line.drops);
            after.add(line.line.mostAfterDrop);
            lost.add(line.line.lost + (bytes - line.line.delivered));
            // The frame's time over the line's time for its bytes (the
            // printer's busy spells included).
            ratio.add(double(took) / (double(bytes) * double(characterNs(baud))));
        }
        std::printf("%d bytes at %d bit/s, 4K buffer busy at 72 left, 128 hidden, printing at half pace: DSR drops "
                    "%.1f (least %.0f), most after a drop %.0f, lost %.0f, frame time over line time %.2f / %.2f\n",
                    bytes, baud, drops.mean(), drops.least(), after.most(), lost.most(), ratio.mean(), ratio.most());
    }

    // How soon a frame ends, and how late the time-out's box comes.
    {
        Figure one, box;
        for (int i = 0; i < runs; ++i) {
            reset(serial, 19200);
            QElapsedTimer t;
            t.start();
            vx::SendHex(QStringLiteral("41"));
            one.add(double(t.nsecsElapsed()) / 1e6);
            reset(serial, 19200);
            serial.dsr = false;
            vx::Common.IfTimeOut = 1;
            t.restart();
            vx::SendHex(QStringLiteral("41"));
            box.add(double(t.nsecsElapsed()) / 1e6 - 1000);
            serial.dsr = true;
        }
        std::printf("one byte at 19200 bit/s to the frame's end: %.2f / %.2f ms; the busy printer's box after the "
                    "1 s time-out: %.1f / %.1f ms late\n",
                    one.mean(), one.most(), box.mean(), box.most());
    }

    // The receive's settle waits.
    for (const auto& [comBaud, ms] : {std::pair{24, 200}, std::pair{48, 100}, std::pair{96, 0}}) {
        Figure took;
        for (int i = 0; i < runs; ++i) {
            vx::Common.ComBaud = qint16(comBaud);
            QElapsedTimer t;
            t.start();
            vx::COMReceive();
            took.add(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("receive at %d bit/s, settle wait %d ms: %.1f / %.1f ms\n", comBaud * 100, ms, took.mean(),
                    took.most());
    }

    // The wait.
    {
        Figure took, ticks;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            vx::Wait(150);
            took.add(double(t.nsecsElapsed()) / 1e6);
            int count = 0;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] { ++count; });
            tick.start(20);
            vx::Wait(210);
            ticks.add(count);
        }
        std::printf("Wait(150): %.1f / %.1f ms; ticks of a 20 ms timer in Wait(210): %.1f (least %.0f)\n",
                    took.mean(), took.most(), ticks.mean(), ticks.least());
    }
    return 0;
}
