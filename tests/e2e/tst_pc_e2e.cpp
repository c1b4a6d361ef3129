// The printing-configuration tab against the simulated printer on a real
// pseudo-terminal: what the printer logs for the immediate and the
// collecting way, the register and return-to-initial commands, the printer
// reset, and all 35 settings in one send.
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "settings/PcTab.h"
#include "settings/core/PrintConfig.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;
using vxtest::simLog;

namespace {
// Starts the program on the simulator's pseudo-terminal. With special set, the -Q command line
// makes picks collect until CmdPCSend; without it each pick goes out at once. The simulator must
// outlive the returned program.
std::unique_ptr<Program> startOn(hrv450::Simulator& sim, bool special)
{
    ProgramOptions o;
    o.commandLine = special ? "-Q" : "";
    auto p = vxtest::startOnPty(sim, std::move(o));
    // These tests look at the configuration frames alone.
    p->window().MnuSetModelCheck->setChecked(false);
    // Cleared last, so that the exact log comparisons in the tests count from the first pick and
    // not from start-up traffic.
    sim.clearLog();
    return p;
}

// (family, hex) of every logged command, in order.
QList<QPair<QString, QString>> logged(const hrv450::Simulator& sim)
{
    QList<QPair<QString, QString>> out;
    for (const QJsonObject& o : simLog(sim)) out << qMakePair(o.value("family").toString(), o.value("hex").toString());
    return out;
}

// A failed check returns from this helper only: the case is marked as failed, but the caller's
// next lines still run.
void noRefusals(const hrv450::Simulator& sim)
{
    for (const QJsonObject& o : simLog(sim)) {
        const QString effect = o.value("effect").toString();
        // "refused" is matched as a prefix, so a reason may follow it; the other two effects must
        // match as a whole.
        QVERIFY2(!effect.startsWith("refused") && effect != "unknown" && effect != "ignored: not simulated",
                 qPrintable(o.value("family").toString() + " " + o.value("hex").toString() + " " + effect));
    }
}

// Sets the lists first, since the click handler gets only the setting's number. An index2 of -1
// leaves the second list alone. Setting n must have a first list: the tab positions (16) are typed
// text, so their case calls the handler itself.
void pick(PcTab& t, int n, int index, int index2 = -1)
{
    t.combo(n)->setCurrentIndex(index);
    if (index2 >= 0) t.combo(n, 1)->setCurrentIndex(index2);
    CmdPCListSet_Click(n);
}
}  // namespace

// Each case builds its own simulator and then its program, so no printer state carries over, and
// the program is destroyed before the simulator it talks to.
class TestPcE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case drives the program on the simulator's pseudo-terminal, its COM1 by the site file.
    void initTestCase() { VX_NEED(vxtest::lackOfTrustedFolders()); }
    void immediateWaySendsEachPick()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim, false);
        PcTab& t = p->window().pc;
        pick(t, 0, 1);     // Katakana
        // Both go into one byte of GS !: width 1 in the high half and height 1 in the low half
        // give 11h.
        pick(t, 6, 1, 1);  // double width and height
        t.TxtPCTabPosition->setText("8 16 24");
        CmdPCListSet_Click(16);
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        // Read without a wait, so each pick must have reached the printer by the time its call
        // returns. The tab stops 8, 16 and 24 become 08 10 18, closed by the 00 that ends an ESC D
        // list.
        QCOMPARE(logged(sim), (QList<QPair<QString, QString>>{
                                  {"ESC t", "1B7401"}, {"GS !", "1D2111"}, {"ESC D", "1B440810180"
                                                                                      "0"}}));
        QCOMPARE(sim.state().printSettings.value("ESC t"), QByteArray::fromHex("1B7401"));
        QCOMPARE(sim.state().printSettings.value("ESC D"), QByteArray::fromHex("1B4408101800"));
        QCOMPARE(t.LstPrnCustom->count(), 3);
        QCOMPARE(t.LblPCCount->text(), QStringLiteral("3/50"));
    }

    // Collect, send once, register: the printer keeps the result as what it
    // starts with; return to initial set forgets it again.
    void collectSendRegisterReturn()
    {
        hrv450::Simulator sim;
        sim.setRestartMs(50);
        auto p = startOn(sim, true);
        PcTab& t = p->window().pc;
        pick(t, 4, 1);    // bold
        pick(t, 12, 1);   // centre
        pick(t, 28, 10);  // ASB
        QVERIFY(sim.logLines().isEmpty());

        // The answer is queued before the click because the box is asked for during it.
        p->boxes.script << vbOK;
        t.CmdPCSend->click();
        QCOMPARE(logged(sim), (QList<QPair<QString, QString>>{{"ESC E", "1B4501"}, {"ESC a", "1B6101"}, {"GS a", "1D610A"}}));
        noRefusals(sim);
        // Kept as a copy to compare with the stored settings and with those in force after the ESC
        // @ below.
        const auto working = sim.state().printSettings;
        QCOMPARE(working.size(), 3);

        sim.clearLog();
        p->boxes.script << vbOK;
        t.CmdPCRegistSet->click();
        // GS ( M function 1 stores the working settings, function 3 with 01 makes the printer
        // start from them, and ESC @ then loads them. That is why the settings survive this reset.
        QCOMPARE(logged(sim), (QList<QPair<QString, QString>>{
                                  {"GS ( M", "1D284D02000101"}, {"GS ( M", "1D284D02000301"}, {"ESC @", "1B40"}}));
        noRefusals(sim);
        QVERIFY(sim.state().initFromStorage);
        QCOMPARE(sim.state().storedPrintSettings, working);
        QCOMPARE(sim.state().printSettings, working);

        sim.clearLog();
        p->boxes.script << vbOK;
        t.CmdPCRegistInit->click();
        // Function 3 with 00 turns the loading off, so the same ESC @ now leaves no settings.
        QCOMPARE(logged(sim), (QList<QPair<QString, QString>>{{"GS ( M", "1D284D02000300"}, {"ESC @", "1B40"}}));
        QVERIFY(!sim.state().initFromStorage);
        QVERIFY(sim.state().printSettings.isEmpty());
        // The recorder was not cleared between the steps: one box each for send, register and
        // return.
        QCOMPARE(p->boxes.titles(),
                 (QStringList{"Printer Customization", "Printer Customization", "Printer Customization"}));
        QCOMPARE(t.LstPrnCustom->count(), 3);
        QVERIFY(p->window().isEnabled());
    }

    void printerReset()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim, false);
        PcTab& t = p->window().pc;
        pick(t, 33, 1);
        QCOMPARE(sim.state().printSettings.size(), 1);
        sim.clearLog();
        // Two answers: one for the reset, one for clearing the list.
        p->boxes.script << vbOK << vbOK;
        t.CmdInitCommand->click();
        // Entries 0 to 2 are read below, so the case must not go on with fewer.
        QVERIFY(vxtest::waitFor([&] { return logged(sim).size() >= 3; }, vxtest::kHangGuardMs));
        const auto l = logged(sim);
        QCOMPARE(l[0].first, QStringLiteral("print"));  // the leading line feed
        QCOMPARE(l[1], qMakePair(QStringLiteral("ESC @"), QStringLiteral("1B40")));
        QCOMPARE(l[2].first, QStringLiteral("print"));
        QVERIFY(simLog(sim)[2].value("text").toString().startsWith("Printer Initialization"));
        QVERIFY(sim.state().printSettings.isEmpty());
        QCOMPARE(p->boxes.titles(), (QStringList{"Initial Command", "Clear List"}));
        QCOMPARE(t.LstPrnCustom->count(), 0);
    }

    // Every setting button, collected and sent as one frame: the printer
    // takes each command as its own setting, none refused or unknown.
    void allSettingsInOneSend()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim, true);
        PcTab& t = p->window().pc;
        t.ChkPCKnjULine->setChecked(true);
        for (int n = 0; n < kPcSettingCount; ++n) {
            // A setting may lack either list, hence the null checks; the last entry is taken where
            // there is one.
            if (QComboBox* b = t.combo(n)) b->setCurrentIndex(b->count() - 1);
            if (QComboBox* b = t.combo(n, 1)) b->setCurrentIndex(b->count() - 1);
            CmdPCListSet_Click(n);
        }
        QCOMPARE(t.LblPCCount->text(), QStringLiteral("35/50"));
        p->boxes.script << vbOK;
        t.CmdPCSend->click();
        QCOMPARE(p->boxes.titles(), QStringList{"Printer Customization"});
        const auto l = logged(sim);
        QCOMPARE(l.size(), 35);
        // The frame keeps the order of the clicks, so entry n of the log is setting n.
        for (int n = 0; n < kPcSettingCount; ++n) QCOMPARE(l[n].second, PcList.PrnCustomCmd[n]);
        noRefusals(sim);
        // The settings are kept by command family, so 35 entries mean that none overwrote another.
        QCOMPARE(sim.state().printSettings.size(), 35);
        QCOMPARE(sim.state().printSettings.value("ESC t"), QByteArray::fromHex("1B74FF"));
        // 8Ch is 80h for the underline ticked above, plus 08h double height and 04h double width.
        QCOMPARE(sim.state().printSettings.value("FS !"), QByteArray::fromHex("1C218C"));
        // Low byte first: 40h + 02h * 256 = 576 dots.
        QCOMPARE(sim.state().printSettings.value("GS W"), QByteArray::fromHex("1D574002"));
    }

    // A printer that went away: the immediate pick is refused and not listed.
    void vanishedPrinter()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim, false);
        PcTab& t = p->window().pc;
        pick(t, 2, 1);
        sim.closePty();
        // Whatever box is recorded from here on comes from the pick after the line closed.
        p->boxes.clear();
        pick(t, 2, 2);
        QVERIFY(!p->boxes.boxes.isEmpty());
        QVERIFY(Common.CommError);
        QCOMPARE(t.LstPrnCustom->count(), 1);
        QCOMPARE(t.LblPCCount->text(), QStringLiteral("1/50"));
        // A failed send must still give the window back to the user.
        QVERIFY(p->window().isEnabled());
    }
};

QTEST_MAIN(TestPcE2E)
#include "tst_pc_e2e.moc"
