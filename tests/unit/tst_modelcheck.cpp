// The model check over a fake serial line: the prompt for each reply in both
// languages, the answer, and what the check leaves behind; then a refused
// check on each real link against the simulated printer.
#include "SimSupport.h"
#include "TestSupport.h"
#include "tst_lpt_rig.h"

#include "graphics/DlgNVBI.h"
#include "graphics/FontTab.h"
#include "hrv450/simulator.h"
#include "platform/core/SerialControl.h"
#include "settings/CvOperations.h"
#include "settings/CvTab.h"
#include "settings/MemSwTab.h"
#include "settings/OtherTab.h"
#include "settings/PcTab.h"
#include "settings/SerialNoReg.h"
#include "settings/ShipmentRestore.h"
#include "settings/ModelCheck.h"
#include "settings/core/MemSwFrames.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// A fake serial line whose far end answers GS I 1 with a set reply.
struct Rig : vxtest::FakeLine {
    explicit Rig(bool japanese = false, bool special = false) : FakeLine(special, japanese) {}
};

// The program on one real link to a simulated printer: serial over a
// pseudo-terminal, parallel through the simulated IEEE 1284 peripheral, LAN
// over TCP on 127.0.0.1.
struct LinkRig {
    std::unique_ptr<hrv450::Simulator> ownSim;
    std::unique_ptr<lpttest::Rig> lpt;
    std::unique_ptr<Program> ownProgram;
    hrv450::Simulator* sim = nullptr;
    Program* program = nullptr;

    explicit LinkRig(int link)
    {
        if (link == IfParallel) {
            lpt = std::make_unique<lpttest::Rig>();
            sim = &lpt->sim;
            program = lpt->program.get();
            return;
        }
        ownSim = std::make_unique<hrv450::Simulator>();
        sim = ownSim.get();
        sim->setRestartMs(100);
        ProgramOptions o;
        o.commandLine = QStringLiteral("-Q");
        if (link == IfSerial) {
            ownProgram = vxtest::startOnPty(*sim, std::move(o));
        } else {
            QString error;
            if (!sim->listenTcp(0, &error)) qFatal("simulator: %s", qPrintable(error));
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 receivePort = probe.serverPort();
            probe.close();
            o.activate = false;
            o.site << QStringLiteral("LanListenAddress=127.0.0.1");
            ownProgram = std::make_unique<Program>(std::move(o));
            Common.Interface = IfLAN;
            Common.LanPrinterIp = {127, 0, 0, 1};
            Common.LanSendPortNumber = sim->tcpSendPort();
            Common.LanReceivePortNumber = receivePort;
            ownProgram->window().show();
            vxtest::waitFor([] { return !Common.StartUpMode; });
            ownProgram->boxes.clear();
        }
        program = ownProgram.get();
    }
    MainWindow& w() { return program->window(); }
};

// Every operation the model check guards: its confirmation answers before
// the check, and how it is started.
struct Guarded {
    const char* name;
    QList<MsgBoxResult> confirm;
    std::function<void(MainWindow&)> run;
};
const QList<Guarded>& guardedOperations()
{
    static const QList<Guarded> table{
        {"memory switches, read", {}, [](MainWindow&) { GetMemSW(); }},
        {"customized values, receive", {}, [](MainWindow&) { ReceiveCustomizedValues(); }},
        {"customized values, register", {vbOK},
         [](MainWindow& w) {
             w.cv.ChkCVRegist->setChecked(true);
             RegistCustomizedValues();
         }},
        {"printing configuration, register and initial set", {vbOK}, [](MainWindow&) { CmdPCRegistSet_Click(); }},
        {"printing configuration, back to the initial set", {vbOK}, [](MainWindow&) { CmdPCRegistInit_Click(); }},
        {"serial number", {vbOK},
         [](MainWindow& w) {
             w.other.TxtSerialNo->setText(QStringLiteral("AB12345678"));
             CmdSerialNoReg_Click();
         }},
        {"restore memory switches", {vbYes}, [](MainWindow&) { RestoreMemSWShipValue(); }},
        {"restore customized values", {vbYes}, [](MainWindow&) { RestoreCVShipValue(); }},
        {"restore serial interface", {vbYes}, [](MainWindow&) { RestoreSerialIFShipValue(); }},
        {"restore all", {vbYes}, [](MainWindow&) { CmdAllPrinterInit_Click(); }},
        {"user font", {vbOK}, [](MainWindow&) { CmdEditFontRegist_Click(); }},
        {"NV bit images", {vbOK},
         [](MainWindow&) {
             QDir().mkpath(NVBIFolder());
             QFile f(NVBIFolder() + "/one.nvb");
             if (!f.open(QIODevice::WriteOnly)) QFAIL("cannot write the NV bit image file");
             f.write("VELNORIX    x\r\n0101\r\nFF\r\n");
             f.close();
             DlgNVBI d;
             d.LstNVBIFile->setCurrentRow(d.LstNVBIFile->count() - 1);
             d.CmdAddNVBI->click();
             QCOMPARE(d.LstSelNVBI->count(), 1);
             d.MnuFileRegist->trigger();
         }},
    };
    return table;
}

// One row per guarded operation, by its index in the table.
void guardedRows()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < guardedOperations().size(); ++i) QTest::newRow(guardedOperations()[i].name) << i;
}

QStringList families(const hrv450::Simulator& sim)
{
    QStringList out;
    for (const QJsonObject& o : vxtest::simLog(sim)) out << o.value("family").toString();
    return out;
}
}  // namespace

class TestModelCheck : public QObject {
    Q_OBJECT
private slots:
    void prompts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("firstLine");  // empty: no question at all
        const QString en = QStringLiteral("Detection Mode name:  ");
        const QString ja = QStringLiteral("検出モデル名：");
        QTest::newRow("75 en") << QByteArray("\x75") << false << QString();
        QTest::newRow("75 ja") << QByteArray("\x75") << true << QString();
        QTest::newRow("2E en") << QByteArray("\x2e") << false << en + "RS-M20";
        QTest::newRow("2E ja") << QByteArray("\x2e") << true << ja + "ＲＳ－Ｍ２０";
        QTest::newRow("40 en") << QByteArray("\x40") << false << en + "kLP7150 or RS-K40";
        QTest::newRow("40 ja") << QByteArray("\x40") << true << ja + "ｋＬＰ７１５０　又は　ＲＳ－Ｋ４０";
        QTest::newRow("35 en") << QByteArray("\x35") << false << en + "LX-Q900";
        QTest::newRow("no reply en") << QByteArray() << false << en + "Other Model";
        QTest::newRow("no reply ja") << QByteArray() << true << ja + "その他のモデル";
        QTest::newRow("75 00 en") << QByteArray("\x75\x00", 2) << false << en + "Other Model (7500)";
        QTest::newRow("75 00 ja") << QByteArray("\x75\x00", 2) << true << ja + "その他のモデル (7500)";
        QTest::newRow("unknown id") << QByteArray("\x99") << false << en + "Other Model (99)";
    }
    void prompts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, japanese);
        QFETCH(QString, firstLine);
        Rig r(japanese);
        r.modelReply = reply;
        Common.RequestCode = 42;
        Common.CommError = true;  // cleared by the check itself
        r.w().setHourglass(true);

        CheckModel();

        QCOMPARE(r.serial->written, QByteArray("\x1d\x49\x01", 3));
        QCOMPARE(Common.RequestCode, quint8(1));
        QCOMPARE(Common.ReceiveBuffer, QString::fromLatin1(reply.toHex().toUpper()));
        QVERIFY(r.w().cursor().shape() != Qt::WaitCursor);
        if (firstLine.isEmpty()) {
            QVERIFY(r.program->boxes.boxes.isEmpty());
            QVERIFY(!Common.CancelFlag);
            return;
        }
        QCOMPARE(r.program->boxes.boxes.size(), 1);
        const MsgBoxRequest box = r.program->boxes.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Register"));
        QCOMPARE(box.buttons(), unsigned(vbYesNo));
        QCOMPARE(box.icon(), unsigned(vbExclamation));
        QCOMPARE(box.defaultAnswer(), vbNo);
        const QString question = japanese ? QStringLiteral("モデルＨＲＶ－４５０を認識できませんでした。設定を継続しますか？")
                                          : QStringLiteral("Can not recognize the model HRV-450. Continue the setting?");
        QCOMPARE(box.text, firstLine + QStringLiteral("\r\n") + question);
        QVERIFY(Common.CancelFlag);  // the default answer is No
    }

    void answer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("yes goes on") << int(vbYes) << false;
        QTest::newRow("no stops") << int(vbNo) << true;
    }
    void answer()
    {
        QFETCH(int, answer);
        QFETCH(bool, cancel);
        Rig r;
        r.modelReply = QByteArray("\x20");
        r.program->boxes.script << MsgBoxResult(answer);
        Common.CancelFlag = !cancel;
        CheckModel();
        QCOMPARE(Common.CancelFlag, cancel);
    }

    // Bytes the link still held are logged and dropped, not taken as the id.
    void drainsTheLinkFirst()
    {
        Rig r(false, true);
        r.serial->input = QByteArray("\x37\x20\x00", 3);
        CheckModel();
        QVERIFY(r.program->boxes.boxes.isEmpty());
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        const QListWidget* list = r.w().other.LstRecData;
        QCOMPARE(list->count(), 2);
        QCOMPARE(vxtest::lineOf(list, 0), QStringLiteral("R000:  372000"));
        QCOMPARE(vxtest::lineOf(list, 1), QStringLiteral("R000:  75"));
    }

    // A query that the closed link or the closed serial port kept back: the
    // link's own boxes say so, and the check ends there, as after a query
    // lost with its device. No model question (whose Yes would go on into
    // the closed port), nothing sent, the check's result "stop".
    void closedLinkOrPortEndsTheCheck_data()
    {
        QTest::addColumn<bool>("closeLink");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QStringList>("titles");
        const QStringList link{"Port Open", "Port Open", "Serial Port"};
        QTest::newRow("link closed") << true << false << link;
        QTest::newRow("link closed, ja") << true << true << link;
        QTest::newRow("port closed, link open") << false << false << QStringList{"Serial Port"};
        QTest::newRow("port closed, link open, ja") << false << true << QStringList{"Serial Port"};
    }
    void closedLinkOrPortEndsTheCheck()
    {
        QFETCH(bool, closeLink);
        QFETCH(bool, japanese);
        QFETCH(QStringList, titles);
        Rig r(japanese);
        if (closeLink) r.w().MnuViewCloseSignal->trigger();
        else r.serial->isOpen = false;  // as No at "Send Error!" leaves it
        r.program->boxes.clear();
        r.program->boxes.script << vbYes << vbYes << vbYes << vbYes;  // were the question asked, Yes would go on
        r.w().setHourglass(true);
        CheckModel();
        QCOMPARE(r.program->boxes.titles(), titles);
        QVERIFY(r.program->boxes.boxes.last().text.startsWith(
            japanese ? QString::fromUtf8("シリアルポートが開いていません。\r\n")
                     : QStringLiteral("Serial port is not opening.\r\n")));
        QVERIFY(Common.CancelFlag);
        QCOMPARE(Common.RequestCode, quint8(1));
        QVERIFY(r.w().cursor().shape() != Qt::WaitCursor);
        QVERIFY(r.serial->written.isEmpty());
    }

    // Every guarded operation ends at a query its closed port kept back:
    // nothing of it goes to the port, whatever the answers.
    void closedPortEndsEveryOperation_data()
    {
        guardedRows();
    }
    void closedPortEndsEveryOperation()
    {
        QFETCH(int, row);
        const Guarded& g = guardedOperations()[row];
        Rig r;
        r.serial->isOpen = false;
        r.program->boxes.script << g.confirm << vbYes << vbYes;
        g.run(r.w());
        const QStringList titles = r.program->boxes.titles();
        QCOMPARE(titles.size(), g.confirm.size() + 1);
        QCOMPARE(titles.last(), QStringLiteral("Serial Port"));
        QVERIFY(Common.CancelFlag);
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(!r.serial->isOpen);
        QVERIFY(r.w().isEnabled());
    }

    // The memory-switch write against a printer that answers another model:
    // No writes nothing and reports nothing as sent, on every link; Yes writes.
    void refusedCheckOnEveryLink_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("serial, no") << int(IfSerial) << false;
        QTest::newRow("serial, yes") << int(IfSerial) << true;
        QTest::newRow("parallel, no") << int(IfParallel) << false;
        QTest::newRow("parallel, yes") << int(IfParallel) << true;
        QTest::newRow("lan, no") << int(IfLAN) << false;
        QTest::newRow("lan, yes") << int(IfLAN) << true;
    }
    void refusedCheckOnEveryLink()
    {
        QFETCH(int, link);
        QFETCH(bool, goOn);
        if (link == IfLAN) VX_NEED(vxtest::lackOfLoopback());
        // The pseudo-terminal is COM1 only through a site file that is read.
        if (link == IfSerial) VX_NEED(vxtest::lackOfTrustedFolders());
        LinkRig r(link);
        r.sim->setModelId(QByteArray("\x40"));
        MemSwTab& t = r.w().memsw;
        t.CmdMemSW1[0]->click();  // 1-1 ON in the view
        r.program->boxes.script << vbOK << (goOn ? vbYes : vbNo);
        t.CmdMemSW[3]->click();
        if (r.lpt) r.lpt->peripheral.flush();

        QCOMPARE(r.program->boxes.titles(), (QStringList{"MemSW Data", "Register"}));
        QVERIFY(r.program->boxes.boxes.last().text.startsWith(
            QStringLiteral("Detection Mode name:  kLP7150 or RS-K40\r\n")));
        QCOMPARE(Common.CancelFlag, !goOn);
        const QStringList written = vxtest::simHexOf(*r.sim, QStringLiteral("GS ( E"));
        const QString state = r.sim->state().memSwitchText(1);
        if (goOn) {
            QVERIFY(!written.isEmpty());
            QCOMPARE(state, QStringLiteral("10000000"));
            QCOMPARE(t.LblMemSWComment->text(), QString::fromLatin1(kMemSwSentText));
        } else {
            QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));
            QCOMPARE(state, QStringLiteral("00000000"));
            QVERIFY(t.LblMemSWComment->text().isEmpty());
        }
        QCOMPARE(vxtest::simHexOf(*r.sim, QStringLiteral("GS I")), QStringList{"1D4901"});
        QVERIFY(r.w().isEnabled());
    }

    // The parallel link's send clears the flag for its own retry dialog: a No
    // to the model question must still stop every guarded operation there,
    // with nothing but the model query sent.
    void refusedCheckStopsEveryOperation_data()
    {
        guardedRows();
    }
    void refusedCheckStopsEveryOperation()
    {
        QFETCH(int, row);
        const Guarded& g = guardedOperations()[row];
        LinkRig r(IfParallel);
        r.sim->setModelId(QByteArray("\x40"));
        r.program->boxes.script << g.confirm << vbNo;
        g.run(r.w());
        r.lpt->peripheral.flush();

        const QStringList titles = r.program->boxes.titles();
        QCOMPARE(titles.size(), g.confirm.size() + 1);
        QCOMPARE(titles.last(), QStringLiteral("Register"));
        QVERIFY(Common.CancelFlag);
        QCOMPARE(families(*r.sim), QStringList{"GS I"});
        QVERIFY(r.w().isEnabled());
    }

    // The model query's frame fails with its device gone (a printer with its
    // own USB serial port switched off in the send): "Send Error!" said the
    // operation fails, so the check asks nothing and the operation ends,
    // whether Yes opened the port again or No left it closed, and nothing
    // more goes to the port.
    void lostModelQueryEndsTheOperation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("answer");
        for (int i = 0; i < guardedOperations().size(); ++i) {
            const QByteArray name = guardedOperations()[i].name;
            QTest::newRow(name + ", Yes") << i << false << int(vbYes);
            QTest::newRow(name + ", Yes, ja") << i << true << int(vbYes);
        }
        QTest::newRow("memory switches, read, No") << 0 << false << int(vbNo);
    }
    void lostModelQueryEndsTheOperation()
    {
        QFETCH(int, row);
        QFETCH(bool, japanese);
        QFETCH(int, answer);
        const Guarded& g = guardedOperations()[row];
        Rig r(japanese);
        QByteArray took;
        r.onByte = [&] {
            if (!took.isEmpty() || !r.serial->written.endsWith(QByteArray("\x1d\x49"))) return;
            took = r.serial->written;
            r.serial->isOpen = false;
            r.serial->error = QStringLiteral("/dev/ttyS0: Input/output error");
        };
        // Were the model question asked, Yes would go on.
        r.program->boxes.script << g.confirm << MsgBoxResult(answer) << vbYes;
        g.run(r.w());

        QVERIFY(!took.isEmpty());
        const QStringList titles = r.program->boxes.titles();
        QCOMPARE(titles.size(), g.confirm.size() + 1);
        QCOMPARE(titles.last(), QStringLiteral("Send Error!"));
        QVERIFY(Common.CancelFlag);
        QVERIFY(Common.CommError);
        QCOMPARE(bool(r.serial->isOpen), answer == vbYes);
        QVERIFY(r.serial->written.startsWith(took));
        QVERIFY2(r.serial->written.size() <= took.size() + 1, r.serial->written.toHex().constData());
        QVERIFY(r.w().isEnabled());
    }

    // Other failures of the model query leave the port open: the question
    // is asked, as for no reply at all.
    void otherFailuresStillAsk_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("busy printer, No") << "busy" << false;
        QTest::newRow("busy printer, No, ja") << "busy" << true;
        QTest::newRow("time-out, No") << "stuck" << false;
    }
    void otherFailuresStillAsk()
    {
        QFETCH(QString, failure);
        QFETCH(bool, japanese);
        Rig r(japanese);
        Common.IfTimeOut = 1;
        if (failure == QLatin1String("busy")) r.serial->dsr = false;
        else r.serial->stuckOutput = true;
        r.program->boxes.script << vbNo << vbYes;
        CheckModel();
        QCOMPARE(r.program->boxes.titles(), (QStringList{"Send Error!", "Register"}));
        QVERIFY(r.program->boxes.boxes[0].text.endsWith(
            japanese ? QStringLiteral("データ送信を継続しますか?") : QStringLiteral("Continue the communication?")));
        QVERIFY(r.program->boxes.boxes[1].text.startsWith(
            japanese ? QStringLiteral("検出モデル名：その他のモデル\r\n")
                     : QStringLiteral("Detection Mode name:  Other Model\r\n")));
        QVERIFY(!Common.CancelFlag);
    }

    void menuItem()
    {
        {
            Rig r;
            QAction* item = r.w().MnuSetModelCheck;
            QVERIFY(item->isChecked());
            QVERIFY(!item->isVisible());  // normal mode: always on
            QVERIFY(ModelCheckOn());
        }
        Rig r(false, true);
        QAction* item = r.w().MnuSetModelCheck;
        QVERIFY(item->isVisible());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!ModelCheckOn());
        // Unticked: the callers' convention sends nothing and goes on.
        Common.CancelFlag = true;
        QVERIFY(PassModelCheck());
        QVERIFY(r.serial->written.isEmpty());
        MnuSetModelCheck_Click();
        QVERIFY(item->isChecked());
        item->trigger();
        item->trigger();
        QVERIFY(item->isChecked());
        r.modelReply = QByteArray("\x40");
        QVERIFY(!PassModelCheck());
        QCOMPARE(r.serial->written, QByteArray("\x1d\x49\x01", 3));
    }
};

QTEST_MAIN(TestModelCheck)
#include "tst_modelcheck.moc"
