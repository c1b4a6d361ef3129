// The Other tab and the print-assist submenu against the simulated HRV-450
// on a real pseudo-terminal: the canned commands, the raw send and the
// character-set print reach the printer; the serial number is registered
// into its state and read back by the printer-information read; the notice
// the printer sends after its restart shows in the receive-data box.
#include "../unit/tst_lpt_rig.h"
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "platform/core/Clock.h"
#include "settings/InfoTab.h"
#include "settings/OtherTab.h"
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
using vxtest::simHexOf;
using vxtest::simLog;

namespace {
std::unique_ptr<Program> startOn(hrv450::Simulator& sim, bool special = false)
{
    ProgramOptions o;
    o.commandLine = special ? "-Q" : "";
    auto p = vxtest::startOnPty(sim, std::move(o));
    // Replies must have time to cross the pseudo-terminal within the waits.
    Clock::setWaitScale(0.5);
    return p;
}

// Everything the printer printed, in order, as Latin-1 text.
QByteArray printed(const hrv450::Simulator& sim)
{
    QByteArray out;
    for (const QJsonObject& o : simLog(sim))
        if (o.value("family").toString() == QLatin1String("print")) out += o.value("text").toString().toLatin1();
    return out;
}

int commandCount(const hrv450::Simulator& sim) { return sim.logLines().size(); }

// The technician's way to ask anything: a query typed in hexadecimal, sent,
// and its reply fetched through the File menu. Nothing pending gives the
// one "No Receive Data" box, with no message of the link's own.
void queryByHand(MainWindow& w, vxtest::MsgBoxRecorder& boxes, QChar letter)
{
    OtherTab& t = w.other;
    boxes.clear();
    w.MnuFileReceiveData->trigger();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Receive data"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("No Receive Data"));

    t.ChkSendDataHex->setChecked(true);
    t.TxtSendData->setText("1d4943");  // GS I 67: the model name
    t.CmdSendData->click();
    QTest::qWait(100);
    boxes.clear();
    w.MnuFileReceiveData->trigger();
    QCOMPARE(boxes.titles(), QStringList{"Receive data"});
    QCOMPARE(boxes.boxes[0].text,
             QStringLiteral("Receive data length= 9\r\n5Fh, 48h, 52h, 56h, 2Dh, 34h, 35h, 30h, 00h, "));
    const QString last = t.LstRecData->item(t.LstRecData->count() - 1)->text();
    QCOMPARE(last, QString(letter) + QStringLiteral("255:  5F4852562D34353000"));
}
}  // namespace

class TestOtherE2E : public QObject {
    Q_OBJECT
private slots:
    void cannedCommandsReachPrinter()
    {
        // On the simulator's pseudo-terminal: COM1 by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        auto p = startOn(sim);
        MainWindow& w = p->window();
        const QList<QAction*> items{w.MnuFileSendSelfTest, w.MnuFileSendMemPrint, w.MnuFileSendHexMode,
                                    w.MnuFileSendLF10,     w.MnuFileSendInit,     w.MnuFileSendPCut,
                                    w.MnuFileCmdBuzzer,    w.MnuFileCmdDrawer[0], w.MnuFileCmdDrawer[1]};
        for (QAction* a : items) a->trigger();
        QVERIFY(vxtest::waitFor([&] { return sim.state().actions.size() >= 7; }, vxtest::kHangGuardMs));
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QCOMPARE(sim.state().actions, (QStringList{"self test", "memory switch print", "hexadecimal dump mode", "cut",
                                                   "buzzer", "drawer pulse", "drawer pulse"}));
        QCOMPARE(simHexOf(sim, "GS ( A"), (QStringList{"1D284102000002", "1D284102000003", "1D284102000001"}));
        QCOMPARE(simHexOf(sim, "ESC @"), QStringList{"1B40"});
        QCOMPARE(simHexOf(sim, "GS V"), QStringList{"1D5601"});
        QCOMPARE(simHexOf(sim, "ESC RS"), QStringList{"1B1E"});
        QCOMPARE(simHexOf(sim, "ESC p"), (QStringList{"1B700060F0", "1B700160F0"}));
        QVERIFY(vxtest::waitFor([&] { return printed(sim).contains("=== Sent ESC+@ command ===\n\n"); }, vxtest::kHangGuardMs));
        QVERIFY(printed(sim).startsWith(QByteArray(10, '\n')));
        for (const QJsonObject& o : simLog(sim))
            QVERIFY2(!o.value("effect").toString().startsWith("refused"), qPrintable(o.value("hex").toString()));
    }

    void rawSendAndCharacterSet()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        auto p = startOn(sim);
        OtherTab& t = p->window().other;
        t.TxtSendData->setText("AB");
        t.ChkSendDataAddLF->setChecked(true);
        t.CboTestPrnRepeat->setCurrentIndex(2);
        t.CmdSendData->click();
        QVERIFY(vxtest::waitFor([&] { return printed(sim) == "AB\nAB\nAB\n"; }, vxtest::kHangGuardMs));

        // Hexadecimal mode: ESC @ typed in lower case reaches the printer as a command.
        t.ChkSendDataHex->setChecked(true);
        t.ChkSendDataAddLF->setChecked(false);
        t.CboTestPrnRepeat->setCurrentIndex(0);
        t.TxtSendData->setText("1b40");
        t.CmdSendData->click();
        QVERIFY(vxtest::waitFor([&] { return simHexOf(sim, "ESC @") == QStringList{"1B40"}; }, vxtest::kHangGuardMs));

        t.CmdPrint20FF->click();
        QByteArray row80("80h: ");
        for (int c = 0x80; c <= 0x8F; ++c) row80.append(char(c));
        QVERIFY(vxtest::waitFor([&] { return printed(sim).contains(row80 + "\r\n"); }, vxtest::kHangGuardMs));
        const QByteArray all = printed(sim);
        QVERIFY(all.contains("\n     0123456789ABCDEF\r\n20h:  !\"#$%&'()*+,-./\r\n"));
        QVERIFY(all.contains("F0h: "));
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QVERIFY(p->window().isEnabled());
    }

    void serialNumberRegisteredAndReadBack()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        sim.setRestartMs(100);
        sim.setPowerOnNotice(true);
        auto p = startOn(sim, true);
        MainWindow& w = p->window();
        OtherTab& t = w.other;
        QVERIFY(!t.TxtSerialNo->isHidden());
        QCOMPARE(sim.state().serialNumber, QByteArray("0000012345"));

        t.TxtSerialNo->setText("A1234 6789");
        p->boxes.script << vbOK;
        t.CmdSerialNoReg->click();
        QCOMPARE(p->boxes.titles(), QStringList{"Serial No. Registration"});
        QCOMPARE(sim.state().serialNumber, QByteArray("A1234 6789"));
        QCOMPARE(simHexOf(sim, "GS ( E"),
                 (QStringList{"1D2845030001494E", "1D28450B00F041313233342036373839",
                              "1D28450400024F5554"}));
        QCOMPARE(simHexOf(sim, "GS I"), QStringList{"1D4901"});  // the model check
        QVERIFY(!sim.state().userSettingMode);
        QVERIFY(w.isEnabled());

        // The registration reads nothing: the mode-change notice of "IN" and the
        // announcement after the restart wait in the link for the File menu.
        QVERIFY(vxtest::waitFor([&] { return !sim.isRestarting(); }, vxtest::kHangGuardMs));
        const int before = commandCount(sim);
        QTest::qWait(100);
        p->boxes.clear();
        w.MnuFileReceiveData->trigger();
        QCOMPARE(p->boxes.boxes.size(), 1);
        QCOMPARE(p->boxes.boxes[0].title, QStringLiteral("Receive data"));
        QCOMPARE(p->boxes.boxes[0].text, QStringLiteral("Receive data length= 6\r\n37h, 20h, 00h, 3Bh, 31h, 00h, "));
        QCOMPARE(commandCount(sim), before);  // receiving sends nothing

        // The printer-information read shows the new number.
        t.TxtSerialNo->setText("XXXXXXXXXX");
        p->boxes.clear();
        w.info.CmdGetPrinterInfo->click();
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QCOMPARE(t.TxtSerialNo->text(), QStringLiteral("A1234 6789"));
        QCOMPARE(w.info.LblModelID[4]->text(), QStringLiteral("A1234 6789"));
    }

    void queryByHandOnSerial()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        auto p = startOn(sim, true);
        queryByHand(p->window(), p->boxes, u'R');
    }

    void queryByHandOnParallel()
    {
        lpttest::Rig r;
        queryByHand(r.program->window(), r.boxes(), u'P');
        QVERIFY(r.sim.state().actions.isEmpty());
        r.program->window().MnuFileSendSelfTest->trigger();
        QVERIFY(vxtest::waitFor([&] { return r.sim.state().actions == QStringList{"self test"}; }, vxtest::kHangGuardMs));
    }

    void doubleByteNumberNeverReachesPrinter()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim, true);
        OtherTab& t = p->window().other;
        t.TxtSerialNo->setText(QStringLiteral("１２３４５６７８９０"));
        p->boxes.script << vbOK << vbOK;
        t.CmdSerialNoReg->click();
        QCOMPARE(p->boxes.boxes.size(), 1);
        QTest::qWait(50);
        QVERIFY(simHexOf(sim, "GS ( E").isEmpty());
        QCOMPARE(sim.state().serialNumber, QByteArray("0000012345"));
    }
};

QTEST_MAIN(TestOtherE2E)
#include "tst_other_e2e.moc"
