// A customization file opened with the automatic registration on, against
// the simulated printer on a real pseudo-terminal: the printer ends with the
// file's switches, values and initial settings; a link lost in the middle
// stops the run after the step that went through.
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "link/LinkControl.h"
#include "platform/FileDialogs.h"
#include "settings/CvOperations.h"
#include "settings/CvTab.h"
#include "settings/core/CvState.h"
#include "shell/DlgAtReg.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace vx;

namespace {
// The values are picked to be told apart from an untouched printer, which the refused-check test
// shows as 00000000, 11110000, 00000000, 00000000: switches 1, 2 and 4 differ from that, while
// switch 3 is zero either way and proves nothing by itself. PCBOLD=1 must end up as 1B 45 01 and
// CENTER as 1B 61 01. A change here has to be carried into the expected values of the tests below.
const QByteArray kFile = "VELNORIX    Dec/18/2026  10:00\r\n"
                         "\r\n"
                         "[Memory Switches]\r\n"
                         "MemSW1=10000001\r\n"
                         "MemSW2=01110000\r\n"
                         "MemSW3=00000000\r\n"
                         "MemSW4=00100000\r\n"
                         "\r\n"
                         "[Customized Values]\r\n"
                         "CVDensity= 65533\r\n"
                         "CVSpeed= 5\r\n"
                         "CVAckPosition= 2\r\n"
                         "\r\n"
                         "[Printer Customize]\r\n"
                         "PCBOLD= 1\r\n"
                         "PCALIGNMENT= CENTER\r\n";

// The file lives in the caller's QTemporaryDir, which deletes its folder when destroyed, so the
// directory object has to outlast the run that reads the file.
QString writeCvf(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("shop.cvf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(kFile);
    return path;
}

// The first line is the bare name followed directly by CRLF. The close case relies on that: a file
// the program has written itself has spaces after the name, so the two can be told apart.
QByteArray settingsFor(const QString& cvf)
{
    return QByteArray("VELNORIX\r\nAutoRegistration= 1\r\nCVFile=") + cvf.toLocal8Bit() + "\r\n";
}

// A file that can't be opened gives an empty array, so in a comparison with non-empty earlier
// contents it counts as changed.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<vxtest::Program> start(hrv450::Simulator& sim, const QString& cvf)
{
    sim.setRestartMs(100);
    vxtest::ProgramOptions o;
    o.files << qMakePair(QStringLiteral("VELNORIX.ini"), settingsFor(cvf));
    auto p = vxtest::startOnPty(sim, std::move(o));
    // Clearing the log after start-up leaves only the traffic of the run itself, which lets a test
    // compare the whole list of command families.
    sim.clearLog();
    return p;
}

// One entry per log record, in log order and with repeats kept, so comparing with a one-element
// list also proves that the command was logged just once.
QStringList families(const hrv450::Simulator& sim)
{
    QStringList out;
    for (const QJsonObject& o : vxtest::simLog(sim)) out << o.value("family").toString();
    return out;
}
}  // namespace

// Each test declares the folder first, then the simulator, then the program. Destruction goes in
// reverse, so the program goes before the simulator it talks to, and the folder with its file goes
// last.
class TestAutoRegistE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case drives the program on the simulator's pseudo-terminal, its COM1 by the site file.
    void initTestCase() { VX_NEED(vxtest::lackOfTrustedFolders()); }
    void fileEndsUpInThePrinter()
    {
        QTemporaryDir dir;
        const QString cvf = writeCvf(dir);
        hrv450::Simulator sim;
        auto p = start(sim, cvf);
        MainWindow& w = p->window();
        QVERIFY(w.MnuFileHistory[0]->isVisible());
        // The answer has to be queued before trigger(), because the whole run, message box
        // included, happens inside that call; the checks after it already look at the final state.
        p->boxes.script << vbOK;
        w.MnuFileHistory[0]->trigger();
        QCOMPARE(p->boxes.titles(), QStringList{"Auto Registration"});
        QVERIFY(w.isEnabled());
        QVERIFY(!AtRegDialog());

        QCOMPARE(vxtest::simMemSwTexts(sim), (QStringList{"10000001", "01110000", "00000000", "00100000"}));
        QCOMPARE(sim.state().storedPrintSettings.value("ESC E"), QByteArray::fromHex("1B4501"));
        QCOMPARE(sim.state().storedPrintSettings.value("ESC a"), QByteArray::fromHex("1B6101"));
        QVERIFY(sim.state().initFromStorage);

        // Read back through the program's own receive.
        QVERIFY(vxtest::waitFor([&] { return !sim.isRestarting(); }, vxtest::kHangGuardMs));
        w.MnuSetModelCheck->setChecked(false);
        // Resetting to the defaults makes the receive do the work: values already held in memory
        // from the file could otherwise satisfy the comparisons below.
        Cv.CvValues = CvDefaultValues();
        ReceiveCustomizedValues();
        // Density is the one value expected back in another form: the file's 65533, which is 65536
        // - 3, reads as 3, while 5 and 2 return as written.
        QCOMPARE(int(Cv.CvValues[CvDensity]), 3);
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 5);
        QCOMPARE(int(Cv.CvValues[CvAckPosition]), 2);
        QCOMPARE(p->boxes.titles(), QStringList{"Auto Registration"});
    }

    // The link goes away when the list is about to be sent: the memory
    // switches stay written, nothing after them is sent.
    void stopsAtTheFirstError()
    {
        QTemporaryDir dir;
        const QString cvf = writeCvf(dir);
        hrv450::Simulator sim;
        auto p = start(sim, cvf);
        MainWindow& w = p->window();
        QStringList labels;
        QTimer watch;
        watch.setInterval(1);
        // The timer fires while trigger() is still running, so it samples the dialog in mid-run. A
        // label is stored only when it differs from the last one, which turns many ticks into one
        // entry per step.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            DlgAtReg* d = AtRegDialog();
            if (!d) return;
            const QString t = d->LblProcess->text();
            if (labels.isEmpty() || labels.last() != t) labels << t;
            // The label is recorded before the link is closed, so the step is in the list whatever
            // follows. Testing LinkIsOpen() keeps later ticks from repeating the click once the
            // link is down.
            if (t == QLatin1String("Send Commands") && LinkIsOpen()) MnuViewCloseSignal_Click();
        });
        watch.start();
        p->boxes.script << vbOK;
        w.MnuFileHistory[0]->trigger();
        watch.stop();

        QCOMPARE(labels, (QStringList{"Memory Switches", "Send Commands", "Stopped (ERROR!)"}));
        QCOMPARE(p->boxes.titles().first(), QStringLiteral("Auto Registration"));
        // Whether the send itself met the closed port (a box) or was cut off
        // in the middle depends on when the link went; either way the run
        // ends there.
        QCOMPARE(vxtest::simMemSwTexts(sim), (QStringList{"10000001", "01110000", "00000000", "00100000"}));
        QVERIFY(sim.state().storedPrintSettings.isEmpty());
        QVERIFY(!families(sim).contains("GS ( M"));
        QVERIFY(w.isEnabled());
        QVERIFY(Common.Interactive);
    }

    // A printer of another model: the user's No at the model check stops the
    // run; nothing at all is written.
    void refusedModelCheckStopsTheRun()
    {
        QTemporaryDir dir;
        const QString cvf = writeCvf(dir);
        hrv450::Simulator sim;
        sim.setModelId(QByteArray("\x40"));
        auto p = start(sim, cvf);
        MainWindow& w = p->window();
        // A precondition: with the model check off, the second box, and with it the vbNo, would
        // have no cause to appear.
        QVERIFY(w.MnuSetModelCheck->isChecked());
        QStringList labels;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            DlgAtReg* d = AtRegDialog();
            if (d && (labels.isEmpty() || labels.last() != d->LblProcess->text())) labels << d->LblProcess->text();
        });
        watch.start();
        // Answers are used in order: vbOK goes to "Auto Registration", vbNo to "Register".
        p->boxes.script << vbOK << vbNo;
        w.MnuFileHistory[0]->trigger();
        watch.stop();

        QCOMPARE(p->boxes.titles(), (QStringList{"Auto Registration", "Register"}));
        QCOMPARE(labels, (QStringList{"Memory Switches", "Stopped (ERROR!)"}));
        QCOMPARE(families(sim), QStringList{"GS I"});
        QCOMPARE(vxtest::simMemSwTexts(sim), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        QVERIFY(sim.state().storedPrintSettings.isEmpty());
        QVERIFY(!sim.state().initFromStorage);
        QVERIFY(w.isEnabled());
        QVERIFY(!AtRegDialog());
    }

    // The window manager's close or minimize in the middle of the run: the
    // run goes on to its end on an open link, the settings file stays as it
    // was, and the request is carried out afterwards.
    void windowManagerWaitsForTheRun_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("close") << "close";
        QTest::newRow("minimize") << "minimize";
    }
    void windowManagerWaitsForTheRun()
    {
        QFETCH(QString, request);
        QTemporaryDir dir;
        const QString cvf = writeCvf(dir);
        hrv450::Simulator sim;
        auto p = start(sim, cvf);
        MainWindow& w = p->window();
        const QString ini = QDir(p->folder()).filePath("VELNORIX.ini");
        const QByteArray before = readAll(ini);
        // Start-up must have left the settings file alone, or the later comparisons with it would
        // not speak about the run.
        QCOMPARE(before, settingsFor(cvf));

        QStringList labels;
        // The last three flags start true and are only ever ANDed, so a single bad tick leaves
        // them false for good. They would also stay true if no request were made, which is why
        // asked is verified before them.
        bool asked = false, portOpen = true, fileKept = true, visible = true;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (DlgAtReg* d = AtRegDialog()) {
                const QString t = d->LblProcess->text();
                if (labels.isEmpty() || labels.last() != t) labels << t;
                if (!asked && t == QLatin1String("Send Commands")) {
                    asked = true;
                    // The request goes to the QWindow, where one from the window manager arrives,
                    // rather than through the widget's own close(). The asked flag limits it to
                    // one per run.
                    if (request == QLatin1String("close"))
                        w.windowHandle()->close();
                    else
                        w.windowHandle()->setWindowStates(Qt::WindowMinimized);
                }
            }
            // Sampling starts with the tick that made the request and goes on even when the dialog
            // is gone. The timer is stopped before the main loop is run further down, so the
            // delayed close or minimize can't spoil the flags.
            if (!asked) return;
            portOpen = portOpen && w.MSComm().PortOpen();
            fileKept = fileKept && readAll(ini) == before;
            visible = visible && w.isVisible();
        });
        watch.start();
        p->boxes.script << vbOK;
        w.MnuFileHistory[0]->trigger();
        watch.stop();

        QVERIFY(asked);
        QCOMPARE(labels, (QStringList{"Memory Switches", "Send Commands", "Printer Customization",
                                      "Customized Value", "Completed"}));
        QVERIFY(portOpen);
        QVERIFY(fileKept);
        QVERIFY(visible);
        QCOMPARE(p->boxes.titles(), QStringList{"Auto Registration"});
        // The printer got the whole run.
        QCOMPARE(vxtest::simMemSwTexts(sim), (QStringList{"10000001", "01110000", "00000000", "00100000"}));
        QCOMPARE(sim.state().storedPrintSettings.value("ESC E"), QByteArray::fromHex("1B4501"));
        QCOMPARE(sim.state().storedPrintSettings.value("ESC a"), QByteArray::fromHex("1B6101"));
        QVERIFY(sim.state().initFromStorage);
        QCOMPARE(int(sim.state().customValues.value(6)), 5);    // print speed
        QCOMPARE(int(sim.state().customValues.value(201)), 2);  // ACK position

        if (request == QLatin1String("close")) {
            // The postponed request needs the main loop to turn before it takes effect, hence a
            // wait and not a direct check.
            QVERIFY(vxtest::runMainLoopUntil([&] { return !w.isVisible(); }, vxtest::kHangGuardMs));
            QVERIFY(!w.MSComm().PortOpen());
            const QByteArray after = readAll(ini);
            QVERIFY(after.startsWith("VELNORIX    "));
            QVERIFY(after.contains("AutoRegistration= 1\r\n"));
            QVERIFY(after.contains("CVFile=" + cvf.toLocal8Bit() + "\r\n"));
        } else {
            QVERIFY(vxtest::runMainLoopUntil([&] { return !w.MSComm().PortOpen(); }, vxtest::kHangGuardMs));
            // Minimizing gives up the port but not the link: PortOpen() is false while
            // LinkIsOpen() stays true, and restoring the window opens the port again. The settings
            // file is not rewritten here, unlike on close.
            QVERIFY(LinkIsOpen());
            QCOMPARE(readAll(ini), before);
            w.windowHandle()->setWindowStates(Qt::WindowNoState);
            QVERIFY(vxtest::runMainLoopUntil([&] { return w.MSComm().PortOpen(); }, vxtest::kHangGuardMs));
        }
    }
};

QTEST_MAIN(TestAutoRegistE2E)
#include "tst_autoregist_e2e.moc"
