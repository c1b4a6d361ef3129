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
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vx;

namespace {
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

QString writeCvf(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("shop.cvf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(kFile);
    return path;
}

std::unique_ptr<vxtest::Program> start(hrv450::Simulator& sim, const QString& cvf)
{
    sim.setRestartMs(100);
    vxtest::ProgramOptions o;
    o.files << qMakePair(QStringLiteral("VELNORIX.ini"),
                         QByteArray("VELNORIX\r\nAutoRegistration= 1\r\nCVFile=") + cvf.toLocal8Bit() + "\r\n");
    auto p = vxtest::startOnPty(sim, std::move(o));
    sim.clearLog();
    return p;
}

QStringList families(const hrv450::Simulator& sim)
{
    QStringList out;
    for (const QJsonObject& o : vxtest::simLog(sim)) out << o.value("family").toString();
    return out;
}
}  // namespace

class TestAutoRegistE2E : public QObject {
    Q_OBJECT
private slots:
    void fileEndsUpInThePrinter()
    {
        QTemporaryDir dir;
        const QString cvf = writeCvf(dir);
        hrv450::Simulator sim;
        auto p = start(sim, cvf);
        MainWindow& w = p->window();
        QVERIFY(w.MnuFileHistory[0]->isVisible());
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
        QVERIFY(vxtest::waitFor([&] { return !sim.isRestarting(); }, 3000));
        w.MnuSetModelCheck->setChecked(false);
        Cv.CvValues = CvDefaultValues();
        ReceiveCustomizedValues();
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
        QObject::connect(&watch, &QTimer::timeout, [&] {
            DlgAtReg* d = AtRegDialog();
            if (!d) return;
            const QString t = d->LblProcess->text();
            if (labels.isEmpty() || labels.last() != t) labels << t;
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
        QVERIFY(w.MnuSetModelCheck->isChecked());
        QStringList labels;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            DlgAtReg* d = AtRegDialog();
            if (d && (labels.isEmpty() || labels.last() != d->LblProcess->text())) labels << d->LblProcess->text();
        });
        watch.start();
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
};

QTEST_MAIN(TestAutoRegistE2E)
#include "tst_autoregist_e2e.moc"
