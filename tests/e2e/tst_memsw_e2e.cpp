// The memory-switch tab and the shipment-value restores against the
// simulated printer on a real pseudo-terminal.
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "settings/CvTab.h"
#include "settings/MemSwTab.h"
#include "settings/OtherTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;
using vxtest::memSwView;
using vxtest::memSwViews;
using vxtest::simLog;
using vxtest::simMemSwTexts;

namespace {
// Callers declare the simulator before the returned program, so the program is destroyed first and
// never outlives the printer it talks to. Keep that order in new tests.
std::unique_ptr<Program> startOn(hrv450::Simulator& sim, bool special = false)
{
    ProgramOptions o;
    o.commandLine = special ? "-Q" : "";
    return vxtest::startOnPty(sim, std::move(o));
}

// The hex of every GS ( E command the printer took, in order.
QStringList gsE(const hrv450::Simulator& sim) { return vxtest::simHexOf(sim, QStringLiteral("GS ( E")); }
// The switch texts held in Common, as opposed to memSwViews, which gives what the tab shows. The
// two can differ: a click changes the view at once, while Common.MemSw1 keeps its old text, as the
// refused model check shows.
QStringList texts() { return {Common.MemSw1, Common.MemSw2, Common.MemSw3, Common.MemSw4}; }

// Writes and restores are both framed by these two commands: kEnter first, then the actual
// command, then kLeave.
const QString kEnter = QStringLiteral("1D2845030001494E");
const QString kLeave = QStringLiteral("1D28450400024F5554");
}  // namespace

// Each test runs a fresh simulator and program. In CmdMemSW, index 0 puts the view back to
// defaults, 1 restores the printer's shipment values, 2 reads and 3 writes. Box answers must be
// put in the script before the click that needs them, because the click returns only after the
// dialogs are done.
class TestMemSwE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case drives the program on the simulator's pseudo-terminal, its COM1 by the site file.
    void initTestCase() { VX_NEED(vxtest::lackOfTrustedFolders()); }
    void readInitialSwitches()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim);
        MemSwTab& t = p->window().memsw;
        // This makes all four views differ from what the printer holds, so the read has to
        // overwrite every one of them to pass.
        for (int n = 1; n <= 4; ++n) t.bitButtons(n)[4]->click();  // bit 5 ON everywhere
        t.CmdMemSW[2]->click();
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QCOMPARE(memSwViews(t), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        QCOMPARE(texts(), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        QCOMPARE(gsE(sim), (QStringList{"1D284502000401", "1D284502000402", "1D284502000403", "1D284502000404"}));
    }

    void writeThenReadBack()
    {
        hrv450::Simulator sim;
        // The restart is kept short but not zero, so the wait further down still has something to
        // wait for.
        sim.setRestartMs(150);
        auto p = startOn(sim);
        MemSwTab& t = p->window().memsw;
        t.CmdMemSW1[0]->click();   // 1-1 ON
        // The button arrays hold the ON buttons for switches 1 to 8 at 0 to 7 and the OFF buttons
        // at 8 to 15, so index 8 is 2-1 OFF. Switch 2 goes from "11110000" to "01110000".
        t.CmdMemSW2[8]->click();   // 2-1 OFF
        t.CmdMemSW3[7]->click();   // 3-8 ON
        t.CmdMemSW4[2]->click();   // 4-3 ON
        p->boxes.script << vbOK;
        t.CmdMemSW[3]->click();
        QCOMPARE(p->boxes.titles(), QStringList{"MemSW Data"});
        const QStringList expected{"10000000", "01110000", "00000001", "00100000"};
        QCOMPARE(simMemSwTexts(sim), expected);
        QCOMPARE(texts(), expected);
        QCOMPARE(t.LblMemSWComment->text(), QStringLiteral("Sent MemSW Data"));
        // The printer must have left the setting mode again, which shows that the closing command
        // of the frame was accepted.
        QVERIFY(!sim.state().userSettingMode);

        QVERIFY(vxtest::waitFor([&] { return !sim.isRestarting(); }, vxtest::kHangGuardMs));
        t.CmdMemSW[0]->click();
        QCOMPARE(memSwViews(t)[0], QStringLiteral("00000000"));
        p->boxes.clear();
        t.CmdMemSW[2]->click();
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QCOMPARE(memSwViews(t), expected);
    }

    void initialValuesFrame()
    {
        hrv450::Simulator sim;
        // All bits start set, so each of the four values has to change for the final comparison to
        // hold.
        sim.state().memSwitches = {0xFF, 0xFF, 0xFF, 0xFF};
        auto p = startOn(sim);
        MemSwTab& t = p->window().memsw;
        t.CmdMemSW[0]->click();
        p->boxes.script << vbOK;
        t.CmdMemSW[3]->click();
        // For each memory switch the body carries its number and then eight characters, 30 for OFF
        // and 31 for ON, from switch 8 down to switch 1. That is why "11110000" goes out as four
        // 30s followed by four 31s. The length byte 25 is 37 in decimal: one function byte plus
        // four groups of nine.
        const QString body = QStringLiteral("1D284525000301") + QStringLiteral("30").repeated(8) +
                             QStringLiteral("02") + QStringLiteral("30").repeated(4) + QStringLiteral("31").repeated(4) +
                             QStringLiteral("03") + QStringLiteral("30").repeated(8) + QStringLiteral("04") +
                             QStringLiteral("30").repeated(8);
        QCOMPARE(gsE(sim), (QStringList{kEnter, body, kLeave}));
        // Two hex digits make one byte: 8 for kEnter, 42 for the body and 9 for kLeave give 59.
        QCOMPARE((kEnter + body + kLeave).size() / 2, 59);
        QCOMPARE(simMemSwTexts(sim), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        for (const QJsonObject& o : simLog(sim))
            QVERIFY2(!o.value("effect").toString().startsWith("refused"), qPrintable(o.value("hex").toString()));
    }

    void refusedModelCheckSendsNothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("write") << 3;
        QTest::newRow("read") << 2;
        QTest::newRow("standard defaults") << 1;
    }
    // Whichever button starts it, a model mismatch answered with No must end the operation after
    // the model query, leaving the printer and the user's edits as they were.
    void refusedModelCheckSendsNothing()
    {
        QFETCH(int, button);
        hrv450::Simulator sim;
        sim.setModelId(QByteArray("\x40"));
        // Four different nonzero values, so that a write or a restore that slipped through would
        // show up.
        sim.state().memSwitches = {0x01, 0x02, 0x03, 0x04};
        auto p = startOn(sim);
        MemSwTab& t = p->window().memsw;
        t.CmdMemSW1[0]->click();
        // The confirmation where there is one (write: OK, restore: Yes), then
        // the default answer of the model question: No.
        if (button == 3) p->boxes.script << vbOK;
        if (button == 1) p->boxes.script << vbYes;
        t.CmdMemSW[button]->click();
        QVERIFY(p->boxes.titles().endsWith(QStringLiteral("Register")));
        QVERIFY(p->boxes.boxes.last().text.startsWith(
            QStringLiteral("Detection Mode name:  kLP7150 or RS-K40\r\n")));
        const QList<QJsonObject> l = simLog(sim);
        // A single log entry, the model query itself, proves that not even kEnter was sent.
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].value("hex").toString(), QStringLiteral("1D4901"));
        QCOMPARE(sim.state().memSwitches, (std::array<quint8, 4>{0x01, 0x02, 0x03, 0x04}));
        QCOMPARE(memSwView(t, 1), QStringLiteral("10000000"));
        QCOMPARE(Common.MemSw1, QStringLiteral("00000000"));
        QVERIFY(p->window().isEnabled());
    }

    void restoresReachThePrinter_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("group");
        QTest::newRow("memory switches") << 0 << "03";
        QTest::newRow("customized values") << 1 << "05";
        QTest::newRow("serial interface") << 2 << "0B";
        QTest::newRow("all settings") << 3 << "FF";
    }
    // Each row presses one restore button and checks that its group of settings returns to the
    // shipment values while the others keep their changed ones.
    void restoresReachThePrinter()
    {
        QFETCH(int, which);
        QFETCH(QString, group);
        hrv450::Simulator sim;
        const hrv450::PrinterState shipped = hrv450::PrinterState::shipped();
        // All three kinds of settings are moved away from the shipment values first. Otherwise a
        // group that was not restored would still compare equal and the checks below would fail.
        sim.state().memSwitches = {0xAA, 0x55, 0xFF, 0x01};
        sim.state().customValues.insert(5, 3);
        sim.state().serialIf.insert(1, QByteArray("1"));
        auto p = startOn(sim);
        MainWindow& w = p->window();
        // The order must match the "which" column of the data table.
        QPushButton* buttons[4] = {w.memsw.CmdMemSW[1], w.cv.CmdCV[3], w.cv.CmdCV[4], w.other.CmdAllPrinterInit};
        const QStringList before = memSwViews(w.memsw);
        p->boxes.script << vbYes;
        buttons[which]->click();
        QCOMPARE(p->boxes.titles(), QStringList{"MemSW Init"});
        QCOMPARE(gsE(sim), (QStringList{kEnter, "1D28450200FF" + group, kLeave}));
        // Rows 0 to 2 each restore one group, and row 3 restores all three. With which = 1, only
        // cv is true, so the memory switches and the serial settings must still differ from the
        // shipment values.
        const bool sw = which == 0 || which == 3, cv = which == 1 || which == 3, sif = which == 2 || which == 3;
        QCOMPARE(sim.state().memSwitches == shipped.memSwitches, sw);
        QCOMPARE(sim.state().customValues == shipped.customValues, cv);
        QCOMPARE(sim.state().serialIf == shipped.serialIf, sif);
        // A restore changes the printer only; the tab keeps its view until the next read.
        QCOMPARE(memSwViews(w.memsw), before);
        if (which == 0) {
            // Reading back shows the printer's shipment values.
            sim.finishRestart();
            p->boxes.clear();
            w.memsw.CmdMemSW[2]->click();
            QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
            QCOMPARE(memSwViews(w.memsw), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        }
    }

    // Bad replies end in the documented texts with the buttons untouched.
    void badReplies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("during the restart") << "restart";
        QTest::newRow("silent") << "silent";
        QTest::newRow("endless junk") << "endless";
        QTest::newRow("short junk") << "junk";
    }
    void badReplies()
    {
        QFETCH(QString, kind);
        hrv450::Simulator sim;
        // Long enough for the printer to be still restarting when the read in the "restart" row is
        // made.
        sim.setRestartMs(60000);
        auto p = startOn(sim);
        MainWindow& w = p->window();
        MemSwTab& t = w.memsw;
        // With the model check on, its query would go out first and meet the bad reply before the
        // switch read did.
        w.MnuSetModelCheck->setChecked(false);  // the read itself is under test
        if (kind == "restart") {
            // The restart is brought about by a real write, which needs its confirmation answered.
            p->boxes.script << vbOK;
            t.CmdMemSW[3]->click();
            QVERIFY(sim.isRestarting());
        } else if (kind == "silent") {
            sim.setSilent(true);
        } else if (kind == "endless") {
            // A flood of -1 never ends, while the 40 in the last row is a limited amount. The read
            // must give up in both cases.
            sim.setFlood(-1);
        } else {
            sim.setFlood(40);
        }
        // The view is edited so that it differs from the defaults, and a failed read that reset it
        // would be noticed.
        t.CmdMemSW1[0]->click();
        t.CmdMemSW4[15]->click();
        const QStringList before = memSwViews(t);
        // Drops the confirmation box of the "restart" row, so that only the box of the read is
        // counted.
        p->boxes.clear();
        t.CmdMemSW[2]->click();
        sim.setFlood(0);
        QCOMPARE(p->boxes.titles(), QStringList{"Memory Switches"});
        QCOMPARE(p->boxes.boxes[0].text, QStringLiteral("Receiving of the MemSW data failed."));
        QCOMPARE(memSwViews(t), before);
        QVERIFY(w.isEnabled());
        QVERIFY(w.ShpPrBase->isHidden());
        // Bytes of a bad reply must not stay behind, where they could be taken for the start of
        // the next one.
        QVERIFY(Common.ReceiveBuffer.isEmpty());
    }
};

QTEST_MAIN(TestMemSwE2E)
#include "tst_memsw_e2e.moc"
