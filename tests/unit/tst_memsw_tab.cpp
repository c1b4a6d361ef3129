// The memory-switch tab over a fake serial line: the view, the bit clicks,
// reading (good and bad replies), writing, the help line, the detail window
// and the four shipment-value restores.
#include "TestSupport.h"

#include "platform/core/SerialControl.h"
#include "settings/CvTab.h"
#include "settings/DlgMemSW.h"
#include "settings/MemSwTab.h"
#include "settings/OtherTab.h"
#include "settings/ShipmentRestore.h"
#include "shell/DlgAtReg.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
const QByteArray kModelQuery("\x1d\x49\x01", 3);
// The reads for switches 1 to 4 are sent in one go, 28 bytes, and the four blocks come back as one
// reply of 44 bytes.
const QByteArray kReadQuery = QByteArray::fromHex("1D2845020004011D2845020004021D2845020004031D284502000404");

QString rep(const char* pair, int n) { return QString::fromLatin1(pair).repeated(n); }
QString block(const QString& bits8to1) { return QStringLiteral("3721") + bits8to1 + QStringLiteral("00"); }
// The start-up values as a printer would report them, in hex digits. Bits 1 to 4 of switch 2 are
// ON and fill the last four data bytes, since a block begins with bit 8.
QString initialReply()
{
    const QString off = block(rep("30", 8));
    return off + block(rep("30", 4) + rep("31", 4)) + off + off;
}

// A fake serial line whose far end answers the model query and the four
// memory-switch reads with set replies.
struct Rig : vxtest::FakeLine {
    // Raw bytes, not digits. A test may replace them after building the Rig, because the hook
    // reads the member at the moment the query arrives.
    QByteArray memReply = QByteArray::fromHex(initialReply().toLatin1());
    explicit Rig(bool special = false, bool japanese = false) : FakeLine(special, japanese)
    {
        onByte = [this] {
            // The test looks at the tail of everything written so far, so the reply is queued once
            // the fourth read command is complete and not after each command. The model query
            // before it does not disturb the match.
            if (serial->written.endsWith(kReadQuery)) serial->input += memReply;
        };
    }
    MemSwTab& t() { return program->window().memsw; }
    // The view of switch n as eight characters: "1" ON, "0" OFF, "?" both
    // buttons, "!" none (never allowed).
    QString view(int n)
    {
        QString s;
        for (int p = 1; p <= 8; ++p) {
            // Each switch has sixteen buttons: 0 to 7 are the OFF buttons of bits 1 to 8, and 8 to
            // 15 the ON buttons. isHidden() tells whether the button itself was hidden, so the
            // result also holds while the tab or window is not on screen; isVisible() would be
            // false there.
            const bool off = !t().bitButtons(n)[p - 1]->isHidden();
            const bool on = !t().bitButtons(n)[p + 7]->isHidden();
            s += off && on ? QLatin1Char('?') : on ? QLatin1Char('1') : off ? QLatin1Char('0') : QLatin1Char('!');
        }
        return s;
    }
    QStringList views() { return {view(1), view(2), view(3), view(4)}; }
    void setView(const QStringList& v)
    {
        // Sets the stored texts first and then redraws, so view and texts agree at the start of a
        // test. Later clicks change the view alone, which is how the tests tell the two apart.
        Common.MemSw1 = v[0];
        Common.MemSw2 = v[1];
        Common.MemSw3 = v[2];
        Common.MemSw4 = v[3];
        ShowMemorySwitches();
    }
    QStringList texts() { return {Common.MemSw1, Common.MemSw2, Common.MemSw3, Common.MemSw4}; }
    // The bytes written after the model query (if any).
    QByteArray afterModelQuery() const
    {
        // Works on a copy, so the log of the line stays whole. With the model check switched off
        // there is no query in front and the bytes come back unchanged.
        QByteArray w = serial->written;
        if (w.startsWith(kModelQuery)) w.remove(0, kModelQuery.size());
        return w;
    }
};

void hover(QWidget* w)
{
    // A mouse move without a pressed button, delivered straight to the widget. sendEvent() returns
    // after the event has been handled, so the caller can check the help line at once and the real
    // pointer plays no part.
    QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
}  // namespace

// Each test builds its own Rig, and most drive the tab through its real buttons, then compare four
// things: the view, the texts in Common, the bytes written and the recorded message boxes. A box
// without a scripted answer gets its default one.
class TestMemSwTab : public QObject {
    Q_OBJECT
private slots:
    void startView()
    {
        Rig r;
        MemSwTab& t = r.t();
        // The positions compared below need a finished layout, so the tab is brought to the front
        // and the pending events are run first.
        r.w().SSTabMain->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QCOMPARE(r.views(), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(t.FraMemSW[n - 1]->objectName(), QStringLiteral("FraMemSW%1").arg(n));
            QCOMPARE(t.FraMemSW[n - 1]->title(), QStringLiteral("MemSW%1").arg(n));
            // The row captions come in pairs, ON before OFF: switch 3 uses labels 4 and 5.
            QCOMPARE(t.LblMemSWC[2 * (n - 1)]->text(), QStringLiteral("ON"));
            QCOMPARE(t.LblMemSWC[2 * (n - 1) + 1]->text(), QStringLiteral("OFF"));
            // The ON row above the OFF row, bit 1 at the left.
            QPushButton** b = t.bitButtons(n);
            QVERIFY(b[8]->geometry().top() < b[0]->geometry().top());
            QVERIFY(b[0]->geometry().left() < b[7]->geometry().left());
            QCOMPARE(b[0]->geometry().left(), b[8]->geometry().left());
            QVERIFY(b[3]->text().isEmpty());
        }
        // One array holds the numbers of the four switches and starts again at 1 after eight
        // labels: label 11 reads "4" and belongs to bit 2-4.
        for (int k = 0; k < 32; ++k) QCOMPARE(t.LblMemSWN[k]->text(), QString::number(k % 8 + 1));
        QVERIFY(r.w().findChild<QPushButton*>(QStringLiteral("CmdMemSW3(15)")));
        const QStringList captions{"Initial value", "Standard Defaults", "Get Switches", "Set Switches", "Info."};
        const QStringList tips{"Initial value", "Ship value set", "Receiving MemSW Info.", "Registering MemSW Info.",
                               "MemSW Detail Info."};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(t.CmdMemSW[i]->objectName(), QStringLiteral("CmdMemSW(%1)").arg(i));
            QCOMPARE(t.CmdMemSW[i]->text(), captions[i]);
            QCOMPARE(t.CmdMemSW[i]->toolTip(), tips[i]);
        }
        QVERIFY(t.LblMemSWComment->text().isEmpty());
    }

    void clicksFlipTheViewOnly()
    {
        Rig r;
        r.t().CmdMemSW1[0]->click();  // OFF button of bit 1-1
        // A click on the visible OFF button turns the bit ON, so the button shows the present
        // state and not the one it leads to. The stored text stays until a write or the
        // initial-value button changes it.
        QCOMPARE(r.view(1), QStringLiteral("10000000"));
        QCOMPARE(Common.MemSw1, QStringLiteral("00000000"));
        r.t().CmdMemSW1[8]->click();
        QCOMPARE(r.view(1), QStringLiteral("00000000"));
        CmdMemSW4_Click(15);  // ON button of 4-8 is hidden; clicking it still flips
        QCOMPARE(r.view(4), QStringLiteral("00000000"));
        // The valid indexes are 0 to 15. The first one beyond either end must leave the view as it
        // is.
        CmdMemSW2_Click(16);
        CmdMemSW2_Click(-1);
        QCOMPARE(r.view(2), QStringLiteral("11110000"));
        QVERIFY(r.serial->written.isEmpty());
    }

    void initialValueButton()
    {
        Rig r;
        // The last two texts show the rule for odd input when drawing: a missing character counts
        // as ON, so "1" becomes eight ON bits, and "x" counts as ON as well.
        r.setView({"11111111", "00000000", "1", "x0101010"});
        QCOMPARE(r.views(), (QStringList{"11111111", "00000000", "11111111", "10101010"}));
        r.t().LblMemSWComment->setText(QStringLiteral("old"));
        r.t().CmdMemSW[0]->click();
        // Unlike a bit click, this button changes texts and view together. It also clears the help
        // line, and it sends nothing to the printer.
        QCOMPARE(r.texts(), (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        QCOMPARE(r.views(), r.texts());
        QVERIFY(r.t().LblMemSWComment->text().isEmpty());
        QVERIFY(r.serial->written.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<QString>("box");  // empty: no box

        // An alternating pattern that differs from the initial values in each switch, so a switch
        // that was left alone can be told from one that was redrawn.
        const QStringList before{"10101010", "10101010", "10101010", "10101010"};
        const QByteArray initial = QByteArray::fromHex(initialReply().toLatin1());
        const QStringList shown{"00000000", "11110000", "00000000", "00000000"};
        QTest::newRow("initial values") << false << initial << shown << QString();
        QTest::newRow("initial values, management") << true << initial << shown << QString();
        // 43 bytes are 86 digits, one byte short of the 44 expected. A reply of the wrong length
        // is dropped whole: no switch is redrawn, even though three of the blocks are complete.
        QTest::newRow("86 digits") << false << initial.left(43) << before << "Receiving of the MemSW data failed.";
        QTest::newRow("90 digits") << false << initial + QByteArray("\x12") << before
                                   << "Receiving of the MemSW data failed.";
        QTest::newRow("86 digits, management")
            << true << initial.left(43) << before << "Data: " + initialReply().left(86);
        QTest::newRow("no reply") << false << QByteArray() << before << "Receiving of the MemSW data failed.";
        QByteArray third = initial;
        // The third block starts at byte 22, so byte 23 is the second byte of its header. Reading
        // stops there: switches 1 and 2 already show the reply, while 3 and 4 keep their old view
        // although the fourth block is good.
        third[23] = '\x22';
        QTest::newRow("third block 37 22")
            << false << third << QStringList{"00000000", "11110000", "10101010", "10101010"}
            << "Found Error in MemSW3 Data";
        // In management mode the box quotes the complete faulty block of 22 digits, header and
        // closing byte included.
        QTest::newRow("third block 37 22, management")
            << true << third << QStringList{"00000000", "11110000", "10101010", "10101010"}
            << "MemSW3 Data Error: 3722" + rep("30", 8) + "00";
        QByteArray unknown = initial;
        unknown[2] = '\x32';  // first data byte of switch 1: bit 8
        unknown[11 + 9] = '\x7f';  // last data byte of switch 2: bit 1
        QTest::newRow("32h shows both buttons")
            << false << unknown << QStringList{"0000000?", "?1110000", "00000000", "00000000"} << QString();
        // The length is right, so the reply gets as far as the block check and fails at the first
        // block, before anything is drawn. Only this first faulty block is reported.
        QTest::newRow("garbage of the right length")
            << false << QByteArray(44, '\x55') << before << "Found Error in MemSW1 Data";
        // 1 << 20 bytes is one mebibyte. Receiving must come to an end while input is still
        // waiting, and the result is an ordinary wrong length.
        QTest::newRow("endless junk") << false << QByteArray(1 << 20, '\x55') << before
                                      << "Receiving of the MemSW data failed.";
    }
    void read()
    {
        QFETCH(bool, special);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, view);
        QFETCH(QString, box);
        Rig r(special);
        // The reply and the view have to be set before the click, because the click runs the model
        // check, the query and the evaluation before it returns.
        r.memReply = reply;
        r.setView({"10101010", "10101010", "10101010", "10101010"});
        const QStringList textsBefore = r.texts();

        r.t().CmdMemSW[2]->click();

        QCOMPARE(r.views(), view);
        QCOMPARE(r.texts(), textsBefore);  // a read never changes the texts
        // The model query goes out first; the read commands follow only after its answer has been
        // accepted.
        QCOMPARE(r.serial->written, kModelQuery + kReadQuery);
        // These closing steps hold for good and bad replies alike: the receive buffer is emptied
        // and the window can be used again. A path that returns early must not leave them out.
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().ShpPrBase->isHidden());
        if (box.isEmpty()) {
            QVERIFY(r.boxes().boxes.isEmpty());
            QVERIFY(r.t().LblMemSWComment->text().isEmpty());
        } else {
            // One fault gives one box, and the same text is left in the help line, where it stays
            // after the box is closed.
            QCOMPARE(r.boxes().boxes.size(), 1);
            QCOMPARE(r.boxes().boxes[0].title, QStringLiteral("Memory Switches"));
            QCOMPARE(r.boxes().boxes[0].text, box);
            QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbExclamation));
            QCOMPARE(r.t().LblMemSWComment->text(), box);
        }
    }

    // A late reply stays in the link and is drained by the next read.
    void readDrainsLeftovers()
    {
        Rig r;
        // The length is given because the data ends in a zero byte, which a plain C string would
        // lose.
        r.serial->input = QByteArray("\x37\x20\x00", 3);
        r.modelReply.clear();
        CmdMemSW_Click(2);  // the model check: no reply; default No
        QCOMPARE(r.boxes().titles(), QStringList{"Register"});
        QCOMPARE(r.serial->written, kModelQuery);
        r.boxes().clear();
        // Without the model check the read query is the first thing written, so the three old
        // bytes meet the read itself and not the model query.
        r.w().MnuSetModelCheck->setChecked(false);
        r.serial->written.clear();
        r.serial->input = QByteArray("\x37\x20\x00", 3);
        CmdMemSW_Click(2);
        // Old bytes left in place would make the reply 3 + 44 = 47 bytes long, which the length
        // check refuses with a box. No box means they were removed before the query was sent.
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.serial->written, kReadQuery);
        QCOMPARE(r.view(2), QStringLiteral("11110000"));
    }

    void refusedModelCheckStopsRead()
    {
        Rig r;
        // 40h is a known model but not the accepted 75h, so the user is asked whether to go on. No
        // answer is scripted; the default is No, and the read ends before its own query.
        r.modelReply = QByteArray("\x40");
        r.setView({"10101010", "10101010", "10101010", "10101010"});
        r.t().CmdMemSW[2]->click();
        QCOMPARE(r.serial->written, kModelQuery);
        QCOMPARE(r.boxes().titles(), QStringList{"Register"});
        QCOMPARE(r.view(1), QStringLiteral("10101010"));
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().ShpPrBase->isHidden());
    }

    void write_data()
    {
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<QStringList>("clicks");  // "n:index"
        QTest::addColumn<QString>("body");        // the fn 3 command
        QTest::addColumn<QStringList>("stored");

        const QStringList initial{"00000000", "11110000", "00000000", "00000000"};
        QTest::newRow("initial values")
            << initial << QStringList{}
            << "1D284525000301" + rep("30", 8) + "02" + rep("30", 4) + rep("31", 4) + "03" + rep("30", 8) + "04" +
                   rep("30", 8)
            << initial;
        // The entry "1:0" means switch 1, button 0: the OFF button of bit 1, so the bit goes ON.
        // As bit 1 is sent last, the 31h ends the first group.
        QTest::newRow("bit 1-1 flipped on")
            << initial << QStringList{"1:0"}
            << "1D284525000301" + rep("30", 7) + "31" + "02" + rep("30", 4) + rep("31", 4) + "03" + rep("30", 8) +
                   "04" + rep("30", 8)
            << QStringList{"10000000", "11110000", "00000000", "00000000"};
        // Buttons from 8 upwards turn a bit OFF and those below turn it ON: "2:8" clears bit 2-1,
        // "3:7" sets 3-8, and "4:0" with "4:1" sets 4-1 and 4-2. Bit 3-8 comes first in its group,
        // bits 4-1 and 4-2 last in theirs.
        QTest::newRow("several bits")
            << initial << QStringList{"2:8", "3:7", "4:0", "4:1"}
            << "1D284525000301" + rep("30", 8) + "02" + rep("30", 4) + rep("31", 3) + "30" + "03" + "31" +
                   rep("30", 7) + "04" + rep("30", 6) + rep("31", 2)
            << QStringList{"00000000", "01110000", "00000001", "11000000"};
    }
    void write()
    {
        QFETCH(QStringList, view);
        QFETCH(QStringList, clicks);
        QFETCH(QString, body);
        QFETCH(QStringList, stored);
        Rig r;
        r.setView(view);
        for (const QString& c : clicks) {
            const int n = c.section(':', 0, 0).toInt();
            r.t().bitButtons(n)[c.section(':', 1, 1).toInt()]->click();
        }
        QCOMPARE(r.texts(), view);  // clicks leave the texts alone
        // The question has Cancel as its default button, so the OK must be scripted; otherwise the
        // write would stop here.
        r.boxes().script << vbOK;

        r.t().CmdMemSW[3]->click();

        QCOMPARE(r.boxes().boxes.size(), 1);
        const MsgBoxRequest ask = r.boxes().boxes[0];
        QCOMPARE(ask.title, QStringLiteral("MemSW Data"));
        QCOMPARE(ask.text, QStringLiteral("Registering the MemSW Data to Printer."));
        QCOMPARE(ask.style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        const QByteArray frame = QByteArray::fromHex(("1D2845030001494E" + body + "1D28450400024F5554").toLatin1());
        QCOMPARE(frame.size(), 59);
        // The frame is built from the view, since the texts still held the old values just before
        // the click. It goes out without the driver's line ends, which keeps it at 59 bytes.
        QCOMPARE(r.serial->written, kModelQuery + frame);
        // After a successful send the view is taken over into the stored texts. The refused writes
        // further down leave them alone.
        QCOMPARE(r.texts(), stored);
        QCOMPARE(r.views(), stored);
        QCOMPARE(r.t().LblMemSWComment->text(), QStringLiteral("Sent MemSW Data"));
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
        QVERIFY(!Common.CommError);
    }

    // A read that showed both buttons of a bit writes it as OFF.
    void writeAfterUnknownByte()
    {
        Rig r;
        QByteArray reply = QByteArray::fromHex(initialReply().toLatin1());
        reply[2] = '\x32';
        // The reply is faulty only in one data byte, so the block stays valid and no box appears.
        // The byte belongs to bit 8 of switch 1, the first one sent.
        r.memReply = reply;
        r.t().CmdMemSW[2]->click();
        QCOMPARE(r.view(1), QStringLiteral("0000000?"));
        // Clears the bytes of the read, so that the check at the end sees the write alone, with
        // its own model query in front.
        r.serial->written.clear();
        r.boxes().script << vbOK;
        r.t().CmdMemSW[3]->click();
        QCOMPARE(Common.MemSw1, QStringLiteral("00000000"));
        QCOMPARE(r.view(1), QStringLiteral("0000000?"));  // the view is not redrawn by a write
        QVERIFY(r.afterModelQuery().contains(QByteArray::fromHex(("1D284525000301" + rep("30", 8)).toLatin1())));
    }

    void writeJapaneseQuestion()
    {
        Rig r(false, true);
        r.boxes().script << vbOK;
        // Calls the function directly. The question follows the language, while the title of the
        // box stays in English.
        SetMemSW();
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("メモリＳＷを設定します。"));
        QCOMPARE(r.boxes().boxes[0].title, QStringLiteral("MemSW Data"));
    }

    void writeRefused_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("written");
        // The question comes before the model check, so a cancelled write sends nothing at all. In
        // the other row the query has gone out but no settings command follows.
        QTest::newRow("confirmation cancelled") << int(vbCancel) << QByteArray("\x75") << QByteArray();
        QTest::newRow("model check refused") << int(vbOK) << QByteArray("\x40") << kModelQuery;
    }
    void writeRefused()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, written);
        Rig r;
        r.modelReply = model;
        // Makes the view differ from the texts. If a refused write stored the view anyway, the
        // text would read 10000000 below.
        r.t().CmdMemSW1[0]->click();
        r.boxes().script << MsgBoxResult(answer);  // then the default: No
        r.t().CmdMemSW[3]->click();
        QCOMPARE(r.serial->written, written);
        QCOMPARE(Common.MemSw1, QStringLiteral("00000000"));
        QVERIFY(r.t().LblMemSWComment->text().isEmpty());
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().ShpPrBase->isHidden());
    }

    // Inside the automatic registration: no question, no request code of its
    // own, the progress dialog stays with its caller, the window disabled.
    void writeNotInteractive()
    {
        Rig r(true);
        r.w().MnuSetModelCheck->setChecked(false);
        // Plays the part of the caller: it shows the progress dialog and sets its own request code
        // before the write starts. SetMemSW must find and leave both as they are.
        Common.RequestCode = 1;
        ShowAtReg();
        QVERIFY(AtRegDialog());
        Common.RequestCode = 4;
        Common.Interactive = false;
        SetMemSW();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(Common.RequestCode, quint8(4));
        QVERIFY(AtRegDialog());
        QVERIFY(!r.w().isEnabled());
        // The model check is off, so the count covers the write frame alone: 59 bytes, the same as
        // for a write by button.
        QCOMPARE(r.serial->written.size(), 59);
        // With Interactive off, SetMemSW leaves tidying up to its caller, so the test sets the
        // flag back, ends the dialog and enables the window itself.
        Common.Interactive = true;
        EndAtReg();
        r.w().setEnabled(true);
    }

    void writeOnClosedLink()
    {
        Rig r;
        r.w().MnuSetModelCheck->setChecked(false);
        r.w().MnuViewCloseSignal->trigger();
        // Forgets any box shown while the port was being closed, so the titles below belong to the
        // write only.
        r.boxes().clear();
        r.boxes().script << vbOK;
        SetMemSW();
        // The order matters: the write asks its question first and finds the closed port only when
        // it starts to send.
        QCOMPARE(r.boxes().titles(), (QStringList{"MemSW Data", "Port Open", "Serial Port"}));
        // Nothing went out, so the status line does not claim it did.
        QVERIFY(r.t().LblMemSWComment->text().isEmpty());
        QVERIFY(Common.CommError);  // left for the caller
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(r.w().isEnabled());
        QVERIFY(!AtRegDialog());
    }

    // A line that stops taking bytes mid-frame: the link asks, the user gives
    // up, and the write does not claim to have sent anything.
    void writeSendFails()
    {
        Rig r;
        r.w().MnuSetModelCheck->setChecked(false);
        Common.IfTimeOut = 1;
        r.serial->stuckOutput = true;
        // Only the first question is answered by script. The "Send Error!" box takes its default
        // answer, which ends the attempt.
        r.boxes().script << vbOK;
        SetMemSW();
        QCOMPARE(r.boxes().titles(), (QStringList{"MemSW Data", "Send Error!"}));
        // A queue that does not move takes no byte.
        QCOMPARE(r.serial->written.size(), 0);
        QVERIFY(r.t().LblMemSWComment->text().isEmpty());
        // The error flag stays set for the caller, but window and progress dialog are put back as
        // after a good write.
        QVERIFY(Common.CommError);
        QVERIFY(r.w().isEnabled());
        QVERIFY(!AtRegDialog());
    }

    // The frame's last byte never leaves the queue: the write is not
    // reported as sent.
    void writeTailStuck()
    {
        Rig r;
        r.w().MnuSetModelCheck->setChecked(false);
        // The hook set below replaces the one from the Rig constructor, so this line no longer
        // answers memory-switch reads. A write does not need that reply.
        Common.IfTimeOut = 1;
        // The frame ends with "OUT" (4F 55 54).
        r.onByte = [&r] { r.serial->stuckOutput = r.serial->written.endsWith("OUT"); };
        r.boxes().script << vbOK << vbNo;
        SetMemSW();
        QCOMPARE(r.boxes().titles(), (QStringList{"MemSW Data", "Send Error!"}));
        // The whole frame was accepted by the line, so counting the bytes handed over would
        // suggest success. The write must also wait until the output queue is empty.
        QVERIFY(r.serial->written.endsWith("OUT"));
        QVERIFY(r.t().LblMemSWComment->text() != QStringLiteral("Sent MemSW Data"));
        QVERIFY(Common.CommError);
        r.serial->stuckOutput = false;
    }

    void helpLine_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        QTest::newRow("1-1 en") << false << 0 << "MSW1-1: Power ON Information >>> Send"
                                << "MSW1-1: Power ON Information >>> Not send";
        QTest::newRow("2-4 en") << false << 11 << "MSW2-4: Full columns print >>> QRX compatible"
                                << "MSW2-4: Full columns print >>> EPSON compatible";
        // This bit has the same text for both states, so the line must not change after the click.
        QTest::newRow("4-8 ja") << true << 31 << "ＭＳＷ４－８：　未定義 >>> －－" << "ＭＳＷ４－８：　未定義 >>> －－";
        QTest::newRow("1-2 ja") << true << 1 << "ＭＳＷ１－２：　受信バッファサイズ >>> ４Ｋバイト"
                                << "ＭＳＷ１－２：　受信バッファサイズ >>> ４５バイト";
    }
    void helpLine()
    {
        QFETCH(bool, japanese);
        QFETCH(int, k);
        QFETCH(QString, off);
        QFETCH(QString, on);
        Rig r(false, japanese);
        // Bit 2-4 is ON in the initial values. Clearing the switches makes the first hover show
        // the OFF text for each row.
        r.setView({"00000000", "00000000", "00000000", "00000000"});
        QLabel* label = r.t().LblMemSWN[k];
        hover(label);
        QCOMPARE(r.t().LblMemSWComment->text(), off);
        // Bit number 11 gives switch 11 / 8 + 1 = 2 and button 11 % 8 = 3, the OFF button of bit
        // 4. The click changes only the view, so the new help text shows that the line follows the
        // view and not the stored text.
        r.t().bitButtons(k / 8 + 1)[k % 8]->click();
        hover(label);
        QCOMPARE(r.t().LblMemSWComment->text(), on);
        // Moving onto the frame around the bits clears the line again, so a help text does not
        // outlast its bit.
        hover(r.t().FraMemSW[k / 8]);
        QVERIFY(r.t().LblMemSWComment->text().isEmpty());
    }

    void detailWindow()
    {
        Rig r;
        QPushButton* info = r.t().CmdMemSW[4];
        info->click();
        DlgMemSW* d = MemSWInfoDialog();
        QVERIFY(d);
        QVERIFY(IsMemSWInfoOpen());
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("Memory SW Detail Information"));
        // Both ways to open the window are locked while it is open, the button on the tab and the
        // entry in the Help menu. Each way of closing it must release both.
        QVERIFY(!info->isEnabled());
        QVERIFY(!r.w().MnuHelpMemSW->isEnabled());
        QVERIFY(d->OptMemSW[0]->isChecked());
        QCOMPARE(d->FraMemSW->title(), QStringLiteral("MemSW1"));
        QCOMPARE(d->LblComment[0]->text(), QStringLiteral("Power ON Information "));
        QCOMPARE(d->LblMemSWOFF[0]->text(), QStringLiteral("Send"));
        QCOMPARE(d->LblMemSWON[0]->text(), QStringLiteral("Not send"));
        QCOMPARE(d->LblMemSWNo[8]->text(), QStringLiteral("OFF"));
        QCOMPARE(d->LblMemSWNo[9]->text(), QStringLiteral("ON"));
        // The same eight rows are filled again for the chosen switch, so a row index is a bit
        // index: row 6 now describes bit 3-7. The names are shown with a blank at the end.
        d->OptMemSW[2]->click();
        QCOMPARE(d->FraMemSW->title(), QStringLiteral("MemSW3"));
        QCOMPARE(d->LblComment[6]->text(), QStringLiteral("HRV-120 compatibility mode "));
        QCOMPARE(d->LblMemSWOFF[7]->text(), QStringLiteral("Auto resume"));
        QCOMPARE(d->LblMemSWON[7]->text(), QStringLiteral("Recovery error"));
        // The window is modeless: the tab stays usable meanwhile.
        r.t().CmdMemSW1[0]->click();
        QCOMPARE(r.view(1), QStringLiteral("10000000"));
        // A language switch while open changes nothing in it.
        Common.Language = true;
        // Choosing another switch refills the rows, and they still come out in English. The window
        // keeps the language it was opened with, and the new one shows at the next opening.
        d->OptMemSW[3]->click();
        QCOMPARE(d->LblComment[7]->text(), QStringLiteral("Unused "));
        d->CmdClose->click();
        // The dialog is gone only after the event loop has run, so the test waits for the pointer
        // to become null. d must not be used after this until it is fetched again.
        QVERIFY(vxtest::waitFor([] { return !MemSWInfoDialog(); }, vxtest::kHangGuardMs));
        QVERIFY(info->isEnabled());
        QVERIFY(r.w().MnuHelpMemSW->isEnabled());

        // Opened again from the Help menu, in Japanese now.
        r.w().MnuHelpMemSW->trigger();
        d = MemSWInfoDialog();
        QVERIFY(d);
        QVERIFY(!info->isEnabled());
        QVERIFY(!r.w().MnuHelpMemSW->isEnabled());
        QCOMPARE(d->LblComment[0]->text(), QStringLiteral("電源ＯＮ通知の送信 "));
        QCOMPARE(d->LblMemSWON[1]->text(), QStringLiteral("４５バイト"));
        QCOMPARE(d->LblComment[0]->font().family(), QStringLiteral("ＭＳ 明朝"));
        d->close();
        QVERIFY(vxtest::waitFor([] { return !MemSWInfoDialog(); }, vxtest::kHangGuardMs));
        QVERIFY(info->isEnabled());
        QVERIFY(r.w().MnuHelpMemSW->isEnabled());

        // Unloading from the program's exit gives the commands back as well.
        ShowMemSWInfo();
        UnloadMemSWInfo();
        // Unloading takes effect at once, without the wait that closing needs.
        QVERIFY(!IsMemSWInfoOpen());
        QVERIFY(info->isEnabled());
    }

    void restore_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("code");
        // The code selects the label that the progress dialog is expected to show during the
        // restore. It is separate from the group byte in the frame: here the code is 11 and the
        // group 03.
        QTest::newRow("memory switches")
            << 0 << false << "Restoring MemSW to shipment value." << "1D2845030001494E1D28450200FF031D28450400024F5554"
            << 11;
        QTest::newRow("memory switches ja") << 0 << true << "メモリＳＷを出荷時状態に戻します。よろしいですか？"
                                            << "1D2845030001494E1D28450200FF031D28450400024F5554" << 11;
        QTest::newRow("customized values")
            << 1 << false << "Restoring Customization value to shipment value."
            << "1D2845030001494E1D28450200FF051D28450400024F5554" << 12;
        QTest::newRow("customized values ja") << 1 << true << "カスタマイズバリューを出荷時状態に戻します。よろしいですか？"
                                              << "1D2845030001494E1D28450200FF051D28450400024F5554" << 12;
        QTest::newRow("serial interface")
            << 2 << false << "Retoring Serial I/F condition to shippment value."
            << "1D2845030001494E1D28450200FF0B1D28450400024F5554" << 13;
        QTest::newRow("serial interface ja") << 2 << true << "シリアルＩ／Ｆ状態を出荷時状態に戻します。よろしいですか？"
                                             << "1D2845030001494E1D28450200FF0B1D28450400024F5554" << 13;
        QTest::newRow("all settings")
            << 3 << false << "Restoring all printer customization value to the shipment condition."
            << "1D2845030001494E1D28450200FFFF1D28450400024F5554" << 16;
        QTest::newRow("all settings ja") << 3 << true << "プリンターを出荷時状態に戻します。よろしいですか？"
                                         << "1D2845030001494E1D28450200FFFF1D28450400024F5554" << 16;
    }
    void restore()
    {
        QFETCH(int, which);
        QFETCH(bool, japanese);
        QFETCH(QString, question);
        QFETCH(QString, frame);
        QFETCH(int, code);
        // Both answers are tried in turn, each with a fresh Rig, so nothing sent or recorded for
        // No can reach the run for Yes.
        for (int answer : {int(vbNo), int(vbYes)}) {
            Rig r(false, japanese);
            // The restore commands sit on different tabs but share one procedure. The order here
            // has to match the column "which" in the table.
            QPushButton* buttons[4] = {r.t().CmdMemSW[1], r.w().cv.CmdCV[3], r.w().cv.CmdCV[4],
                                       r.w().other.CmdAllPrinterInit};
            r.setView({"10101010", "01010101", "11111111", "00000000"});
            const QStringList views = r.views();
            r.boxes().script << MsgBoxResult(answer);
            // The progress dialog names the operation while it runs.
            QString label;
            // The click returns only after the restore has finished and the dialog is gone. A
            // timer that fires while events are processed during the restore is what can read the
            // label, and the last text seen is kept.
            auto* probe = new QTimer(&r.w());
            QObject::connect(probe, &QTimer::timeout, [&label] {
                if (AtRegDialog()) label = AtRegDialog()->LblProcess->text();
            });
            probe->start(1);

            buttons[which]->click();
            // The timer writes to a local variable, so it is removed before the checks and before
            // that variable goes out of scope.
            delete probe;

            QCOMPARE(r.boxes().boxes.size(), 1);
            const MsgBoxRequest ask = r.boxes().boxes[0];
            QCOMPARE(ask.title, QStringLiteral("MemSW Init"));
            QCOMPARE(ask.text, question);
            QCOMPARE(ask.style, unsigned(vbYesNo | vbInformation | vbDefaultButton2));
            if (answer == vbNo) {
                QVERIFY(r.serial->written.isEmpty());
                // An empty label shows that the probe never saw a progress dialog: after No, none
                // is opened.
                QVERIFY(label.isEmpty());
                continue;
            }
            // The settings session follows the model query, so the user's Yes comes first, then
            // the check, then the restore.
            QCOMPARE(r.serial->written, kModelQuery + QByteArray::fromHex(frame.toLatin1()));
            QCOMPARE(int(Common.RequestCode), 1);  // the model check came last
            QCOMPARE(label, RequestCodeLabel(code));
            QVERIFY(!AtRegDialog());
            QVERIFY(r.w().isEnabled());
            QVERIFY(r.w().ShpPrBase->isHidden());
            // The program's own copy and view stay as they were.
            QCOMPARE(r.views(), views);
            // The patterns consist of eight characters of 0 and 1 each, so text and view read the
            // same and one list serves for both comparisons.
            QCOMPARE(r.texts(), views);
        }
    }

    void restoreRefusedModelCheck_data()
    {
        QTest::addColumn<int>("which");
        for (int i = 0; i < 4; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void restoreRefusedModelCheck()
    {
        QFETCH(int, which);
        Rig r;
        r.modelReply = QByteArray("\x30");
        // The functions stand in the same order as the rows of the restore test. They are called
        // directly here, so no button is involved.
        void (*run[4])() = {&RestoreMemSWShipValue, &RestoreCVShipValue, &RestoreSerialIFShipValue,
                            &CmdAllPrinterInit_Click};
        // Yes answers the restore question and No the model question. In that order the restore
        // gets as far as the query and then stops.
        r.boxes().script << vbYes << vbNo;
        run[which]();
        QCOMPARE(r.boxes().titles(), (QStringList{"MemSW Init", "Register"}));
        QVERIFY(r.boxes().boxes[1].text.contains(QStringLiteral("ORN4600/4600II")));
        QCOMPARE(r.serial->written, kModelQuery);
        // The flag tells a caller that the user ended the operation. Dialog and window are still
        // put back, although no restore command was sent.
        QVERIFY(Common.CancelFlag);
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }

    void restoreButtonsConnectedOnce()
    {
        Rig r;
        r.w().MnuSetModelCheck->setChecked(false);
        connectShipmentRestoreButtons();  // again: still one handler each
        r.boxes().script << vbYes;
        r.w().cv.CmdCV[4]->click();
        // A second handler on the button would ask twice and, with only one Yes scripted, fall
        // back to No the second time. The single box is therefore the check that matters.
        QCOMPARE(r.boxes().boxes.size(), 1);
        // One session is 8 bytes for entering, 7 for the restore command and 9 for leaving, 24 in
        // total.
        QCOMPARE(r.serial->written.size(), 24);
        QCOMPARE(r.w().cv.CmdCV[3]->toolTip(), QStringLiteral("Initial Customization value set"));
        QCOMPARE(r.w().cv.CmdCV[4]->toolTip(), QStringLiteral("Initial I/F value set"));
        QCOMPARE(r.w().other.CmdAllPrinterInit->toolTip(), QStringLiteral("All Initial set"));
    }
};

QTEST_MAIN(TestMemSwTab)
#include "tst_memsw_tab.moc"
