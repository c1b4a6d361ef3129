// The information tab over a fake serial line whose far end answers each
// GS I n with a set reply: the order of the queries, their request codes and
// progress widths, every row for good and refused replies in normal and
// management mode, the DIP-switch view, a link failing in the middle of the
// read, a closed link and the reset of the view.
#include "TestSupport.h"

#include "link/LinkControl.h"
#include "platform/core/SerialControl.h"
#include "settings/InfoTab.h"
#include "settings/OtherTab.h"
#include "settings/core/InfoReplies.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// Works in raw bytes, as they travel on the line. The NUL is built with a count because a "\0"
// literal would convert as a C string and add nothing, leaving the block without its end.
QByteArray block(const QByteArray& data) { return QByteArray(1, '\x5F') + data + QByteArray(1, '\0'); }

using Replies = QMap<int, QByteArray>;
// A full set of accepted answers; tests replace single entries to spoil one row at a time. Queries
// 1 to 3 answer with a bare byte, the others with a block. The DIP byte is built with a count,
// since block("\x00") would hold no data and come out as the refused 5F00.
Replies goodReplies()
{
    return {{1, QByteArray(1, '\x75')},
            {2, QByteArray(1, '\x03')},
            {3, QByteArray(1, '\x10')},
            {65, block("1.00")},
            {66, block("HRV")},
            {67, block("HRV-450")},
            {68, block("0000012345")},
            {69, block("KANJI JAPANESE")},
            {112, block(QByteArray(1, '\x00'))},
            {250, block("\x4A\x3C")}};
}

// A fake serial line whose far end answers GS I n from a table. It notes for
// each query the progress width and whether the window was busy when the
// query's last byte went out.
struct Rig : vxtest::FakeLine {
    Replies replies = goodReplies();
    QList<int> queries;
    QList<int> progressAtQuery;
    // Stays true only if the window was disabled at each query so far. It is also true when
    // nothing was sent, so it proves something only together with a check of the queries list.
    bool busyAtEveryQuery = true;
    // Runs before the reply is queued, which lets a test change the line at a chosen query.
    std::function<void(int)> onQuery;

    explicit Rig(bool special = false, bool japanese = false) : FakeLine(special, japanese, false)
    {
        onByte = [this] {
            const QByteArray& w = serial->written;
            // Looks at the last three bytes written, so a query is noticed once its number has
            // followed 1D 49. The size test must come first, as the indexes count back from the
            // end.
            if (w.size() < 3 || w[w.size() - 3] != '\x1D' || w[w.size() - 2] != '\x49') return;
            // The cast keeps 250 positive. Where char is signed, the byte FA would become -6 and
            // find no entry in the table.
            const int n = static_cast<quint8>(w.back());
            queries << n;
            progressAtQuery << Main().progress();
            busyAtEveryQuery = busyAtEveryQuery && !Main().isEnabled();
            if (onQuery) onQuery(n);
            // For a number missing from the table, value() returns an empty array without adding
            // an entry, so that query simply goes unanswered.
            serial->input += replies.value(n);
        };
        // Drops whatever was logged during set-up, so that logLines() starts with what the test
        // itself causes.
        w().other.LstRecData->clear();
    }
    InfoTab& t() { return program->window().info; }
    QString id(int i) { return t().LblModelID[i]->text(); }
    QStringList ids()
    {
        QStringList l;
        for (int i = 0; i < 10; ++i) l << id(i);
        return l;
    }
    // "0"/"1" per switch from the marks shown, "-" none, "?" both.
    QString marks()
    {
        // Marks 0 to 7 are the OFF marks and 8 to 15 the ON marks of the same switches. isHidden()
        // is used because isVisible() would also be false whenever the tab holding the marks is
        // not the one on display.
        QString s;
        for (int k = 0; k < 8; ++k) {
            const bool off = !t().ShpDIPSwitch[k]->isHidden();
            const bool on = !t().ShpDIPSwitch[k + 8]->isHidden();
            s += off && on ? QLatin1Char('?') : on ? QLatin1Char('1') : off ? QLatin1Char('0') : QLatin1Char('-');
        }
        return s;
    }
    QStringList tips()
    {
        QStringList l;
        for (int k = 0; k < 8; ++k) l << t().LblDIPSwitchT[k]->toolTip();
        return l;
    }
    QStringList logLines()
    {
        QStringList l;
        for (int i = 0; i < w().other.LstRecData->count(); ++i) l << w().other.LstRecData->item(i)->text();
        return l;
    }
    // click() runs the button's handler before it returns, so tests can check the results on the
    // next line. On a disabled button it does nothing.
    void read() { t().CmdGetPrinterInfo->click(); }
};

// The order is part of the expectation: 69 is asked before 68. Management mode adds 66, 67 and 250
// after these and leaves the first seven as they are.
const QList<int> kStandard{1, 2, 3, 65, 69, 68, 112};
const QList<int> kAll{1, 2, 3, 65, 69, 68, 112, 66, 67, 250};

// The tooltips expected while no DIP setting is known: prefixes with nothing after them.
QStringList prefixTips(bool japanese)
{
    const auto p = DipSwitchPrefixes(japanese);
    return QStringList(p.begin(), p.end());
}
}  // namespace

// Each test builds its own Rig, so line, log and message boxes start fresh. Common is a global
// that outlives a Rig, so a test that changes it must keep later tests in mind.
class TestInfoTab : public QObject {
    Q_OBJECT
private slots:
    void layout()
    {
        Rig r;
        InfoTab& t = r.t();
        // Captions and values are numbered differently: caption 4 is the font, but value 4 is the
        // serial number. The last caption has no tooltip because no query fills that row.
        const QStringList captions{"Model ID", "Type ID", "Firmware Version ID", "Firmware Version", "CG Font",
                                   "Serial No.", "Manufacturer", "Model Name", "Check Sum", "Device Name"};
        const QStringList tips{"GS+I+1", "GS+I+2", "GS+I+3", "GS+I+65", "GS+I+69",
                               "GS+I+68", "GS+I+66", "GS+I+67", "GS+I+250", ""};
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(t.LblModelComment[i]->objectName(), QStringLiteral("LblModelComment(%1)").arg(i));
            QCOMPARE(t.LblModelID[i]->objectName(), QStringLiteral("LblModelID(%1)").arg(i));
            QCOMPARE(t.LblModelComment[i]->text(), captions[i]);
            QCOMPARE(t.LblModelComment[i]->toolTip(), tips[i]);
            QVERIFY(t.LblModelID[i]->text().isEmpty());
        }
        // Each value beside the caption that names it: "CG Font" with the
        // font (value 5), "Serial No." with the serial number (value 4).
        auto sameRow = [](QWidget* a, QWidget* b) { return qAbs(a->geometry().center().y() - b->geometry().center().y()) < 4; };
        // The tab is brought to the front and events are processed so that the layout has placed
        // the widgets. Without this, the positions compared below could still be the initial ones.
        r.w().SSTabMain->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QVERIFY(sameRow(t.LblModelComment[4], t.LblModelID[5]));
        QVERIFY(sameRow(t.LblModelComment[5], t.LblModelID[4]));
        QVERIFY(sameRow(t.LblModelComment[3], t.LblModelID[3]));

        QCOMPARE(t.FraDIPSwitch->title(), QStringLiteral("DIP Switch (DS1)"));
        QCOMPARE(t.FraDIPSwitch->toolTip(), QStringLiteral("GS+I+112"));
        for (int k = 0; k < 8; ++k) QCOMPARE(t.LblDIPSwitchT[k]->text(), QString::number(k + 1));
        QCOMPARE(t.LblDIPSwitchT[8]->text(), QStringLiteral("OFF"));
        QCOMPARE(t.LblDIPSwitchT[9]->text(), QStringLiteral("ON"));
        QVERIFY(r.w().findChild<QFrame*>(QStringLiteral("ShpDIPSwitch(15)")));
        QCOMPARE(r.marks(), QStringLiteral("--------"));
        QCOMPARE(r.tips(), prefixTips(false));
        QCOMPARE(t.CmdGetPrinterInfo->text(), QStringLiteral("Get Information"));
        // The ON mark stands above the OFF mark of the same switch.
        t.ShpDIPSwitch[2]->show();
        // Index 10 is 2 + 8, the ON mark of switch 3. Both marks are shown first because a Qt
        // layout gives hidden widgets no place, and their positions would then mean nothing.
        t.ShpDIPSwitch[10]->show();
        QCoreApplication::processEvents();
        // Qt's y axis grows downward, so the smaller top is the higher mark.
        QVERIFY(t.ShpDIPSwitch[10]->geometry().top() < t.ShpDIPSwitch[2]->geometry().top());
        QCOMPARE(t.ShpDIPSwitch[10]->geometry().center().x(), t.ShpDIPSwitch[2]->geometry().center().x());
    }

    void captions()
    {
        Rig r;
        SetInfoTabCaptions(true);
        QCOMPARE(r.t().LblModelComment[0]->text(), QString::fromUtf8("機種ＩＤ"));
        QCOMPARE(r.t().CmdGetPrinterInfo->text(), QString::fromUtf8("情報受信"));
        for (int i = 0; i < 10; ++i) QVERIFY(!r.t().LblModelComment[i]->text().isEmpty());
        // Switching back proves that the captions are set afresh in both directions and that no
        // Japanese text lingers.
        SetInfoTabCaptions(false);
        QCOMPARE(r.t().LblModelComment[9]->text(), QStringLiteral("Device Name"));
        QCOMPARE(r.t().CmdGetPrinterInfo->text(), QStringLiteral("Get Information"));
    }

    void goodRead_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management") << true;
    }
    void goodRead()
    {
        QFETCH(bool, special);
        Rig r(special);
        r.read();
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxes().titles().join(',')));
        QCOMPARE(r.queries, special ? kAll : kStandard);
        QVERIFY(r.busyAtEveryQuery);
        // Listed by label and not by query order: label 4 holds the serial number (68) and label 5
        // the font (69), although 69 is asked first. The last label stays empty in both modes.
        QStringList expected{"75h", "03h", "10h", "1.00", "0000012345", "KANJI JAPANESE", "", "", "", ""};
        if (special) {
            expected[6] = "HRV";
            expected[7] = "HRV-450";
            expected[8] = "4A3Ch";
        }
        QCOMPARE(r.ids(), expected);
        QCOMPARE(r.w().other.TxtSerialNo->text(), QStringLiteral("0000012345"));
        // All switches OFF must look different from no reading at all: zeros here, dashes before a
        // read or after a refused reply.
        QCOMPARE(r.marks(), QStringLiteral("00000000"));

        // Progress rises at every query and the bar ends full, hidden, with
        // the window given back.
        const QList<int> widths{15, 25, 35, 45, 55, 65, 75, 85, 95, 105};
        // The width starts at 15 and grows by 10 for each query, so the seventh goes out at 75 and
        // the tenth at 105. mid() cuts the list to the number of queries the mode sends.
        QCOMPARE(r.progressAtQuery, widths.mid(0, r.queries.size()));
        QCOMPARE(r.w().progress(), r.w().progressFull());
        QVERIFY(r.w().ShpProgress->isHidden());
        QVERIFY(r.w().isEnabled());

        // Each reply is logged under its query's request code.
        QStringList codes;
        // A log line starts with one letter and a three-digit code, as in R000:, so mid(1, 3)
        // picks out the code. Lines with the indented >> mark are skipped.
        for (const QString& line : r.logLines())
            if (!line.startsWith(QLatin1String("     >>"))) codes << line.mid(1, 3);
        QStringList expectedCodes{"001", "002", "003", "065", "069", "068", "112"};
        if (special) expectedCodes << "066" << "067" << "250";
        QCOMPARE(codes, expectedCodes);
        // The last request code stays set after the read: 112 in normal mode, 250 in management
        // mode.
        QCOMPARE(Common.RequestCode, quint8(special ? 250 : 112));
    }

    // Whatever the line held before the read is drained under code 0 and
    // does not spoil the model id.
    void staleBytesAreDrained()
    {
        Rig r;
        // The length is given because the last byte is a NUL. Left undrained, these bytes would
        // come before the model reply, the row would get 37200075 instead of 75, and the model
        // would be refused.
        r.serial->input = QByteArray("\x37\x20\x00", 3);
        r.read();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.id(0), QStringLiteral("75h"));
        QCOMPARE(r.logLines().value(0), QStringLiteral("R000:  372000"));
    }

    // n is the query number and label the index of the value it fills, which do not run in
    // parallel: 69 fills label 5 and 66 fills label 6. Of these refusals, only the model's brings
    // up a message box.
    void refused_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("titles");

        const QStringList none;
        const QStringList model{"Model ERROR"};
        QTest::newRow("model 35") << false << 1 << QByteArray("\x35") << 0 << "ERR" << model;
        // Management mode changes what the row shows, not the warning: the raw 35h appears and the
        // model error box still comes up.
        QTest::newRow("model 35, management") << true << 1 << QByteArray("\x35") << 0 << "35h" << model;
        QTest::newRow("model 75 00") << false << 1 << QByteArray("\x75\x00", 2) << 0 << "ERR" << model;
        QTest::newRow("model missing") << false << 1 << QByteArray() << 0 << "ERR" << model;
        QTest::newRow("type id two bytes") << false << 2 << QByteArray("\x03\x01") << 1 << "ERR" << none;
        QTest::newRow("type id two bytes, management") << true << 2 << QByteArray("\x03\x01") << 1 << "0301h" << none;
        QTest::newRow("firmware id missing") << false << 3 << QByteArray() << 2 << "ERR" << none;
        QTest::newRow("firmware version 5F00") << false << 65 << QByteArray("\x5F\x00", 2) << 3 << "ERR" << none;
        QTest::newRow("firmware version 5F00, management")
            << true << 65 << QByteArray("\x5F\x00", 2) << 3 << "5F00" << none;
        // The literal is split because a hex escape takes in as many hex digits as follow. Written
        // in one piece, the 1 would become part of the escape and the header byte would be lost.
        QTest::newRow("firmware version without NUL, management")
            << true << 65 << QByteArray("\x5F" "1.0") << 3 << "5F312E30" << none;
        QTest::newRow("font 5F00") << false << 69 << QByteArray("\x5F\x00", 2) << 5 << "(None)" << none;
        QTest::newRow("font garbage") << false << 69 << QByteArray("ABC") << 5 << "ERR" << none;
        QTest::newRow("font garbage, management") << true << 69 << QByteArray("ABC") << 5 << "414243" << none;
        QTest::newRow("maker refused, management") << true << 66 << QByteArray("HRV") << 6 << "485256" << none;
        QTest::newRow("model name missing, management") << true << 67 << QByteArray() << 7 << "" << none;
        // This block has its header and NUL, but query 250 needs two data bytes, so the row shows
        // all three bytes raw.
        QTest::newRow("check sum one byte, management") << true << 250 << block("\x4A") << 8 << "5F4A00" << none;
    }
    void refused()
    {
        QFETCH(bool, special);
        QFETCH(int, n);
        QFETCH(QByteArray, reply);
        QFETCH(int, label);
        QFETCH(QString, shown);
        QFETCH(QStringList, titles);
        Rig r(special);
        r.replies[n] = reply;
        r.read();
        QCOMPARE(r.boxes().titles(), titles);
        QCOMPARE(r.id(label), shown);
        // A refused row never stops the read.
        QCOMPARE(r.queries, special ? kAll : kStandard);
        QCOMPARE(r.w().progress(), r.w().progressFull());
        if (n == 1 && !titles.isEmpty()) {
            // boxes[0] exists here: QCOMPARE leaves the test on a mismatch, so the titles were
            // already found equal to a list that is not empty.
            QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("Printer is not HRV-450."));
            QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbExclamation));
        }
    }

    // The label shows the number as received, while the field on the other tab gets ten
    // characters: SN-00026Z0001 is shown whole but stored as 00026Z0001. An empty field column
    // stands for the fallback, Common.SerialNumber.
    void serialNumberField_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short number padded") << block("1234567") << "0001234567" << "1234567";
        QTest::newRow("long number keeps its end") << block("SN-00026Z0001") << "00026Z0001" << "SN-00026Z0001";
        QTest::newRow("refused: the program's own number") << QByteArray("\x5F\x00", 2) << "" << "ERR";
    }
    void serialNumberField()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        Rig r;
        r.replies[68] = reply;
        // The field is given other text first, so a read that left it untouched would be caught,
        // also when the reply is refused.
        r.w().other.TxtSerialNo->setText(QStringLiteral("typed"));
        r.read();
        QCOMPARE(r.id(4), shown);
        QCOMPARE(r.w().other.TxtSerialNo->text(), field.isEmpty() ? Common.SerialNumber : field);
    }

    // Marks run from switch 1 on the left, which is bit 0, so they read in reverse of the binary
    // number: 0x60 is 01100000 in binary and 00000110 here.
    void dipSwitch_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("marks");
        QTest::newRow("00") << 0x00 << "00000000";
        QTest::newRow("18") << 0x18 << "00011000";
        QTest::newRow("60") << 0x60 << "00000110";
        QTest::newRow("81") << 0x81 << "10000001";
        QTest::newRow("FF") << 0xFF << "11111111";
    }
    void dipSwitch()
    {
        QFETCH(int, value);
        QFETCH(QString, marks);
        Rig r;
        // Built with a count so that the value 0x00 still gives one data byte and the block 5F 00
        // 00.
        r.replies[112] = block(QByteArray(1, char(value)));
        r.read();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.marks(), marks);
        // The expected tips come from the decoder itself, so this checks that the tab passes its
        // texts on in the right order, not the wording.
        const DipSwitchView v = DecodeDipSwitch(quint8(value), false);
        QCOMPARE(r.tips(), QStringList(v.tooltips.begin(), v.tooltips.end()));
    }

    void dipSwitchRefused_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << false << false << QByteArray() << "Receiving of the DIP switch information Failed.";
        QTest::newRow("two bytes, Japanese")
            << false << true << block("\x01\x02") << QString::fromUtf8("ＤＩＰスイッチデータの受信に失敗しました。");
        QTest::newRow("two bytes, management") << true << false << block("\x01\x02") << "DIP SW data Error: 5F010200";
        // The reply's digits are appended to the message, so with no reply the text ends right
        // after the colon and space.
        QTest::newRow("missing, management") << true << false << QByteArray() << "DIP SW data Error: ";
    }
    void dipSwitchRefused()
    {
        QFETCH(bool, special);
        QFETCH(bool, japanese);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        Rig r(special, japanese);
        r.replies[112] = reply;
        r.read();
        QCOMPARE(r.boxes().titles(), QStringList{"Receive ERROR!"});
        QCOMPARE(r.boxes().boxes[0].text, text);
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbExclamation));
        // A refused reply shows neither ON nor OFF for any switch, so a failed read cannot be
        // taken for a setting of all OFF.
        QCOMPARE(r.marks(), QStringLiteral("--------"));
        QCOMPARE(r.tips(), prefixTips(japanese));
        QCOMPARE(r.queries, special ? kAll : kStandard);
    }

    // A printer that answers nothing: every row refused, both warnings, and
    // the read still ends normally.
    void silentPrinter()
    {
        Rig r;
        r.replies.clear();
        r.read();
        QCOMPARE(r.boxes().titles(), (QStringList{"Model ERROR", "Receive ERROR!"}));
        // The font row reads ERR and not (None), because (None) needs the reply 5F00 and silence
        // is not that. The last four rows are empty as normal mode does not query them.
        QCOMPARE(r.ids(), (QStringList{"ERR", "ERR", "ERR", "ERR", "ERR", "ERR", "", "", "", ""}));
        QCOMPARE(r.w().other.TxtSerialNo->text(), Common.SerialNumber);
        QCOMPARE(r.w().progress(), r.w().progressFull());
    }

    // A flood far larger than one receive takes: every row is refused in
    // bounded time; management mode shows the junk raw.
    void floodedReplies()
    {
        Rig r(true);
        // The flood is 204800 bytes, queued by the first query alone. If one receive takes 64 KiB,
        // three of them use up 196608 and the remaining 8192 land in the fourth row, which is why
        // the firmware version starts with 5555 below although its own reply was good.
        r.replies[1] = QByteArray(200 * 1024, '\x55');
        QElapsedTimer clock;
        clock.start();
        r.read();
        QVERIFY(clock.elapsed() < vxtest::kHangGuardMs);
        QCOMPARE(r.queries, kAll);
        QVERIFY(r.id(0).startsWith(QStringLiteral("5555")));
        QVERIFY(r.id(0).endsWith(QLatin1Char('h')));
        QVERIFY(r.id(3).startsWith(QStringLiteral("5555")));
        QVERIFY(r.boxes().titles().contains(QStringLiteral("Model ERROR")));
        QVERIFY(r.w().isEnabled());
    }

    // The link fails while the firmware-version-id query is sent: that row
    // is still shown, then the read ends without filling the bar.
    void linkFailsMidRead()
    {
        Rig r;
        Common.IfTimeOut = 1;
        r.onQuery = [&r](int n) {
            // The output sticks once the last byte of query 3 is out, so 3 is noted but 65 is not.
            // The Rig still queues the good reply 10 after this, yet the row has to read ERR
            // because the send failed.
            if (n == 3) r.serial->stuckOutput = true;
        };
        r.read();
        QCOMPARE(r.boxes().titles(), QStringList{"Send Error!"});
        QCOMPARE(r.queries, (QList<int>{1, 2, 3}));
        QCOMPARE(r.id(0), QStringLiteral("75h"));
        QCOMPARE(r.id(1), QStringLiteral("03h"));
        QCOMPARE(r.id(2), QStringLiteral("ERR"));
        // Rows after the failure stay empty. ERR would claim that a reply was refused, when no
        // query was sent.
        QVERIFY(r.id(3).isEmpty());
        QVERIFY(r.id(5).isEmpty());
        QVERIFY(r.w().progress() < r.w().progressFull());
        QVERIFY(r.w().ShpProgress->isHidden());
        QVERIFY(r.w().isEnabled());
        // Output is freed before r goes out of scope, so that its destruction does not run on a
        // stuck line.
        r.serial->stuckOutput = false;
    }

    // On a closed link the read stops before the model query.
    void closedLink()
    {
        Rig r;
        MnuViewCloseSignal_Click();
        QVERIFY(!LinkIsOpen());
        // Closing the link may bring up boxes of its own; clearing them leaves just those that the
        // read causes.
        r.boxes().clear();
        r.read();
        // The drain and the model query each report the closed link.
        QCOMPARE(r.boxes().titles(), (QStringList{"Port Open", "Port Open", "Serial Port"}));
        QVERIFY(r.serial->written.isEmpty());
        // The labels must be empty, not ERR, as the read ends before any row is filled.
        QCOMPARE(r.ids(), QStringList(10, QString()));
        QVERIFY(r.w().progress() < r.w().progressFull());
        QVERIFY(r.w().isEnabled());
    }

    void resetInfoDisplay()
    {
        Rig r(true);
        r.replies[112] = block("\xFF");
        r.read();
        QCOMPARE(r.marks(), QStringLiteral("11111111"));
        // No query fills this label, so it is given text by hand to prove that the reset clears it
        // along with the others.
        r.t().LblModelID[9]->setText(QStringLiteral("MFG:X;"));

        // The argument is a set of bits, and bit 0 selects this view. 2 leaves that bit clear,
        // while 1 and the 255 used further down have it set.
        ResetInfoDisplay(2);  // other bits leave the view alone
        QCOMPARE(r.id(0), QStringLiteral("75h"));
        QCOMPARE(r.marks(), QStringLiteral("11111111"));

        Common.Language = true;
        // The reset takes the language from Common at the time of the call, so the tooltips come
        // back as Japanese prefixes.
        ResetInfoDisplay(1);
        QCOMPARE(r.ids(), QStringList(10, QString()));
        QCOMPARE(r.marks(), QStringLiteral("--------"));
        QCOMPARE(r.tips(), prefixTips(true));
        Common.Language = false;
        ResetInfoDisplay(255);
        QCOMPARE(r.tips(), prefixTips(false));
    }

    // A second read starts from an empty view: marks of the first one do not
    // survive into the pair decoding of the second.
    void secondReadStartsClean()
    {
        Rig r;
        r.replies[112] = block("\xFF");
        r.read();
        // From FF to 08, only switch 4 stays on. If the ON mark of switch 5 survived from the
        // first read, the pair would decode as EVEN instead of ODD.
        r.replies[112] = block("\x08");
        r.read();
        QCOMPARE(r.marks(), QStringLiteral("00010000"));
        QCOMPARE(r.tips()[4], QStringLiteral("Parity bit: ODD"));
    }
};

// With Qt Widgets in use, QTEST_MAIN creates a QApplication before the tests run, and the Rig
// needs one to build the window's widgets.
QTEST_MAIN(TestInfoTab)
#include "tst_info_tab.moc"
