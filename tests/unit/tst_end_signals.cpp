// Ends that are not a close of the window, on the real program: SIGTERM,
// SIGHUP and SIGINT end it as a close does (held while a memory-switch write
// runs, then the settings file; the process then ends by that signal), and a
// display that goes away (an X server killed mid-run) still leaves the
// settings file written from the program's state. A print the window gave
// up on, whose job number is still to come, is waited for at the end.
#include "Machine.h"
#include "SimSupport.h"
#include "TestSupport.h"
#include "../e2e/cups/FakeScheduler.h"

#include "hrv450/simulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// The end of every write of printer settings: GS ( E function 2, "OUT".
const QByteArray kSessionEnd = QByteArray::fromHex("1D28450400024F5554");
const QByteArray kEarlierSettings("VELNORIX    Jan/01/2020");

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A child process started with posix_spawn, so that the test sees how it
// ended (which signal) and can hand it a descriptor.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
    // ignored: a signal that the child starts with ignored (0: none); the
    // other end signals start with their default action, whatever this
    // test inherited (a run under nohup or in a script's background).
    // errors: a file that takes the child's standard error (none: this one's).
    bool start(const QString& program, const QStringList& args, const QStringList& env, int fd3 = -1,
               int ignored = 0, const QString& errors = {})
    {
        QList<QByteArray> store;
        std::vector<char*> argv, envp;
        store << QFile::encodeName(program);
        for (const QString& a : args) store << a.toLocal8Bit();
        const qsizetype nargs = store.size();
        for (const QString& e : env) store << e.toLocal8Bit();
        for (qsizetype i = 0; i < store.size(); ++i) (i < nargs ? argv : envp).push_back(store[i].data());
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        const QByteArray errorsPath = QFile::encodeName(errors);
        if (!errors.isEmpty())
            posix_spawn_file_actions_addopen(&actions, 2, errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            if (sig != ignored) sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        struct sigaction ignore {}, kept {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (ignored) ::sigaction(ignored, &ignore, &kept);
        const int r = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
        if (ignored) ::sigaction(ignored, &kept, nullptr);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        return r == 0;
    }
    bool poll()
    {
        if (!ended && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended;
    }
    // Dispatches the test's events (the simulator) while it waits.
    bool waitEnded(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!poll() && t.elapsed() < ms) QTest::qWait(10);
        return ended;
    }
    ~Child()
    {
        if (pid > 0 && !poll()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
};

// One program folder with the simulator as COM1 and the driver preloaded.
struct Rig {
    QTemporaryDir dir;
    hrv450::Simulator sim;
    Child program;
    QString report() const { return dir.filePath("report"); }
    QString settings() const { return dir.filePath("VELNORIX.ini"); }
    QString errors() const { return dir.filePath("stderr"); }
    QStringList reported() const { return QString::fromUtf8(readFile(report())).split('\n', Qt::SkipEmptyParts); }
    // The program with the driver, in this rig's folder (extra: the display
    // and more, such as VELNORIX_END_RAISE=1).
    bool startIn(Child& child, const QString& drive, const QStringList& extra, int ignored = 0) const
    {
        QStringList env{"VELNORIX_PROGRAM_DIR=" + dir.path(), "VELNORIX_END_REPORT=" + report(),
                        "VELNORIX_END_DRIVE=" + drive, QStringLiteral("LD_PRELOAD=") + VELNORIX_END_DRIVER};
        return child.start(QStringLiteral(VELNORIX_BIN), {}, env + extra, -1, ignored, errors());
    }
    bool start(const QString& drive, const QStringList& display, int ignored = 0, QString slave = {})
    {
        sim.setRestartMs(100);
        if (slave.isEmpty() && !sim.startPty(&slave)) return false;
        if (!vxtest::writeFile(dir.filePath("VELNORIX.site"), "COM1=" + slave.toLocal8Bit() + "\n")) return false;
        return startIn(program, drive, display, ignored);
    }
    bool waitReported(const QString& what, int ms = vxtest::kHangGuardMs)
    {
        QElapsedTimer t;
        t.start();
        while (!reported().contains(what) && !program.poll() && t.elapsed() < ms) QTest::qWait(10);
        return reported().contains(what);
    }
    // A settings file from an earlier session (its header's date shows
    // whether it was written again), with these lines.
    bool writeSettings(const QByteArray& lines) const
    {
        QFile ini(settings());
        return ini.open(QIODevice::WriteOnly) &&
               ini.write("VELNORIX    Jan/01/2020  10:00\r\n[Program Info.]\r\n" + lines) > 0;
    }
    bool settingsRewritten() const { return !readFile(settings()).startsWith(kEarlierSettings); }
    QByteArray received() const
    {
        QByteArray all;
        for (const QString& hex : vxtest::simHexOf(sim, "GS ( E")) all += QByteArray::fromHex(hex.toLatin1());
        return all;
    }
};

const QStringList kOffscreen{"QT_QPA_PLATFORM=offscreen"};
// What the end says while it waits for a late job number (a 2 s time-out:
// 2 s for the number, 2 s more for the cancel and its confirmation).
constexpr const char* kLeftJobLine =
    "VELNORIX: waiting up to 4 s for the printing system's answer about a job it left, to cancel it\n";
// What it says when an end signal comes during an operation (no bound can
// be given for one).
constexpr const char* kOperationLine =
    "VELNORIX: the program ends once the operation under way is over; how long that takes cannot be told "
    "beforehand (it sends all of its data at the line's speed).\n";
// The same while the operation asks the printer for its model first.
constexpr const char* kModelCheckOperationLine =
    "VELNORIX: the program ends once the operation under way is over; how long that takes cannot be told "
    "beforehand (it asks the printer for its model, then sends or reads all of its data at the line's speed).\n";
// The same before the operation's first frame (its question answered, the
// model check not yet begun).
constexpr const char* kNotYetSentOperationLine =
    "VELNORIX: the program ends once the operation under way is over; how long that takes cannot be told "
    "beforehand (it has sent nothing to the printer yet; it may still open the link and send or read data at the "
    "line's speed).\n";
// How often one of the lines above was said.
int heldLines(const QByteArray& said)
{
    return int(said.count(kOperationLine) + said.count(kModelCheckOperationLine) +
               said.count(kNotYetSentOperationLine));
}
// The settings file's language line (none for English, the default).
constexpr const char* kJapaneseLine = "Language=Japanese\r\n";
QByteArray languageLine(bool japanese) { return japanese ? QByteArray(kJapaneseLine) : QByteArray(); }
// The same during a print through the print queue.
constexpr const char* kPrintQueueOperationLine =
    "VELNORIX: the program ends once the operation under way is over; how long that takes cannot be told "
    "beforehand (it waits for the printing system's answers, up to the interface time-out for each).\n";
// What it says of a box that the operation opened, or that was open when the
// signal came: the operation goes on once it is answered.
constexpr const char* kOperationBoxLine =
    "VELNORIX: a message box waits for an answer; the program ends once the operation under way is over, "
    "or at once on another end signal.\n";
// What it says once that wait is over and the job's fate is not known.
constexpr const char* kFateUnknown = "VELNORIX: the printing system did not confirm within ";
// When the fake scheduler gives a job its number.
constexpr int kInTime = 0, kOnceTheEndWaits = 1, kNever = 2;

// The longest the end's line on standard error says it takes, in seconds;
// 0 without such a line.
int statedBound(const QByteArray& errors)
{
    static const QRegularExpression line(QStringLiteral("VELNORIX: waiting up to (\\d+) s for "));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(errors));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
}  // namespace

class TestEndSignals : public QObject {
    Q_OBJECT
private slots:
    // The rig's COM1 comes by the site file; only the print-queue cases
    // leave the serial link unused.
    void init()
    {
        const QByteArray name = QTest::currentTestFunction();
        if (name != "endWaitsForLateJobNumber" && name != "endUnderOpenBoxWaitsForLateJobNumber")
            VX_NEED(vxtest::lackOfTrustedFolders());
    }
    void idle_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    // At rest the signal is a close: the settings file is written and the
    // program ends by the signal it got.
    void idle()
    {
        QFETCH(int, sig);
        Rig rig;
        QVERIFY(rig.start("idle", kOffscreen));
        QVERIFY(rig.waitReported("ready"));
        QVERIFY(!QFile::exists(rig.settings()));
        ::kill(rig.program.pid, sig);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY2(WIFSIGNALED(rig.program.status), qPrintable(QString::number(rig.program.status)));
        QCOMPARE(WTERMSIG(rig.program.status), sig);
        QVERIFY(readFile(rig.settings()).contains("Interface=Serial"));
    }

    // A signal that was ignored when the program started (nohup, a job that
    // its shell told to ignore Ctrl+C) stays ignored: the closed terminal
    // ends nothing. The others still end the program as a close does.
    void ignoredAtStartStaysIgnored()
    {
        Rig rig;
        QVERIFY(rig.start("idle", kOffscreen, SIGHUP));
        QVERIFY(rig.waitReported("ready"));
        ::kill(rig.program.pid, SIGHUP);
        QVERIFY2(!rig.program.waitEnded(1500), qPrintable(QString::number(rig.program.status)));
        QVERIFY(!QFile::exists(rig.settings()));
        ::kill(rig.program.pid, SIGTERM);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY(WIFSIGNALED(rig.program.status));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
        QVERIFY(readFile(rig.settings()).contains("Interface=Serial"));
    }

    // A signal during start-up waits until the settings file has been read:
    // the file is written back with what it held, not with the defaults.
    void duringStartUp()
    {
        Rig rig;
        QVERIFY(rig.writeSettings("IFTimeOut= 10\r\nLanguage=Japanese\r\nInterface=Serial\r\nCOMBaud= 9600\r\n"));
        QVERIFY(rig.start("idle", kOffscreen));
        QTest::qWait(300);  // the splash is up, the file not yet read
        ::kill(rig.program.pid, SIGTERM);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY(WIFSIGNALED(rig.program.status));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
        const QByteArray written = readFile(rig.settings());
        QVERIFY2(rig.settingsRewritten(), written.constData());
        for (const char* line : {"IFTimeOut= 10", "Language=Japanese", "COMBaud= 9600"})
            QVERIFY2(written.contains(line), line);
    }

    // In the middle of a memory-switch write the signal waits: the frame and
    // the session end reach the printer whole, and only then is the settings
    // file written (with the switch as the user set it) and the program ends.
    void duringMemorySwitchWrite()
    {
        Rig rig;
        QVERIFY(rig.start("write", kOffscreen));
        QVERIFY(rig.waitReported("busy"));
        ::kill(rig.program.pid, SIGTERM);

        QElapsedTimer t;
        t.start();
        while (!rig.received().endsWith(kSessionEnd) && t.elapsed() < vxtest::kHangGuardMs) {
            QVERIFY2(!rig.program.poll(), "ended before the write was through");
            QVERIFY(!QFile::exists(rig.settings()));
            QTest::qWait(5);
        }
        QVERIFY(rig.received().endsWith(kSessionEnd));
        QCOMPARE(rig.sim.state().memSwitchText(1), QStringLiteral("10000000"));
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY(rig.reported().contains("done"));
        QVERIFY(WIFSIGNALED(rig.program.status));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
        QVERIFY(readFile(rig.settings()).contains("MemSW1=10000000"));
        // The wait was said once, with no bound it could not keep, in the
        // words of what the write did when the signal came: its model
        // question, or the frame's send.
        const QByteArray said = readFile(rig.errors());
        QVERIFY2(heldLines(said) == 1, said.constData());
        QVERIFY2(!said.contains("the printer's replies"), said.constData());
    }

    // A logout during an NV image registration, which runs under a window
    // of its own: SIGTERM and, 0.3 s later, another, once the image's turn
    // has come (the FS q frame has begun). Both wait for the registration:
    // the frame and the test page reach the printer whole, the settings file
    // is not written meanwhile, and then holds the user's interface time-out
    // (10 s), not the 15 s the registration gives itself; the program then
    // ends by the signal, as for any held close.
    void twoSignalsDuringNvRegistration()
    {
        Rig rig;
        QVERIFY(rig.writeSettings("IFTimeOut= 10\r\nInterface=Serial\r\n"));
        QVERIFY(QDir(rig.dir.path()).mkpath("NVBI"));
        QFile image(rig.dir.filePath("NVBI/one.nvb"));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write("VELNORIX    Dec.18.2026  10:55\r\n0101\r\n" + QByteArray("81\r\n").repeated(8));
        image.close();
        QVERIFY(rig.start("nvbi", kOffscreen));
        QVERIFY(rig.waitReported("registering"));
        ::kill(rig.program.pid, SIGTERM);
        QTest::qWait(300);
        ::kill(rig.program.pid, SIGTERM);

        const auto registered = [&] {
            return rig.sim.state().nvImages.size() == 1 && !vxtest::simHexOf(rig.sim, "FS p").isEmpty();
        };
        QElapsedTimer t;
        t.start();
        while (!registered() && t.elapsed() < vxtest::kHangGuardMs) {
            QVERIFY2(!rig.program.poll(), "ended in the middle of the registration");
            QVERIFY2(!rig.settingsRewritten(), "settings written in the middle of the registration");
            QTest::qWait(5);
        }
        QVERIFY(registered());
        QCOMPARE(rig.sim.state().nvImages[0], (hrv450::NvImage{1, 1, QByteArray(8, '\x81')}));
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY(rig.reported().contains("registered"));
        QVERIFY2(WIFSIGNALED(rig.program.status), qPrintable(QString::number(rig.program.status)));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
        QVERIFY(rig.settingsRewritten());
        const QByteArray written = readFile(rig.settings());
        QVERIFY2(written.contains("IFTimeOut= 10\r\n"), written.constData());
        // Said once, for the first signal.
        QCOMPARE(readFile(rig.errors()).count(kOperationLine), 1);
    }

    void boxAfterSignalDuringFontRegistrationThenKill_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("English") << false;
        QTest::newRow("Japanese") << true;
    }
    // A user-font registration gives itself 3 s more; a signal during it is
    // held, and the box that then opens (a code left out) waits for an
    // answer: the settings file written while it waits holds the user's
    // interface time-out, and so does the file that a SIGKILL then leaves.
    // The box's line says that the program ends once the registration, which
    // goes on after the answer, is over, not once the box is answered.
    void boxAfterSignalDuringFontRegistrationThenKill()
    {
        QFETCH(bool, japanese);
        Rig rig;
        QVERIFY(rig.writeSettings("IFTimeOut= 10\r\n" + languageLine(japanese) + "Interface=Serial\r\n"));
        QVERIFY(rig.start("font", kOffscreen));
        QVERIFY(rig.waitReported("registering"));
        ::kill(rig.program.pid, SIGTERM);
        QVERIFY(rig.waitReported("box"));
        QElapsedTimer t;
        t.start();
        while (!rig.settingsRewritten() && t.elapsed() < vxtest::kHangGuardMs) QTest::qWait(10);
        QVERIFY2(rig.settingsRewritten(), "not written while the box waits");
        QVERIFY(vxtest::waitFor([&] { return readFile(rig.errors()).contains("a message box waits"); }));
        QVERIFY(!rig.program.poll());
        ::kill(rig.program.pid, SIGKILL);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        const QByteArray written = readFile(rig.settings());
        QVERIFY2(written.contains("IFTimeOut= 10\r\n"), written.constData());
        QCOMPARE(written.contains(kJapaneseLine), japanese);
        const QByteArray said = readFile(rig.errors());
        QVERIFY2(heldLines(said) == 1, said.constData());
        QVERIFY2(said.contains(kOperationBoxLine), said.constData());
        QVERIFY2(!said.contains("once it is answered"), said.constData());
    }

    // A box that waits for an answer nobody gives (here "COM port was not
    // opened." at start): the first signal writes the settings file at once
    // and still waits for the answer; a second one ends the program.
    void boxNobodyAnswers()
    {
        Rig rig;
        QVERIFY(rig.start("box", kOffscreen, 0, rig.dir.filePath("no-such-port")));
        QVERIFY(rig.waitReported("box"));
        QVERIFY(!QFile::exists(rig.settings()));
        ::kill(rig.program.pid, SIGTERM);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(rig.settings()) && t.elapsed() < vxtest::kHangGuardMs) QTest::qWait(10);
        QVERIFY(readFile(rig.settings()).contains("Interface=Serial"));
        QVERIFY2(!rig.program.waitEnded(500), "ended with the box still open");
        ::kill(rig.program.pid, SIGINT);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY2(WIFSIGNALED(rig.program.status), qPrintable(QString::number(rig.program.status)));
        QCOMPARE(WTERMSIG(rig.program.status), SIGINT);
        QVERIFY(readFile(rig.settings()).contains("Interface=Serial"));
    }

    void boxAfterTheSignal_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("English") << false;
        QTest::newRow("Japanese") << true;
    }
    // A signal that came during the start (before the splash) is held while
    // the first activation opens the link; the link's box that then opens
    // ("COM port was not opened.") waits for an answer nobody gives: the
    // settings file is written while it waits, and a second signal ends
    // the program. The box's line says that the program ends once the
    // start's operation, which goes on after the answer, is over.
    void boxAfterTheSignal()
    {
        QFETCH(bool, japanese);
        Rig rig;
        QVERIFY(rig.writeSettings(languageLine(japanese) + "Interface=Serial\r\n"));
        QVERIFY(rig.start("box", kOffscreen + QStringList{"VELNORIX_END_RAISE=1"}, 0,
                          rig.dir.filePath("no-such-port")));
        QVERIFY(rig.waitReported("box"));
        QVERIFY2(vxtest::waitFor([&] { return rig.settingsRewritten(); }), "not written while the box waits");
        QVERIFY(readFile(rig.settings()).contains("Interface=Serial"));
        QCOMPARE(readFile(rig.settings()).contains(kJapaneseLine), japanese);
        QVERIFY(vxtest::waitFor([&] { return readFile(rig.errors()).contains("a message box waits"); }));
        const QByteArray said = readFile(rig.errors());
        QVERIFY2(said.contains(kOperationBoxLine), said.constData());
        QVERIFY2(!said.contains("once it is answered"), said.constData());
        // Held by the start, which has sent nothing to the printer.
        QVERIFY2(said.count(kNotYetSentOperationLine) == 1 && heldLines(said) == 1, said.constData());
        QVERIFY2(!rig.program.waitEnded(500), "ended with the box still open");
        ::kill(rig.program.pid, SIGTERM);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY2(WIFSIGNALED(rig.program.status), qPrintable(QString::number(rig.program.status)));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
    }

    // A second start in a folder in use ends at once; a signal it got
    // before that ends it by that signal, not by a plain exit. The first
    // instance goes on untouched.
    void secondInstanceEndsBySignal()
    {
        Rig rig;
        QVERIFY(rig.start("idle", kOffscreen));
        QVERIFY(rig.waitReported("ready"));
        Child second;
        QVERIFY(rig.startIn(second, "idle", kOffscreen + QStringList{"VELNORIX_END_RAISE=1"}));
        QVERIFY(second.waitEnded(vxtest::kHangGuardMs));
        QVERIFY2(WIFSIGNALED(second.status), qPrintable(QString::number(second.status)));
        QCOMPARE(WTERMSIG(second.status), SIGTERM);
        QVERIFY(!rig.program.poll());
        QVERIFY(!QFile::exists(rig.settings()));
        ::kill(rig.program.pid, SIGTERM);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
    }

    // The close's own box: the settings file cannot be saved (a folder
    // stands under its name) and "Failed to Save" waits; another signal
    // still ends the program.
    void failedSaveBoxNobodyAnswers()
    {
        Rig rig;
        QVERIFY(QDir(rig.dir.path()).mkdir("VELNORIX.ini"));
        QVERIFY(rig.start("idle", kOffscreen));
        QVERIFY(rig.waitReported("ready"));
        ::kill(rig.program.pid, SIGTERM);
        QTest::qWait(1500);
        QVERIFY2(!rig.program.poll(), "ended without the box");
        ::kill(rig.program.pid, SIGTERM);
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY(WIFSIGNALED(rig.program.status));
        QCOMPARE(WTERMSIG(rig.program.status), SIGTERM);
    }

    void displayGone_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("report");
        QTest::newRow("idle") << "idle" << "ready";
        QTest::newRow("during a memory-switch write") << "write" << "busy";
    }
    // An X server of the case's own: display gets the program's environment
    // for it (empty, and the case skipped or failed, where none starts).
    static void startXServer(Child& server, QStringList& display)
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) QSKIP("Xvfb is not installed (scripts/bootstrap installs it)");
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        QVERIFY(server.start(xvfb, {"-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "800x600x24"}, {}, fds[1]));
        ::close(fds[1]);
        QByteArray number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        QVERIFY2(!number.isEmpty(), "Xvfb gave no display");
        display = QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:" + QString::fromLatin1(number)};
    }

    // The X server dies under the program: Qt ends the process, and the
    // settings file is still written from what the program holds.
    void displayGone()
    {
        QFETCH(QString, drive);
        QFETCH(QString, report);
        Child server;
        QStringList display;
        startXServer(server, display);
        if (display.isEmpty()) return;

        Rig rig;
        QVERIFY(rig.start(drive, display));
        QVERIFY(rig.waitReported(report));
        if (drive == "write") {
            // The switches are the program's once the frame has gone out; the
            // operation still has its closing waits ahead.
            QElapsedTimer t;
            t.start();
            while (!rig.received().endsWith(kSessionEnd) && t.elapsed() < vxtest::kHangGuardMs) QTest::qWait(5);
            QVERIFY(rig.received().endsWith(kSessionEnd));
            QVERIFY(!rig.reported().contains("done"));
        }
        QVERIFY(!QFile::exists(rig.settings()));
        ::kill(server.pid, SIGKILL);
        QVERIFY(server.waitEnded(vxtest::kHangGuardMs));

        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        QVERIFY(WIFEXITED(rig.program.status));
        if (drive == "write") QVERIFY(!rig.reported().contains("done"));
        const QByteArray written = readFile(rig.settings());
        QVERIFY(written.contains("Interface=Serial"));
        if (drive == "write") QVERIFY2(written.contains("MemSW1=10000000"), written.constData());
    }

    // A print on the driver link whose Create-Job the scheduler answers
    // after the interface time-out: the window went on and said that the
    // printing system did not answer. However the program then ends (its
    // window closed, an end signal after the box, or one held during the
    // send), it first waits, saying so and for at most twice the interface
    // time-out, for the job's number, and cancels that job. A number that
    // never comes holds the end no longer than that; a print answered in
    // time leaves nothing to wait for. The scheduler gives the number only
    // once the end has said that it waits (or never), so which answer the
    // program acted on does not hang on how the threads are scheduled.
    void endWaitsForLateJobNumber_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("when");  // when the signal goes: "busy", "done"; empty: none
        QTest::addColumn<int>("sig");
        QTest::addColumn<int>("number");  // kInTime, kOnceTheEndWaits, kNever
        QTest::newRow("window closed after the box") << "print-close" << "" << 0 << kOnceTheEndWaits;
        QTest::newRow("SIGTERM after the box") << "print" << "done" << SIGTERM << kOnceTheEndWaits;
        QTest::newRow("SIGTERM held during the send") << "print" << "busy" << SIGTERM << kOnceTheEndWaits;
        QTest::newRow("the number never comes") << "print-close" << "" << 0 << kNever;
        QTest::newRow("answered in time") << "print-close" << "" << 0 << kInTime;
    }
    void endWaitsForLateJobNumber()
    {
        QFETCH(QString, drive);
        QFETCH(QString, when);
        QFETCH(int, sig);
        QFETCH(int, number);
        const bool late = number != kInTime;
        vxtest::FakeScheduler::Script script;
        script.createJobHeld = late;
        VX_NEED(vxtest::lackOfLoopback());
        vxtest::FakeScheduler fake(script);
        QVERIFY(fake.port());
        Rig rig;
        QVERIFY(rig.writeSettings("IFTimeOut= 2\r\nInterface=Driver\r\n"));
        // Started before the program: whatever happens after it, the
        // window's time-out and then the end's wait for the number both
        // passed before a program that got no number ended.
        QElapsedTimer t;
        t.start();
        QVERIFY(rig.start(drive, kOffscreen + QStringList{QStringLiteral("CUPS_SERVER=127.0.0.1:%1").arg(fake.port())}));
        QVERIFY2(rig.waitReported(when.isEmpty() ? QStringLiteral("done") : when, vxtest::kHangGuardMs),
                 qPrintable(rig.reported().join(", ")));
        if (sig) ::kill(rig.program.pid, sig);
        QVERIFY(rig.waitReported(QStringLiteral("done"), vxtest::kHangGuardMs));
        if (number == kOnceTheEndWaits) {
            QVERIFY2(vxtest::waitFor([&] { return statedBound(readFile(rig.errors())) > 0 || rig.program.poll(); }),
                     readFile(rig.errors()).constData());
            fake.releaseCreateJob();
        }
        QVERIFY(rig.program.waitEnded(vxtest::kHangGuardMs));
        const qint64 took = t.elapsed();
        const QByteArray errors = readFile(rig.errors());
        if (late) QVERIFY2(rig.reported().contains("failed"), qPrintable(rig.reported().join(", ")));
        QVERIFY2(errors.contains(kLeftJobLine) == late, errors.constData());
        // The bound it states is at most twice the interface time-out; with
        // nothing to wait for, no wait is said at all.
        const int bound = statedBound(errors);
        if (late) QVERIFY2(bound > 0 && bound <= 2 * 2, errors.constData());
        QVERIFY2(late || !errors.contains("VELNORIX: waiting up to"), errors.constData());
        QCOMPARE(fake.requests().contains("Cancel-Job 7"), number == kOnceTheEndWaits);
        if (sig) {
            QVERIFY(WIFSIGNALED(rig.program.status));
            QCOMPARE(WTERMSIG(rig.program.status), sig);
        } else {
            QVERIFY(WIFEXITED(rig.program.status));
        }
        // Held during the print: the words are the print queue's.
        if (when == "busy") QVERIFY2(errors.count(kPrintQueueOperationLine) == 1, errors.constData());
        if (number == kNever) {
            // It ended on its own bound while the scheduler still held the
            // answer, said that no number came and how long it waited for it
            // (the number counts while a second is left for its cancel), and
            // had waited at least the window's time-out and then the end's
            // for the number.
            static const QRegularExpression noNumber(
                QStringLiteral("VELNORIX: the printing system gave no job number within (\\d+(\\.\\d)?) s; "));
            const QRegularExpressionMatch m = noNumber.match(QString::fromUtf8(errors));
            QVERIFY2(m.hasMatch(), errors.constData());
            QVERIFY2(m.captured(1).toDouble() >= 3.0, errors.constData());
            QVERIFY2(took >= 2000 + 3000, qPrintable(QString::number(took)));
        }
    }

    // The "Print Error!" box of a print given up on still waits when the
    // program ends otherwise than through its event loop's end: a logout's
    // SIGTERM (the settings are written) and the SIGHUP after it, which ends
    // the program at once, or the X server gone (Qt ends the process by
    // exit()). That end too waits for the late job number and cancels the
    // job.
    void endUnderOpenBoxWaitsForLateJobNumber_data()
    {
        QTest::addColumn<bool>("displayGone");
        QTest::newRow("SIGTERM, then SIGHUP") << false;
        QTest::newRow("X server gone") << true;
    }
    void endUnderOpenBoxWaitsForLateJobNumber()
    {
        QFETCH(bool, displayGone);
        VX_NEED(vxtest::lackOfLoopback());
        Child server;
        QStringList display = kOffscreen;
        if (displayGone) {
            display.clear();
            startXServer(server, display);
            if (display.isEmpty()) return;
        }
        vxtest::FakeScheduler::Script script;
        // The box opens as the 2 s time-out ends; the number comes once the
        // end has said that it waits for it.
        script.createJobHeld = true;
        vxtest::FakeScheduler fake(script);
        QVERIFY(fake.port());
        Rig rig;
        QVERIFY(rig.writeSettings("IFTimeOut= 2\r\nInterface=Driver\r\n"));
        QVERIFY(rig.start("print-box", display + QStringList{QStringLiteral("CUPS_SERVER=127.0.0.1:%1").arg(fake.port())}));
        QVERIFY2(rig.waitReported(QStringLiteral("box")), qPrintable(rig.reported().join(", ")));
        if (displayGone) {
            ::kill(server.pid, SIGKILL);
            QVERIFY(server.waitEnded(vxtest::kHangGuardMs));
        } else {
            ::kill(rig.program.pid, SIGTERM);
            // The box's line says what another signal waits for.
            QVERIFY2(vxtest::waitFor([&] { return readFile(rig.errors()).contains("a message box waits"); }),
                     readFile(rig.errors()).constData());
            const QByteArray said = readFile(rig.errors());
            QVERIFY2(said.contains("or on another end signal after at most 4 s for the printing system's answer "
                                   "about a job it left.\n"),
                     said.constData());
            QVERIFY2(!said.contains("at once"), said.constData());
            ::kill(rig.program.pid, SIGHUP);
        }
        QVERIFY2(vxtest::waitFor([&] { return statedBound(readFile(rig.errors())) > 0 || rig.program.poll(); }),
                 readFile(rig.errors()).constData());
        fake.releaseCreateJob();
        QVERIFY(rig.program.waitEnded(3 * 60 * 1000));
        if (displayGone) {
            QVERIFY(WIFEXITED(rig.program.status));
        } else {
            QVERIFY2(WIFSIGNALED(rig.program.status), qPrintable(QString::number(rig.program.status)));
            QCOMPARE(WTERMSIG(rig.program.status), SIGHUP);
        }
        const QByteArray errors = readFile(rig.errors());
        QVERIFY2(errors.contains(kLeftJobLine), errors.constData());
        QVERIFY2(fake.requests().contains("Cancel-Job 7"), qPrintable(fake.requests().join(", ")));
    }

    // The end after a late job number keeps the one bound its line states,
    // whatever the scheduler then does: a Cancel-Job answered late, the
    // question on a new connection late too, or nothing answered at all
    // after the number. The bound is at most twice the interface time-out;
    // the program ends (the guard only catches a hang); where it says
    // nothing of the job's fate, the scheduler answered the cancel, and where
    // the scheduler never answered one, the program says the fate is not
    // known and what stays.
    void endKeepsItsBound_data()
    {
        QTest::addColumn<int>("cancelDelayMs");
        QTest::addColumn<int>("questionDelayMs");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("Cancel-Job answered late") << 1500 << 0 << false;
        QTest::newRow("Cancel-Job never answered, the question late") << -1 << 1500 << false;
        QTest::newRow("scheduler frozen after the number") << 0 << 0 << true;
    }
    void endKeepsItsBound()
    {
        QFETCH(int, cancelDelayMs);
        QFETCH(int, questionDelayMs);
        QFETCH(bool, frozen);
        VX_NEED(vxtest::lackOfLoopback());
        vxtest::FakeScheduler::Script script;
        // As in endWaitsForLateJobNumber: the number comes once the end has
        // said that it waits for it.
        script.createJobHeld = true;
        script.cancelDelayMs = cancelDelayMs;
        script.questionDelayMs = questionDelayMs;
        script.frozenAfterNumber = frozen;
        script.state = 4;
        script.documents = 0;
        vxtest::FakeScheduler fake(script);
        QVERIFY(fake.port());
        Rig rig;
        QVERIFY(rig.writeSettings("IFTimeOut= 2\r\nInterface=Driver\r\n"));
        QVERIFY(rig.start("print-close",
                          kOffscreen + QStringList{QStringLiteral("CUPS_SERVER=127.0.0.1:%1").arg(fake.port())}));
        QVERIFY2(rig.waitReported(QStringLiteral("done")), qPrintable(rig.reported().join(", ")));
        QVERIFY(vxtest::waitFor([&] { return statedBound(readFile(rig.errors())) > 0 || rig.program.poll(); }));
        fake.releaseCreateJob();
        const int bound = statedBound(readFile(rig.errors()));
        QVERIFY2(bound > 0 && bound <= 2 * 2, readFile(rig.errors()).constData());
        QVERIFY2(rig.program.waitEnded(vxtest::kHangGuardMs), "the end hung");
        QVERIFY(WIFEXITED(rig.program.status));
        const QByteArray errors = readFile(rig.errors());
        QVERIFY2(fake.requests().contains("Cancel-Job 7"), qPrintable(fake.requests().join(", ")));
        const bool unknown = errors.contains(kFateUnknown);
        if (!unknown) QVERIFY2(fake.answered().contains("Cancel-Job 7"), errors.constData());
        if (!fake.answered().contains("Cancel-Job 7")) QVERIFY2(unknown, errors.constData());
        if (unknown) QVERIFY2(errors.contains("MultipleOperationTimeout"), errors.constData());
        // Frozen: nothing answered after the number, so the fate is unknown.
        if (frozen) QVERIFY2(unknown, errors.constData());
    }

    // The X server goes away while the window still waits for the
    // Create-Job's answer (its end signals held): the toolkit ends the
    // program from inside that wait. That run counts as one left behind: the
    // end says what it waits for, waits for the number, and cancels the job,
    // which gets no document.
    void displayGoneDuringThePrintsWait()
    {
        VX_NEED(vxtest::lackOfLoopback());
        Child server;
        QStringList display;
        startXServer(server, display);
        if (display.isEmpty()) return;
        vxtest::FakeScheduler::Script script;
        script.createJobHeld = true;
        vxtest::FakeScheduler fake(script);
        QVERIFY(fake.port());
        Rig rig;
        // A time-out long enough that the window still waits when the X
        // server goes.
        QVERIFY(rig.writeSettings("IFTimeOut= 30\r\nInterface=Driver\r\n"));
        QVERIFY(rig.start("print", display + QStringList{QStringLiteral("CUPS_SERVER=127.0.0.1:%1").arg(fake.port())}));
        QVERIFY2(vxtest::waitFor([&] { return fake.requests().contains("Create-Job") || rig.program.poll(); }),
                 qPrintable(rig.reported().join(", ")));
        QVERIFY(!rig.program.poll());
        ::kill(server.pid, SIGKILL);
        QVERIFY(server.waitEnded(vxtest::kHangGuardMs));
        // The number once the end has said it waits for it.
        QVERIFY2(vxtest::waitFor([&] { return statedBound(readFile(rig.errors())) > 0 || rig.program.poll(); }),
                 readFile(rig.errors()).constData());
        fake.releaseCreateJob();
        QVERIFY(rig.program.waitEnded(3 * 60 * 1000));
        QVERIFY(WIFEXITED(rig.program.status));
        const QByteArray errors = readFile(rig.errors());
        QVERIFY2(statedBound(errors) > 0 && statedBound(errors) <= 2 * 30, errors.constData());
        QVERIFY2(fake.requests().contains("Cancel-Job 7"), qPrintable(fake.requests().join(", ")));
        QVERIFY(fake.documents().isEmpty());
    }
};

QTEST_MAIN(TestEndSignals)
#include "tst_end_signals.moc"
