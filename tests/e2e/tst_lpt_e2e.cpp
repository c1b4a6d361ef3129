// The real windows on the parallel link: the simulated HRV-450 behind the
// simulated IEEE 1284 peripheral, every byte through the compatibility-mode
// handshake and every reply through the nibble-mode reverse channel.
#include "../unit/tst_lpt_rig.h"
#include "SimSupport.h"

#include "settings/InfoTab.h"
#include "settings/MemSwTab.h"
#include "settings/OtherTab.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using lpttest::Rig;
using lpttest::RigOptions;
using vxtest::memSwView;
using vxtest::memSwViews;
using vxtest::simMemSwTexts;

namespace {
// Turns the simulator's log into the hex strings of one command family, in log order. A line that
// does not parse as a JSON object gives an empty object, whose family is an empty string, so it
// drops out without an error.
QStringList commands(const hrv450::Simulator& sim, const QString& family)
{
    QStringList out;
    for (const QString& line : sim.logLines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.value("family").toString() == family) out << o.value("hex").toString();
    }
    return out;
}

}  // namespace

// Every test builds its own Rig, so no printer state passes from one to the next. In CmdMemSW,
// index 0 puts the view back to defaults, 2 reads from the printer and 3 writes to it.
class TestLptE2E : public QObject {
    Q_OBJECT
private slots:
    void memorySwitchesReadAndWrite_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<int>("lptDelay");
        QTest::newRow("normal mode") << false << 0;
        QTest::newRow("management mode, delay 40") << true << 40;
    }
    void memorySwitchesReadAndWrite()
    {
        QFETCH(bool, special);
        QFETCH(int, lptDelay);
        RigOptions o;
        o.special = special;
        Rig r(o);
        // The row value is narrowed to quint8, so delays in the table must stay within 0 to 255.
        Common.LptDelay = quint8(lptDelay);
        MemSwTab& t = r.program->window().memsw;

        t.CmdMemSW[2]->click();
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxTexts().join('|')));
        // Each text shows switch 1 at the left and switch 8 at the right: turning 1-1 ON below
        // gives "10000000", and 3-8 ON gives "00000001".
        QCOMPARE(memSwViews(t), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        // A read is four separate requests, one per memory switch, with the switch number 1 to 4
        // as the last byte.
        QCOMPARE(commands(r.sim, "GS ( E"),
                 (QStringList{"1D284502000401", "1D284502000402", "1D284502000403", "1D284502000404"}));
        if (special) {
            // Every reply is logged with the parallel letter (the model check may come first).
            QListWidget* l = r.program->window().other.LstRecData;
            QVERIFY(l->count() >= 1);
            for (int i = 0; i < l->count(); ++i) QVERIFY(l->item(i)->text().startsWith(QLatin1Char('P')));
            QVERIFY(l->item(l->count() - 1)->text().startsWith("P253:  3721"));
        }

        t.CmdMemSW1[0]->click();  // 1-1 ON
        t.CmdMemSW3[7]->click();  // 3-8 ON
        r.boxes().script << vbOK;
        t.CmdMemSW[3]->click();
        QCOMPARE(r.boxes().titles(), QStringList{"MemSW Data"});
        r.peripheral.flush();
        const QStringList expected{"10000000", "11110000", "00000001", "00000000"};
        QCOMPARE(simMemSwTexts(r.sim), expected);
        QCOMPARE(r.peripheral.overruns(), 0);

        // The write makes the printer restart, so the read back has to wait until that is over.
        QVERIFY(vxtest::waitFor([&] { return !r.sim.isRestarting(); }, vxtest::kHangGuardMs));
        // Without this reset the view would still hold the written values, and the comparison
        // after the read would pass even if nothing came back.
        t.CmdMemSW[0]->click();  // the view back to defaults
        r.boxes().clear();
        t.CmdMemSW[2]->click();
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxTexts().join('|')));
        QCOMPARE(memSwViews(t), expected);
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
    }

    void printerInformationShowsTheDeviceName()
    {
        Rig r;  // management mode: the device-name row is shown
        r.peripheral.setDeviceId("MFG:HRV;CMD:ESC/POS;MDL:HRV-450;");
        InfoTab& info = r.program->window().info;
        // The label must be visible before the click, otherwise the text check would say nothing
        // about what the user sees.
        QVERIFY(info.LblModelID[9]->isVisible());
        info.CmdGetPrinterInfo->click();
        QCOMPARE(info.LblModelID[9]->text(), QStringLiteral("MFG:HRV;CMD:ESC/POS;MDL:HRV-450;"));
        QVERIFY(commands(r.sim, "GS I").contains(QStringLiteral("1D4901")));
        // Value 4 is the IEEE 1284 request for the device ID in nibble mode, so this ties the
        // label's text to a real negotiation on the link.
        QVERIFY(r.peripheral.negotiations().contains(quint8(4)));
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
    }

    void printerOffDuringAWrite()
    {
        RigOptions o;
        o.ifTimeOut = 1;
        Rig r(o);
        MemSwTab& t = r.program->window().memsw;
        r.peripheral.setHangAfterBytes(10);
        // OK confirms the write, and No then answers the retry dialog.
        r.boxes().script << vbOK << vbNo;
        t.CmdMemSW[3]->click();
        // The confirmation, then the retry dialog for the byte after the one
        // that never finished; No stops the frame.
        QVERIFY(r.boxes().titles().contains(QStringLiteral("Signal ERROR!")));
        // Other boxes, such as the confirmation, are skipped here. The title check above keeps
        // this loop from passing without having compared anything.
        for (const auto& b : r.boxes().boxes)
            if (b.title == "Signal ERROR!") QVERIFY(b.text.startsWith(QStringLiteral("Busy (Send) Signal Error!!")));
        QCOMPARE(r.peripheral.received().size(), 10);
        QVERIFY(Common.CancelFlag);
        QVERIFY(r.program->window().isEnabled());
    }
};

QTEST_MAIN(TestLptE2E)
#include "tst_lpt_e2e.moc"
