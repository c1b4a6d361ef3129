// The printer-information read against the simulated HRV-450: on a real
// pseudo-terminal (every row, refused replies in normal and management mode,
// the DIP switch, flooding and silent printers) and on the parallel link
// behind the simulated IEEE 1284 peripheral (no DIP-switch query, the device
// name row).
#include "../unit/tst_lpt_rig.h"
#include "TestSupport.h"

#include "hrv450/simulator.h"
#include "platform/core/Clock.h"
#include "settings/InfoTab.h"
#include "settings/OtherTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// Puts the simulator on a pseudo-terminal and starts the program with that terminal as its COM1;
// special adds the -Q switch for management mode. The simulator is taken by reference, so callers
// declare it before the returned Program, which is then destroyed first while its port still
// exists. A pseudo-terminal that cannot be opened aborts the whole test run.
std::unique_ptr<Program> startOn(hrv450::Simulator& sim, bool special, bool japanese = false)
{
    QString slave, error;
    if (!sim.startPty(&slave, &error)) qFatal("pty: %s", qPrintable(error));
    ProgramOptions o;
    o.commandLine = special ? "-Q" : "";
    o.japanese = japanese;
    o.site << "COM1=" + slave;
    auto p = std::make_unique<Program>(std::move(o));
    // Started quickly; the read's own waits stay long enough for replies
    // to cross the pseudo-terminal.
    Clock::setWaitScale(0.5);
    // Drops boxes raised during start-up, so that the tests can compare the box list with exactly
    // what the read itself raises.
    p->boxes.clear();
    return p;
}

// The GS I queries the printer took, as their n.
QList<int> gsI(const hrv450::Simulator& sim)
{
    // Log entries of other families are skipped and the printer's order is kept. Comparing the
    // result with a list therefore also catches a repeated, missing or reordered query.
    QList<int> out;
    for (const QString& line : sim.logLines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.value("family").toString() == QLatin1String("GS I")) out << o.value("fn").toInt();
    }
    return out;
}

// The texts of the information rows in index order, ten of them by the lists compared below; a row
// without an answer gives an empty string.
QStringList ids(InfoTab& t)
{
    QStringList l;
    for (QLabel* v : t.LblModelID) l << v->text();
    return l;
}

// Draws the DIP switch as eight characters, lowest bit first. Each switch has two shapes, k for
// off and k + 8 for on: one showing gives 0 or 1, neither gives '-', both give '?', which no
// expected string contains. Value 0x28 has bits 3 and 5 set and so reads 00010100.
QString marks(InfoTab& t)
{
    QString s;
    for (int k = 0; k < 8; ++k) {
        // isHidden() tells only whether the shape itself was hidden. isVisible() would also be
        // false whenever a parent, such as a tab page that is not in front, is not showing.
        const bool off = !t.ShpDIPSwitch[k]->isHidden();
        const bool on = !t.ShpDIPSwitch[k + 8]->isHidden();
        s += off && on ? QLatin1Char('?') : on ? QLatin1Char('1') : off ? QLatin1Char('0') : QLatin1Char('-');
    }
    return s;
}

QStringList tips(InfoTab& t)
{
    QStringList l;
    for (int k = 0; k < 8; ++k) l << t.LblDIPSwitchT[k]->toolTip();
    return l;
}

// The order is part of the check. 69 (fonts, row 5) is asked before 68 (serial number, row 4), and
// 112 asks for the DIP switch.
const QList<int> kStandard{1, 2, 3, 65, 69, 68, 112};
// Management mode appends three queries, whose answers fill rows 6, 7 and 8.
const QList<int> kAll{1, 2, 3, 65, 69, 68, 112, 66, 67, 250};
}  // namespace

// Qt Test runs a slot once for each row of its _data partner. Every case has its own simulator,
// made directly or by the parallel rig, so no printer state carries over. The read runs inside
// click(), which is why results are checked right after it without further waiting.
class TestInfoE2E : public QObject {
    Q_OBJECT
private slots:
    void wholeRead_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management") << true;
    }
    void wholeRead()
    {
        QFETCH(bool, special);
        // On the simulator's pseudo-terminal: COM1 by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        auto p = startOn(sim, special);
        MainWindow& w = p->window();
        InfoTab& t = w.info;
        QVERIFY(!t.FraDIPSwitch->isHidden());
        t.CmdGetPrinterInfo->click();

        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QCOMPARE(gsI(sim), special ? kAll : kStandard);
        // Row 9 stays empty on this link in both modes; only the parallel link supplies a device
        // name for it.
        QStringList expected{"75h", "03h", "10h", "1.00", "0000012345", "KANJI JAPANESE", "", "", "", ""};
        if (special) {
            expected[6] = "HRV";
            expected[7] = "HRV-450";
            expected[8] = "4A3Ch";
        }
        QCOMPARE(ids(t), expected);
        QCOMPARE(w.other.TxtSerialNo->text(), QStringLiteral("0000012345"));
        QCOMPARE(marks(t), QStringLiteral("00000000"));
        // Switches 4 and 5 together choose the parity and 6 and 7 the baud rate, so the two
        // switches of a pair carry the same tooltip.
        QCOMPARE(tips(t), (QStringList{"Selection: Depends on memory switch setting", "Flow control: DTR/DSR",
                                       "Bit length: 8 bits", "Parity bit: None", "Parity bit: None",
                                       "Baud rate: 2,400 bps", "Baud rate: 2,400 bps", "#25 pin signal: Ignore"}));
        for (int i = 6; i <= 8; ++i) QCOMPARE(t.LblModelID[i]->isHidden(), !special);
        // A full bar shows that the read ran to its end; a read that is cut short leaves it lower,
        // as portVanishes() checks.
        QCOMPARE(w.progress(), w.progressFull());
        QVERIFY(w.isEnabled());
        if (special) {
            // The received-data list shows each reply under its request code.
            QListWidget* list = w.other.LstRecData;
            QStringList lines;
            for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
            QVERIFY2(lines.contains(QStringLiteral("R001:  75")), qPrintable(lines.join('|')));
            // The raw reply is the header 5F, the switch byte 00 and the closing 00. In the next
            // line the same frame surrounds 4A3C, which row 8 shows as 4A3Ch.
            QVERIFY(lines.contains(QStringLiteral("R112:  5F0000")));
            QVERIFY(lines.contains(QStringLiteral("R250:  5F4A3C00")));
        }
    }

    void printerStates_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("rows");  // LblModelID(0..5)
        QTest::addColumn<QStringList>("titles");

        const QStringList model{"Model ERROR"};
        // An unexpected model raises the box in both modes, but only normal mode hides the value
        // behind ERR; management mode shows it as 35h. The rows after it are still filled.
        QTest::newRow("other model") << false << "model 35"
                                     << QStringList{"ERR", "03h", "10h", "1.00", "0000012345", "KANJI JAPANESE"}
                                     << model;
        QTest::newRow("other model, management")
            << true << "model 35" << QStringList{"35h", "03h", "10h", "1.00", "0000012345", "KANJI JAPANESE"} << model;
        // An empty font reply is a valid answer, shown as (None) without a box, whereas an empty
        // firmware text counts as an error in its row.
        QTest::newRow("no font") << false << "no font"
                                 << QStringList{"75h", "03h", "10h", "1.00", "0000012345", "(None)"} << QStringList{};
        QTest::newRow("no firmware text") << false << "no firmware"
                                          << QStringList{"75h", "03h", "10h", "ERR", "0000012345", "KANJI JAPANESE"}
                                          << QStringList{};
        // With no text the reply is just the header 5F and the closing 00, and management mode
        // shows these bytes raw instead of ERR.
        QTest::newRow("no firmware text, management")
            << true << "no firmware" << QStringList{"75h", "03h", "10h", "5F00", "0000012345", "KANJI JAPANESE"}
            << QStringList{};
        QTest::newRow("short serial number") << false << "serial 1234567"
                                             << QStringList{"75h", "03h", "10h", "1.00", "1234567", "KANJI JAPANESE"}
                                             << QStringList{};
    }
    void printerStates()
    {
        QFETCH(bool, special);
        QFETCH(QString, what);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, titles);
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        // The simulator is altered before the program starts, so the read meets the odd reply from
        // the outset. A name that matches none of these lines would leave the printer at its
        // defaults.
        if (what == "model 35") sim.setModelId(QByteArray("\x35"));
        if (what == "no font") sim.state().fontInfo.clear();
        if (what == "no firmware") sim.state().firmwareVersion.clear();
        if (what == "serial 1234567") sim.state().serialNumber = "1234567";
        auto p = startOn(sim, special);
        InfoTab& t = p->window().info;
        t.CmdGetPrinterInfo->click();
        QCOMPARE(p->boxes.titles(), titles);
        QCOMPARE(ids(t).mid(0, 6), rows);
        // A refused or empty reply does not shorten the read: the full query list still goes out.
        QCOMPARE(gsI(sim), special ? kAll : kStandard);
        // The information row shows the seven digits as received, while the other tab pads them
        // with leading zeros to ten.
        if (what == "serial 1234567") QCOMPARE(p->window().other.TxtSerialNo->text(), QStringLiteral("0001234567"));
    }

    void dipSwitch_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QStringList>("tips");
        // Bits 3 and 4 are both set, which gives even parity; with both clear, as in the E7 row,
        // there is none.
        QTest::newRow("18") << 0x18 << false << "00011000"
                            << QStringList{"Selection: Depends on memory switch setting", "Flow control: DTR/DSR",
                                           "Bit length: 8 bits", "Parity bit: EVEN", "Parity bit: EVEN",
                                           "Baud rate: 2,400 bps", "Baud rate: 2,400 bps", "#25 pin signal: Ignore"};
        QTest::newRow("E7") << 0xE7 << false << "11100111"
                            << QStringList{"Selection: Depends on DIP switch setting", "Flow control: XON/XOFF",
                                           "Bit length: 7 bits", "Parity bit: None", "Parity bit: None",
                                           "Baud rate: 19,200 bps", "Baud rate: 19,200 bps", "#25 pin signal: Reset"};
        // The only value here that proves the bit order, since 00011000 and 11100111 read the same
        // from either end. Bit 3 without bit 4 gives odd parity, and bit 5 without bit 6 gives
        // 4,800 bps.
        QTest::newRow("28 Japanese")
            << 0x28 << true << "00010100"
            << QStringList{QString::fromUtf8("シリアル通信条件の選択： メモリＳＷ設定に依存"),
                           QString::fromUtf8("フロー制御： DTR/DSR"), QString::fromUtf8("ビット長： ８ビット"),
                           QString::fromUtf8("パリティビット： 奇数"), QString::fromUtf8("パリティビット： 奇数"),
                           QString::fromUtf8("通信速度： 4,800 bps"), QString::fromUtf8("通信速度： 4,800 bps"),
                           QString::fromUtf8("２５番ピン信号： 無視")};
    }
    void dipSwitch()
    {
        QFETCH(int, value);
        QFETCH(bool, japanese);
        QFETCH(QString, marks);
        QFETCH(QStringList, tips);
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        sim.state().dipSwitch = quint8(value);
        auto p = startOn(sim, false, japanese);
        InfoTab& t = p->window().info;
        // The tooltips start from the prefixes of the active language.
        QCOMPARE(Common.Language, japanese);
        ResetInfoDisplay(1);
        t.CmdGetPrinterInfo->click();
        QVERIFY(p->boxes.boxes.isEmpty());
        // The leading :: is needed because QFETCH declared locals named marks and tips, which hide
        // the helper functions.
        QCOMPARE(::marks(t), marks);
        QCOMPARE(::tips(t), tips);
    }

    // A printer that answers every query with endless junk: each row is
    // refused (shown raw in management mode), the read ends in bounded time
    // and the window comes back.
    void endlessJunk_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management") << true;
    }
    void endlessJunk()
    {
        QFETCH(bool, special);
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        auto p = startOn(sim, special);
        InfoTab& t = p->window().info;
        // Flooding begins only after start-up, so the junk meets the read alone.
        sim.setFlood(-1);
        QElapsedTimer clock;
        clock.start();
        t.CmdGetPrinterInfo->click();
        sim.setFlood(0);
        QVERIFY2(clock.elapsed() < vxtest::kHangGuardMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(p->boxes.titles().contains(QStringLiteral("Model ERROR")));
        QVERIFY(p->boxes.titles().contains(QStringLiteral("Receive ERROR!")));
        // A refused DIP-switch reply leaves neither shape showing, rather than passing for eight
        // switches that are off.
        QCOMPARE(marks(t), QStringLiteral("--------"));
        if (special) {
            // The junk is shown as hex, and only its beginning is compared because the amount
            // taken in before the read gives up is not fixed.
            QVERIFY(t.LblModelID[3]->text().startsWith(QStringLiteral("5555")));
        } else {
            QCOMPARE(ids(t).mid(0, 6), QStringList(6, QStringLiteral("ERR")));
        }
        QVERIFY(p->window().isEnabled());
    }

    void silentPrinter()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        sim.setSilent(true);
        auto p = startOn(sim, false);
        InfoTab& t = p->window().info;
        t.CmdGetPrinterInfo->click();
        // Seven queries go unanswered, yet only two boxes appear: the model's own and a single one
        // for receiving.
        QCOMPARE(p->boxes.titles(), (QStringList{"Model ERROR", "Receive ERROR!"}));
        QCOMPARE(ids(t).mid(0, 6), QStringList(6, QStringLiteral("ERR")));
        // Without a reply the serial number field keeps the program's stored number and does not
        // take over ERR.
        QCOMPARE(p->window().other.TxtSerialNo->text(), Common.SerialNumber);
        QCOMPARE(gsI(sim), kStandard);
    }

    // The printer's port disappears between two reads: the second one reports
    // the link and stops; nothing hangs.
    void portVanishes()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        hrv450::Simulator sim;
        auto p = startOn(sim, false);
        InfoTab& t = p->window().info;
        t.CmdGetPrinterInfo->click();
        // Proves that the link worked first, so that the later failure comes from the closed port.
        QCOMPARE(t.LblModelID[0]->text(), QStringLiteral("75h"));
        sim.closePty();
        Common.IfTimeOut = 1;
        QElapsedTimer clock;
        clock.start();
        t.CmdGetPrinterInfo->click();
        QVERIFY(clock.elapsed() < vxtest::kHangGuardMs);
        QVERIFY(!p->boxes.boxes.isEmpty());
        // The first read left 10h in this row. Finding it again would mean that stale data passes
        // for the result of the failed read.
        QVERIFY(t.LblModelID[2]->text().isEmpty() || t.LblModelID[2]->text() == QStringLiteral("ERR"));
        QVERIFY(p->window().progress() < p->window().progressFull());
        QVERIFY(p->window().isEnabled());
    }

    void parallelLink_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management") << true;
    }
    void parallelLink()
    {
        QFETCH(bool, special);
        lpttest::RigOptions o;
        o.special = special;
        lpttest::Rig r(o);
        r.peripheral.setDeviceId("MFG:HRV;CMD:ESC/POS;MDL:HRV-450;");
        MainWindow& w = r.program->window();
        InfoTab& t = w.info;
        QVERIFY(t.FraDIPSwitch->isHidden());
        t.CmdGetPrinterInfo->click();
        // On failure the message lists the texts of the boxes, not just their titles.
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxTexts().join('|')));
        // No DIP-switch query on this link.
        QCOMPARE(gsI(r.sim), special ? (QList<int>{1, 2, 3, 65, 69, 68, 66, 67, 250}) : (QList<int>{1, 2, 3, 65, 69, 68}));
        // Row 9 takes the IEEE 1284 device ID set above, unchanged, and only in management mode.
        QStringList expected{"75h", "03h", "10h", "1.00", "0000012345", "KANJI JAPANESE", "", "", "", ""};
        if (special) {
            expected[6] = "HRV";
            expected[7] = "HRV-450";
            expected[8] = "4A3Ch";
            expected[9] = "MFG:HRV;CMD:ESC/POS;MDL:HRV-450;";
        }
        QCOMPARE(ids(t), expected);
        QCOMPARE(marks(t), QStringLiteral("--------"));
        // The bar must still fill completely although this link sends one query fewer.
        QCOMPARE(w.progress(), w.progressFull());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestInfoE2E)
#include "tst_info_e2e.moc"
