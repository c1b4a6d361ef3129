// Receiving and registering the customized values against the simulated
// printer on a real pseudo-terminal.
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "link/core/HexCodec.h"
#include "settings/CvTab.h"
#include "settings/core/CvState.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;
using vxtest::simLog;

namespace {
// Starts the program connected to the given simulator. The simulator must outlive the returned
// program, so each case declares it first. With special set, the command line is -Q, which opens
// management mode and with it the values that a normal start neither asks for nor shows as
// received.
std::unique_ptr<Program> startOn(hrv450::Simulator& sim, bool special = false)
{
    ProgramOptions o;
    o.commandLine = special ? "-Q" : "";
    return vxtest::startOnPty(sim, std::move(o));
}

// Hex text of the GS ( E commands the simulator logged, in the order they came. Other commands,
// such as the model query 1D4901, are not in this list, so the counts below cover setting traffic
// only.
QStringList gsE(const hrv450::Simulator& sim) { return vxtest::simHexOf(sim, QStringLiteral("GS ( E")); }

// Fails the test if the simulator refused or ignored a command. QVERIFY2 returns from this helper
// only: the calling case is marked failed but runs on, so the call belongs after the exchange it
// judges.
void noRefusals(const hrv450::Simulator& sim)
{
    for (const QJsonObject& o : simLog(sim))
        QVERIFY2(!o.value("effect").toString().startsWith("refused") && !o.value("effect").toString().startsWith("ignored"),
                 qPrintable(o.value("hex").toString() + " " + o.value("effect").toString() + " " +
                            o.value("note").toString()));
}

// Compares the text the user sees rather than the index, so a value mapped to the wrong entry
// shows up. The leading blanks in the expected strings are part of the entries.
QString boxText(CvTab& t, CvIndex i) { return t.Boxes[i]->currentText(); }
}  // namespace

// Each case builds its own simulator and program, but Cv is global and outlives both.
// registerThenReadBack leaves speed level 5 in it, while the next case expects the value 9 again,
// so the cases rely on a newly started program beginning with the defaults. CmdCV[1] receives and
// CmdCV[2] registers; the results are checked straight after click(), because the whole exchange
// runs inside it.
class TestCvE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case drives the program on the simulator's pseudo-terminal, its COM1 by the site file.
    void initTestCase() { VX_NEED(vxtest::lackOfTrustedFolders()); }
    // Both rows load the printer with the same values, so the differences in what arrives come
    // from the mode alone.
    void receiveShowsThePrinter_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management mode") << true;
    }
    // Fills the simulator with values that differ from the defaults, receives once and compares
    // the boxes. The printer counts in its own units, so most checks also cover a conversion.
    void receiveShowsThePrinter()
    {
        QFETCH(bool, special);
        hrv450::Simulator sim;
        auto& cv = sim.state().customValues;
        // Density is a signed step of 5 % around 100 %, kept in 16 unsigned bits: 65531 is -5,
        // which gives 100 - 25 = 75 %.
        cv.insert(5, 65531);  // 75 %
        cv.insert(6, 3);
        cv.insert(116, 257);
        cv.insert(207, 2);
        cv.insert(201, 2);
        cv.insert(202, 3);
        cv.insert(97, 4);
        cv.insert(117, 58);
        // Recovery temperature falls by 5 degrees per unit from 60 at 1, so 3 gives 50 and the 6
        // written in the register case gives 35.
        cv.insert(206, 3);  // 50 degrees
        cv.insert(203, 7);  // 14 dots
        cv.insert(208, 2);  // 12 dots
        cv.insert(204, 9);  // 18 dots
        cv.insert(205, 1);  // 2 dots
        // One unit is three voltage steps: here 3 stands for 204, and in the register case 1
        // stands for 198.
        cv.insert(210, 3);  // 204 steps
        cv.insert(211, 1);  // 120 steps
        // The serial settings are kept apart from the customized values, as ASCII text under their
        // own numbers 1 to 4: speed, parity, flow control and bit length.
        auto& sif = sim.state().serialIf;
        sif.insert(1, "9600");
        sif.insert(2, "2");
        sif.insert(3, "1");
        sif.insert(4, "7");
        auto p = startOn(sim, special);
        CvTab& t = p->window().cv;
        t.CmdCV[1]->click();
        // A receive without errors shows no message box; the titles are printed so that a failure
        // names the box that came up.
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));

        QCOMPARE(boxText(t, CvDensity), QStringLiteral("  75%"));
        QCOMPARE(t.LblCVDensityPaper->text(), QStringLiteral("(2)"));
        QCOMPARE(boxText(t, CvSpeed), QStringLiteral(" Level 3"));
        QCOMPARE(boxText(t, CvPaperColor), QStringLiteral(" 2 Colors"));
        QCOMPARE(boxText(t, CvPneSensitivity), QStringLiteral(" 100ms"));
        QCOMPARE(boxText(t, CvAckPosition), QStringLiteral(" while Busy"));
        QCOMPARE(t.Boxes[CvInputBufferBusy]->currentIndex(), 2);
        QCOMPARE(boxText(t, CvHeadDivision), QStringLiteral(" 4 divisions"));
        QCOMPARE(boxText(t, CvPaperWidth), QStringLiteral(" 58mm"));
        QCOMPARE(boxText(t, CvBaud), QStringLiteral("  9600 bps"));
        QCOMPARE(boxText(t, CvParity), QStringLiteral(" Even"));
        QCOMPARE(boxText(t, CvFlow), QStringLiteral(" XON/XOFF"));
        QCOMPARE(boxText(t, CvBitLength), QStringLiteral(" 7 bits"));
        if (special) {
            QCOMPARE(boxText(t, CvHeadOverHeatRecovery), QStringLiteral(" 50 deg."));
            QCOMPARE(int(Cv.CvValues[CvLfPower]), 14);
            QCOMPARE(int(Cv.CvValues[CvLfStart]), 12);
            QCOMPARE(int(Cv.CvValues[CvLfCover]), 18);
            QCOMPARE(boxText(t, CvLfCut), QStringLiteral("   2 dots"));
            // In the voltage boxes the index is the step count itself, so no text needs to be
            // compared.
            QCOMPARE(t.Boxes[CvHighVoltage]->currentIndex(), 204);
            QCOMPARE(t.Boxes[CvLowVoltage]->currentIndex(), 120);
        } else {
            // Not asked outside management mode: the defaults stay.
            QCOMPARE(boxText(t, CvHeadOverHeatRecovery), QStringLiteral(" 60 deg."));
            QCOMPARE(int(Cv.CvValues[CvLfPower]), 8);
        }
        const QStringList reads = gsE(sim);
        // Twelve reads are eight customized values and four serial settings. Management mode adds
        // the seven values from 206, 203, 208, 204, 205, 210 and 211, which makes 19.
        QCOMPARE(reads.size(), special ? 19 : 12);
        // GS ( E with length 2, function 6 and a = 5: the density is asked first.
        QCOMPARE(reads.first(), QStringLiteral("1D284502000605"));
        // Function 12 with a = 1, the first serial setting. It stands at index 8 in both modes, so
        // the seven additional reads must come after it and not among the first eight.
        QCOMPARE(reads[8], QStringLiteral("1D284502000C01"));
        noRefusals(sim);
    }

    // Registers a full set of values, checks what the printer keeps, then resets the program's
    // values and receives them again. Some numbers come back changed, because the printer's units
    // are coarser than the boxes.
    void registerThenReadBack()
    {
        hrv450::Simulator sim;
        // Leaving the user setting mode restarts the printer; a short restart keeps the wait
        // before the read back small.
        sim.setRestartMs(150);
        auto p = startOn(sim, true);
        CvTab& t = p->window().cv;
        // Management mode alone is not enough here: the special values are ticked for registration
        // as well.
        t.ChkCVRegistSpecial->setChecked(true);
        t.Boxes[CvDensity]->setCurrentIndex(0);          // 70 %
        t.Boxes[CvSpeed]->setCurrentIndex(4);            // level 5
        t.Boxes[CvPaperColor]->setCurrentIndex(1);       // 2 colours
        t.Boxes[CvPneSensitivity]->setCurrentIndex(5);   // 500 ms
        t.Boxes[CvAckPosition]->setCurrentIndex(2);
        t.Boxes[CvInputBufferBusy]->setCurrentIndex(3);
        t.Boxes[CvHeadDivision]->setCurrentIndex(1);
        t.Boxes[CvPaperWidth]->setCurrentIndex(25);      // 83 mm
        t.Boxes[CvBaud]->setCurrentIndex(4);             // 38400
        t.Boxes[CvParity]->setCurrentIndex(1);
        t.Boxes[CvFlow]->setCurrentIndex(1);
        t.Boxes[CvBitLength]->setCurrentIndex(0);        // 7 bits
        t.Boxes[Cv2ndDensity]->setCurrentIndex(4);       // x 6
        t.Boxes[CvHeadOverHeatRecovery]->setCurrentIndex(5);
        t.Boxes[CvLfPower]->setCurrentIndex(19);
        t.Boxes[CvLfStart]->setCurrentIndex(12);
        t.Boxes[CvLfCover]->setCurrentIndex(6);
        t.Boxes[CvLfCut]->setCurrentIndex(0);
        t.Boxes[CvHighVoltage]->setCurrentIndex(199);
        t.Boxes[CvLowVoltage]->setCurrentIndex(125);
        p->boxes.script << vbOK;
        t.CmdCV[2]->click();
        QCOMPARE(p->boxes.titles(), QStringList{"CV Register"});
        noRefusals(sim);
        // The mode must be closed again by the final OUT command, or the printer would still be
        // waiting for settings.
        QVERIFY(!sim.state().userSettingMode);

        // Keys are the printer's numbers, values its own units. Several lists count from one, so
        // index 5 of the 500 ms entry is stored as 6; paper width is 58 plus the index, so 25
        // gives 83.
        const QMap<quint8, quint16> expected{{5, 65530}, {6, 5},   {116, 257}, {207, 6}, {201, 3}, {202, 4},
                                             {97, 4},    {117, 83}, {206, 6},   {203, 9}, {208, 2}, {204, 3},
                                             {205, 0},   {210, 1},  {211, 3}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(sim.state().customValues.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("a=%1: %2").arg(it.key()).arg(sim.state().customValues.value(it.key()))));
        QCOMPARE(sim.state().serialIf.value(1), QByteArray("38400"));
        QCOMPARE(sim.state().serialIf.value(2), QByteArray("1"));
        QCOMPARE(sim.state().serialIf.value(3), QByteArray("1"));
        QCOMPARE(sim.state().serialIf.value(4), QByteArray("7"));
        // The second density has no entry in the printer's map above; index 4 shows up only in the
        // program's own value, as 6.
        QCOMPARE(int(Cv.CvValues[Cv2ndDensity]), 6);
        QVERIFY(p->window().isEnabled());

        // Read back: the printer reports its own units.
        QVERIFY(vxtest::waitFor([&] { return !sim.isRestarting(); }, vxtest::kHangGuardMs));
        // Overwrites the registered values in memory, so that the matches below can come only from
        // the printer. The restart must be over first, since a restarting printer answers nothing.
        SetCVInitialValue();
        p->boxes.clear();
        t.CmdCV[1]->click();
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QCOMPARE(boxText(t, CvDensity), QStringLiteral("  70%"));
        QCOMPARE(boxText(t, CvSpeed), QStringLiteral(" Level 5"));
        QCOMPARE(boxText(t, CvPaperColor), QStringLiteral(" 2 Colors"));
        QCOMPARE(boxText(t, CvPneSensitivity), QStringLiteral(" 500ms"));
        QCOMPARE(boxText(t, CvPaperWidth), QStringLiteral(" 83mm"));
        QCOMPARE(boxText(t, CvBaud), QStringLiteral(" 38400 bps"));
        QCOMPARE(boxText(t, CvBitLength), QStringLiteral(" 7 bits"));
        QCOMPARE(boxText(t, CvHeadOverHeatRecovery), QStringLiteral(" 35 deg."));
        QCOMPARE(int(Cv.CvValues[CvLfPower]), 18);  // 19 dots went as 9, the printer holds 18
        QCOMPARE(int(Cv.CvValues[CvLfStart]), 12);
        QCOMPARE(int(Cv.CvValues[CvLfCover]), 6);
        QCOMPARE(int(Cv.CvValues[CvLfCut]), 0);
        // Index 199 was chosen, but the printer holds 1, which reads back as 198; likewise 125 was
        // stored as 3 and returns as 126.
        QCOMPARE(int(Cv.CvValues[CvHighVoltage]), 198);
        QCOMPARE(int(Cv.CvValues[CvLowVoltage]), 126);
        // SetCVInitialValue put 3; the printer does not report the 2nd density.
        QCOMPARE(int(Cv.CvValues[Cv2ndDensity]), 3);
    }

    // With the customized values unticked, only the serial settings go out, and the changed speed
    // box must reach neither the printer nor Cv.
    void serialOnlyLeavesTheUserValues()
    {
        hrv450::Simulator sim;
        sim.setRestartMs(150);
        auto p = startOn(sim);
        CvTab& t = p->window().cv;
        t.ChkCVRegist->setChecked(false);
        t.Boxes[CvSpeed]->setCurrentIndex(0);
        t.Boxes[CvParity]->setCurrentIndex(2);
        p->boxes.script << vbOK;
        t.CmdCV[2]->click();
        const QStringList cmds = gsE(sim);
        // IN, the four serial settings and OUT.
        QCOMPARE(cmds.size(), 6);
        QCOMPARE(cmds.first(), QStringLiteral("1D2845030001494E"));
        // Function 11, setting 2, ASCII 2: the parity box index goes out as a digit.
        QCOMPARE(cmds[2], QStringLiteral("1D284503000B0232"));
        QCOMPARE(cmds.last(), QStringLiteral("1D28450400024F5554"));
        QCOMPARE(sim.state().customValues, hrv450::PrinterState::shipped().customValues);
        QCOMPARE(sim.state().serialIf.value(2), QByteArray("2"));
        // The box was moved to index 0, but the value behind it stays at 9 since it was not
        // registered.
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 9);
        noRefusals(sim);
    }

    void refusedModelCheckSendsNothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("receive") << 1;
        QTest::newRow("register") << 2;
    }
    // The model check precedes both actions. When it is refused, the model query must be the only
    // command on the line, and the user's unsaved box choice must survive.
    void refusedModelCheckSendsNothing()
    {
        QFETCH(int, button);
        hrv450::Simulator sim;
        sim.setModelId(QByteArray("\x2e"));
        auto p = startOn(sim);
        CvTab& t = p->window().cv;
        t.Boxes[CvSpeed]->setCurrentIndex(0);
        if (button == 2) p->boxes.script << vbOK;  // the confirmation; then No
        t.CmdCV[button]->click();
        QVERIFY(p->boxes.titles().endsWith(QStringLiteral("Register")));
        QVERIFY(p->boxes.boxes.last().text.startsWith(QStringLiteral("Detection Mode name:  RS-M20\r\n")));
        const QList<QJsonObject> l = simLog(sim);
        // The full log is used here, not gsE, so a command of any family would be noticed.
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].value("hex").toString(), QStringLiteral("1D4901"));
        QCOMPARE(sim.state().customValues, hrv450::PrinterState::shipped().customValues);
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 9);
        QCOMPARE(t.Boxes[CvSpeed]->currentIndex(), 0);
        QVERIFY(p->window().isEnabled());
    }

    // The printer still restarting after a write answers nothing: every
    // value is listed, nothing changes.
    void receiveWhileRestarting()
    {
        hrv450::Simulator sim;
        // A minute is far longer than the case runs, so the printer stays silent throughout the
        // receive.
        sim.setRestartMs(60000);
        auto p = startOn(sim);
        CvTab& t = p->window().cv;
        // With the check on, the silent printer would be asked for its model first; without it the
        // receive goes on to the values themselves.
        p->window().MnuSetModelCheck->setChecked(false);
        p->boxes.script << vbOK;
        t.CmdCV[2]->click();
        QVERIFY(sim.isRestarting());
        const auto before = Cv.CvValues;
        p->boxes.clear();
        t.CmdCV[1]->click();
        // Unanswered customized values and serial settings are gathered into one box each, instead
        // of one box per value.
        QCOMPARE(p->boxes.titles(), (QStringList{"Customized value", "Serial I/F Condition"}));
        QVERIFY(p->boxes.boxes[0].text.startsWith(QStringLiteral("Data Error fn=6,a=  5\r\n")));
        QCOMPARE(Cv.CvValues, before);
    }
};

QTEST_MAIN(TestCvE2E)
#include "tst_cv_e2e.moc"
