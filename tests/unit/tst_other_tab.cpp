// The Other tab and the print-assist submenu over a fake serial line: the
// controls and their captions, the canned commands, the raw send with its
// enabling rule, the character-set print, the receive-data box, clearing the
// list and the serial-number registration with its question, progress
// dialog, model check and refusals.
#include "TestSupport.h"

#include "platform/core/SerialControl.h"
#include "settings/OtherCommands.h"
#include "settings/OtherTab.h"
#include "settings/SerialNoReg.h"
#include "shell/DlgAtReg.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// The question that goes out ahead of a registration while the model check is switched on. Tests
// look for it to tell how far the registration got.
const QByteArray kModelQuery("\x1d\x49\x01", 3);
// Raw bytes here and not hex text, because they are compared with what was written to the line.
const QByteArray kEnter = QByteArray::fromHex("1D2845030001494E");
const QByteArray kLeave = QByteArray::fromHex("1D28450400024F5554");

// What the window looked like when the last byte of a frame went out.
struct Snapshot {
    // Shows that the watched bytes really went out. The other defaults are those of an idle
    // window, and -1 is no progress value the tests expect, so a snapshot that was not taken
    // cannot pass for a busy one.
    bool taken = false;
    bool enabled = true;
    bool barShown = false;
    int progress = -1;
    QString atReg;  // the progress dialog's operation label; "-" without dialog
};

// A fake serial line; the far end answers the model query. Each time the
// written bytes end with `watch`, the window's state is noted.
struct Rig : vxtest::FakeLine {
    // Has to be set before the click or trigger under test, as it is compared while the bytes go
    // out. When empty, no snapshot is taken; when it matches more than once, the last match stays.
    QByteArray watch;
    Snapshot atWatch;
    // Once false it stays false, so a window disabled for a single byte is noticed. It also stays
    // true when nothing is written, so it means something only next to a check of the written
    // bytes.
    bool enabledAtEveryByte = true;

    explicit Rig(bool special = false, bool japanese = false) : FakeLine(special, japanese)
    {
        // The hook captures this, so a Rig must stay where it was built; the tests keep it as a
        // local variable.
        onByte = [this] {
            enabledAtEveryByte = enabledAtEveryByte && Main().isEnabled();
            if (!watch.isEmpty() && serial->written.endsWith(watch)) {
                atWatch.taken = true;
                atWatch.enabled = Main().isEnabled();
                atWatch.barShown = !Main().ShpPrBase->isHidden();
                atWatch.progress = Main().progress();
                // The dialog exists only during some operations, so the pointer is tested before
                // its label is read.
                atWatch.atReg = AtRegDialog() ? AtRegDialog()->LblProcess->text() : QStringLiteral("-");
            }
        };
        // Entries left from start-up would upset the tests that count the rows of this list.
        t().LstRecData->clear();
    }
    OtherTab& t() { return program->window().other; }
    // The state to which the window must return after success, refusal or failure alike: enabled,
    // no progress bar, no dialog. A failed QVERIFY leaves only this helper; the failure is
    // recorded, but the calling test runs on.
    void idleAfter()
    {
        QVERIFY(w().isEnabled());
        QVERIFY(w().ShpPrBase->isHidden());
        QVERIFY(w().ShpProgress->isHidden());
        QVERIFY(!AtRegDialog());
    }
};

// Builds the expected bytes separately instead of calling the frame function under test. The
// length is 24 + 14 * 23 + 6 = 352, which characterSetPrint() checks before using it.
QByteArray charSetFrame()
{
    QByteArray f("\n     0123456789ABCDEF\r\n");
    for (int row = 0x20; row <= 0xF0; row += 0x10) {
        f += QByteArray::number(row, 16).toUpper() + "h: ";
        // The values are appended as plain bytes up to FF, with no text encoding in between that
        // could change those from 80h on.
        for (int c = row; c < row + 16; ++c) f.append(static_cast<char>(c));
        f += "\r\n";
    }
    return f + QByteArray(6, '\n');
}
}  // namespace

class TestOtherTab : public QObject {
    Q_OBJECT
private slots:
    void controls()
    {
        Rig r(true);
        // The controls are searched below this page and not in the whole window, so one placed on
        // another tab would fail.
        QWidget* page = r.w().TabPage[5];
        // Lookup is by object name, which makes these names part of what the test fixes. QVERIFY2
        // prints the name that was not found.
        for (const char* name : {"LblSamplePrint", "TxtSendData", "ChkSendDataHex", "ChkSendDataAddLF", "CmdSendData",
                                 "CmdPrint20FF", "LblTestPrnRepeat", "CboTestPrnRepeat", "LstRecData", "CmdRecDataClear",
                                 "LblRecDataT", "LblSerialNoReg", "TxtSerialNo", "CmdSerialNoReg", "CmdAllPrinterInit",
                                 "LblPrintNVBI", "CboPrintNVBI", "CmdPrintNVBI", "CmdNVBISet"})
            QVERIFY2(page->findChild<QWidget*>(QString::fromLatin1(name)), name);
        OtherTab& t = r.t();
        // Both limits cut longer text. The ten for the serial number is what serialEnabling()
        // relies on.
        QCOMPARE(t.TxtSendData->maxLength(), 240);
        QCOMPARE(t.TxtSerialNo->maxLength(), 10);
        // The start-up texts ran the change handlers.
        QCOMPARE(t.TxtSendData->text(), QStringLiteral("Test Print!!"));
        QVERIFY(t.CmdSendData->isEnabled());
        // As the default button it is pressed by Enter in the text box, which hexTyping() makes
        // use of.
        QVERIFY(t.CmdSendData->isDefault());
        QCOMPARE(t.TxtSerialNo->text(), Common.SerialNumber);
        // The button is on only if the stored number has the ten characters the enabling rule asks
        // for.
        QVERIFY(t.CmdSerialNoReg->isEnabled());
        QVERIFY(!t.ChkSendDataHex->isChecked());
        QVERIFY(!t.ChkSendDataAddLF->isChecked());
    }

    // Both languages on one window: every caption of the tab and the submenu.
    void captions()
    {
        struct Row {
            // Either the name of a menu action or the object name of a control on the tab; the
            // lookup below tries them in that order.
            const char* name;
            const char* japanese;
            const char* english;
        };
        const Row rows[] = {
            {"CmdSendData", "送信", "Send"},
            {"CmdPrint20FF", "20h-FFh送信", "Print Character Set"},
            {"CmdSerialNoReg", "登録", "Register"},
            {"ChkSendDataAddLF", "送信時にＬＦコマンド追加", "Add Line Feed"},
            {"ChkSendDataHex", "１６進データ", "Hexadecimal"},
            {"LblSerialNoReg", "シリアル番号登録", "Serial No. Registration"},
            {"LblRecDataT", "受信データ履歴", "Receive Data"},
            {"LblSamplePrint", "サンプル印字", "Test Print"},
            {"CmdRecDataClear", "クリア", "Clear"},
            {"LblTestPrnRepeat", "繰返回数", "Repeat"},
            {"CmdAllPrinterInit", "プリンターカスタム設定全クリア", "Clear All Printer Customization"},
            {"LblPrintNVBI", "NVBI印字", "NVBI Print"},
            {"CmdPrintNVBI", "印字", "Print"},
            {"CmdNVBISet", "NVビットイメージ設定", "NV BitImage Set ..."},
            {"MnuFileSendSelfTest", "セルフ印字", "Self Printing"},
            {"MnuFileSendMemPrint", "メモリスイッチ状態印字", "Memory switches condition print"},
            {"MnuFileSendHexMode", "１６進ダンプ印字モード移行", "Hexadecimal Dump Mode"},
            {"MnuFileSendLF10", "１０行用紙送り", "Paper Feed for 10 lines"},
            {"MnuFileSendInit", "ESC+@コマンド出力", "Reset Printer"},
            {"MnuFileSendPCut", "５行用紙送り＋パーシャルカット", "5 lines and Partial Cut"},
            {"MnuFileCmdBuzzer", "ブザー鳴動", "Buzzer"},
            {"MnuFileCmdDrawer(0)", "ドロワー１駆動", "Drawer1 Operation"},
            {"MnuFileCmdDrawer(1)", "ドロワー２駆動", "Drawer2 Operation"},
            {"MnuFileReceiveData", "データ受信", "Receive Data"},
        };
        Rig r(true);
        // Check boxes and push buttons are both read through QAbstractButton. A name that is not
        // found gives "?", which matches no caption in the table, so a missing item shows up as a
        // failed comparison.
        auto caption = [&](const QString& name) -> QString {
            if (QAction* a = r.w().action(name)) return a->text();
            QWidget* w = r.w().TabPage[5]->findChild<QWidget*>(name);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
            return QStringLiteral("?");
        };
        // QCOMPARE inside a lambda returns from the lambda only, so after a mismatch the later
        // language passes still run.
        auto check = [&](bool japanese) {
            for (const Row& row : rows)
                QCOMPARE(caption(QString::fromLatin1(row.name)),
                         QString::fromUtf8(japanese ? row.japanese : row.english));
        };
        check(false);
        r.w().MnuViewJapanese->trigger();
        check(true);
        // Switching back as well proves that the English captions are set again by the switch and
        // do not come from the construction of the window alone.
        r.w().MnuViewEnglish->trigger();
        check(false);
    }

    void cannedCommands_data()
    {
        // The name of the action. The drawer items share one base name and carry an index in
        // brackets, which is part of the name used for the lookup.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("self test") << "MnuFileSendSelfTest" << QByteArray::fromHex("1D284102000002");
        QTest::newRow("memory switch print") << "MnuFileSendMemPrint" << QByteArray::fromHex("1D284102000003");
        QTest::newRow("hex dump") << "MnuFileSendHexMode" << QByteArray::fromHex("1D284102000001");
        QTest::newRow("ten LF") << "MnuFileSendLF10" << QByteArray(10, '\n');
        // The hex escape ends at the @, which is no hex digit, so the text starts with the bytes
        // 1B 40.
        QTest::newRow("ESC @") << "MnuFileSendInit" << QByteArray("\x1B@=== Sent ESC+@ command ===\n\n");
        QTest::newRow("partial cut") << "MnuFileSendPCut" << QByteArray::fromHex("0A0A0A0A0A1D5601");
        QTest::newRow("buzzer") << "MnuFileCmdBuzzer" << QByteArray::fromHex("1B1E");
        QTest::newRow("drawer 1") << "MnuFileCmdDrawer(0)" << QByteArray::fromHex("1B700060F0");
        QTest::newRow("drawer 2") << "MnuFileCmdDrawer(1)" << QByteArray::fromHex("1B700160F0");
    }
    void cannedCommands()
    {
        QFETCH(QString, item);
        QFETCH(QByteArray, bytes);
        Rig r;
        QAction* a = r.w().action(item);
        QVERIFY(a);
        // Finding the action is not enough; it must also hang in the print-assist submenu.
        QVERIFY(r.w().MnuFilePrintSub->actions().contains(a));
        Common.CommError = true;  // left by an earlier failure: the handler clears it
        a->trigger();
        QCOMPARE(r.serial->written, bytes);
        QVERIFY(r.boxes().boxes.isEmpty());
        // No question, no busy state.
        QVERIFY(r.enabledAtEveryByte);
        r.idleAfter();
    }

    void cannedOnClosedLink()
    {
        Rig r;
        r.w().MnuViewCloseSignal->trigger();
        // Drops the boxes raised so far, so that only those of the failed send are compared.
        r.boxes().clear();
        r.w().MnuFileCmdBuzzer->trigger();
        // The order of the two titles matters as well, and nothing may reach the line.
        QCOMPARE(r.boxes().titles(), (QStringList{"Port Open", "Serial Port"}));
        QVERIFY(r.serial->written.isEmpty());
    }

    void sendEnabling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty text mode") << "" << false << false;
        QTest::newRow("empty hex mode") << "" << true << false;
        QTest::newRow("three digits hex") << "1B4" << true << false;
        QTest::newRow("four digits hex") << "1B40" << true << true;
        QTest::newRow("three chars text") << "1B4" << false << true;
    }
    void sendEnabling()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(bool, enabled);
        Rig r;
        OtherTab& t = r.t();
        // Both orders: type then switch the mode, and switch then type.
        t.TxtSendData->setText(text);
        t.ChkSendDataHex->setChecked(hex);
        QCOMPARE(t.CmdSendData->isEnabled(), enabled);
        // Turns the mode round and empties the box, so the second half starts from a disabled
        // button in the opposite mode. The button can then be right only if the change handlers of
        // both controls work out the rule again.
        t.ChkSendDataHex->setChecked(!hex);
        t.TxtSendData->clear();
        QVERIFY(!t.CmdSendData->isEnabled());
        // For "1B40" in hex mode the box is still empty here, so the button comes on with the text
        // set next and not with the mode.
        t.ChkSendDataHex->setChecked(hex);
        t.TxtSendData->setText(text);
        QCOMPARE(t.CmdSendData->isEnabled(), enabled);
    }

    void hexTyping()
    {
        Rig r;
        OtherTab& t = r.t();
        t.ChkSendDataHex->setChecked(true);
        t.TxtSendData->clear();
        t.TxtSendData->setFocus();
        // Three digits are an odd length and keep the button off; the fourth key completes the
        // second pair and turns it on.
        QTest::keyClicks(t.TxtSendData, "1b4");
        QVERIFY(!t.CmdSendData->isEnabled());
        QTest::keyClick(t.TxtSendData, Qt::Key_0);
        QVERIFY(t.CmdSendData->isEnabled());
        // Enter in the box presses the send button.
        QTest::keyClick(t.TxtSendData, Qt::Key_Return);
        // The digits were typed in lower case, but the line carries their byte values 1B 40.
        QCOMPARE(r.serial->written, QByteArray::fromHex("1B40"));
        r.idleAfter();
    }

    void rawSend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("lf");
        // The index in the repeat list and not the count. The list starts at 1, so index 2 sends
        // three times and index 98 sends 99 times.
        QTest::addColumn<int>("repeatIndex");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("AB, LF, repeat 3") << "AB" << false << true << 2 << QByteArray("AB\nAB\nAB\n");
        QTest::newRow("start text") << "Test Print!!" << false << false << 0 << QByteArray("Test Print!!");
        QTest::newRow("hex lower case") << "1b40" << true << false << 0 << QByteArray::fromHex("1B40");
        QTest::newRow("hex with LF twice") << "1D5601" << true << true << 1 << QByteArray::fromHex("1D56010A1D56010A");
        // Shift-JIS on the line: 82 A0 for the full-width kana and B1 for the half-width one.
        QTest::newRow("japanese text") << QStringLiteral("あｱ") << false << false << 0 << QByteArray::fromHex("82A0B1");
        // The pairs "ZZ" and "1G" give 00 and 01, since a pair is read up to its first bad
        // character.
        QTest::newRow("malformed hex") << "ZZ1G" << true << false << 0 << QByteArray::fromHex("0001");
        QTest::newRow("repeat 99") << "A" << false << false << 98 << QByteArray(99, 'A');
    }
    void rawSend()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(bool, lf);
        QFETCH(int, repeatIndex);
        QFETCH(QByteArray, bytes);
        Rig r;
        OtherTab& t = r.t();
        t.ChkSendDataHex->setChecked(hex);
        t.ChkSendDataAddLF->setChecked(lf);
        t.TxtSendData->setText(text);
        t.CboTestPrnRepeat->setCurrentIndex(repeatIndex);
        // The whole expected output is watched, so the snapshot falls on its last byte, before the
        // operation has finished.
        r.watch = bytes;
        // An error flag left over from before must not stop the send or bring up a message.
        Common.CommError = true;
        QVERIFY(t.CmdSendData->isEnabled());
        t.CmdSendData->click();
        QCOMPARE(r.serial->written, bytes);
        QVERIFY(r.atWatch.taken);
        QVERIFY(!r.atWatch.enabled);
        QVERIFY(r.atWatch.barShown);
        // The bar stands at 50 while the data goes out and reaches the full value only after the
        // send, as the check of progress() below shows.
        QCOMPARE(r.atWatch.progress, 50);
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.w().progress(), r.w().progressFull());
        r.idleAfter();
    }

    void characterSetPrint()
    {
        Rig r;
        const QByteArray f = charSetFrame();
        QCOMPARE(f.size(), 352);
        // The send must look busy just like the raw send: window disabled and bar at 50 on the
        // last byte.
        r.watch = f;
        r.t().CboTestPrnRepeat->setCurrentIndex(4);  // the repeat count is for the raw send only
        r.t().CmdPrint20FF->click();
        QCOMPARE(r.serial->written, f);
        QVERIFY(!r.atWatch.enabled);
        QCOMPARE(r.atWatch.progress, 50);
        r.idleAfter();
    }

    void sendOnClosedLink()
    {
        Rig r;
        r.w().MnuViewCloseSignal->trigger();
        // Closing the link comes first and its boxes are dropped, so the list below holds those of
        // the send alone.
        r.boxes().clear();
        r.t().CmdSendData->click();
        QCOMPARE(r.boxes().titles(), (QStringList{"Port Open", "Serial Port"}));
        QVERIFY(r.serial->written.isEmpty());
        // A failed send must not leave the window disabled or the bar showing.
        r.idleAfter();
    }

    void receiveData_data()
    {
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QByteArray() << false << "No Receive Data";
        QTest::newRow("nothing, japanese") << QByteArray() << true << QStringLiteral("受信データはありません。");
        QTest::newRow("three bytes") << QByteArray::fromHex("3B3100") << false
                                     << "Receive data length= 3\r\n3Bh, 31h, 00h, ";
        QTest::newRow("three bytes, japanese") << QByteArray::fromHex("3B3100") << true
                                               << QStringLiteral("受信データ長＝ 3\r\n3Bh, 31h, 00h, ");
        QByteArray b21;
        QString line;
        // The values run from E0 to F4, so the sign of char matters: a byte taken as negative
        // would not come out as two hex digits. The twenty-first, F4, starts the second line.
        for (int i = 0; i < 21; ++i) b21.append(char(0xE0 + i));
        for (int i = 0; i < 20; ++i) line += QString::number(0xE0 + i, 16).toUpper() + "h, ";
        QTest::newRow("21 bytes") << b21 << false << "Receive data length= 21\r\n" + line + "\r\nF4h, ";
    }
    void receiveData()
    {
        QFETCH(QByteArray, pending);
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        Rig r(true, japanese);
        Common.ReceiveBuffer = QStringLiteral("AA");  // an earlier reply is not shown again
        // The bytes must be waiting before the action is triggered, since they are to be read by
        // it.
        r.serial->input = pending;
        r.w().MnuFileReceiveData->trigger();
        // The size is checked before the first box is taken by reference, so an absent box ends
        // the test instead of being read.
        QCOMPARE(r.boxes().boxes.size(), 1);
        const MsgBoxRequest& box = r.boxes().boxes[0];
        QCOMPARE(box.title, QStringLiteral("Receive data"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.style, unsigned(vbOKOnly | vbInformation));
        QVERIFY(r.serial->written.isEmpty());
        // The menu item receives without sending a question and sets 255 as the request code. The
        // list entry carries the same number as "R255:  ".
        QCOMPARE(Common.RequestCode, quint8(255));
        // The AA set above must be gone, and the buffer holds the pending bytes as upper-case hex.
        // With nothing pending it has to be empty.
        QCOMPARE(Common.ReceiveBuffer, QString::fromLatin1(pending.toHex().toUpper()));
        if (!pending.isEmpty()) {
            QVERIFY(r.t().LstRecData->count() >= 1);
            QVERIFY(r.t().LstRecData->item(0)->text().startsWith(QStringLiteral("R255:  ")));
        }
        // The pointer must be back to the arrow, with or without data received.
        QCOMPARE(r.w().cursor().shape(), Qt::ArrowCursor);
    }

    void clearList_data()
    {
        QTest::addColumn<bool>("japanese");
        // An answer of 0 means that no answer is scripted and the box falls back to its default
        // button.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("OK") << false << int(vbOK) << true;
        QTest::newRow("Cancel") << false << int(vbCancel) << false;
        QTest::newRow("default is Cancel") << false << 0 << false;
        QTest::newRow("OK, japanese") << true << int(vbOK) << true;
    }
    void clearList()
    {
        QFETCH(bool, japanese);
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        Rig r(true, japanese);
        // The rows are put in directly, with nothing sent or received, so a count of 2 afterwards
        // means they were left alone.
        r.t().LstRecData->addItems({"R001:  75", "R000:  00"});
        if (answer) r.boxes().script << MsgBoxResult(answer);
        r.t().CmdRecDataClear->click();
        QCOMPARE(r.boxes().boxes.size(), 1);
        const MsgBoxRequest& box = r.boxes().boxes[0];
        QCOMPARE(box.title, QStringLiteral("Rec data"));
        QCOMPARE(box.text, japanese ? QStringLiteral("受信データをクリアします。") : QStringLiteral("Clearing the Receive data."));
        // vbDefaultButton2 makes Cancel the default, so pressing Enter without reading does not
        // delete the list.
        QCOMPARE(box.style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        QCOMPARE(r.t().LstRecData->count(), cleared ? 0 : 2);
    }

    void serialEnabling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("9 characters") << "123456789" << false;
        QTest::newRow("10 characters") << "1234567890" << true;
        QTest::newRow("inner space") << "A1234 6789" << true;
        QTest::newRow("leading space") << " 123456789" << false;
        QTest::newRow("empty") << "" << false;
    }
    void serialEnabling()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        Rig r(true);
        r.t().TxtSerialNo->setText(text);
        // Blanks at the ends do not count but inner ones do, so " 123456789" is one short although
        // the box holds ten characters.
        QCOMPARE(r.t().CmdSerialNoReg->isEnabled(), enabled);
        // The field holds ten characters at most.
        r.t().TxtSerialNo->setText("ABCDEFGHIJK" + text);
        // QLineEdit cuts text set by the program to maxLength too: of "ABCDEFGHIJK" and what
        // follows, ten letters remain, so the button is on whatever the row held.
        QCOMPARE(r.t().TxtSerialNo->text(), QStringLiteral("ABCDEFGHIJ"));
        QVERIFY(r.t().CmdSerialNoReg->isEnabled());
    }

    void serialRegister_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("english") << false << "A123456789"
                                 << "Registering the Serial Number.\r\nSerial number: A123456789";
        QTest::newRow("japanese, inner space") << true << "A1234 6789"
                                               << QStringLiteral("シリアル番号を登録します。よろしいですか？\r\n"
                                                                 "登録シリアル番号： A1234 6789");
    }
    // Follows a complete registration: question, model check, session, end of the dialog. The fake
    // line answers the model query by itself, so one scripted OK is enough.
    void serialRegister()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, number);
        QFETCH(QString, prompt);
        Rig r(true, japanese);
        r.t().TxtSerialNo->setText(number);
        r.boxes().script << vbOK;
        // The length 0B 00 covers F0 and the ten characters. toLatin1() is enough because the
        // numbers in the table are plain ASCII.
        const QByteArray frame = kEnter + QByteArray::fromHex("1D28450B00F0") + number.toLatin1() + kLeave;
        // Watching the session and not the model query puts the snapshot on the last byte of the
        // leave command, while the progress dialog is still open.
        r.watch = frame;
        r.t().CmdSerialNoReg->click();

        QCOMPARE(r.boxes().boxes.size(), 1);
        const MsgBoxRequest& box = r.boxes().boxes[0];
        QCOMPARE(box.title, QStringLiteral("Serial No. Registration"));
        QCOMPARE(box.text, prompt);
        QCOMPARE(box.style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        // The model check, then the session as one frame.
        QCOMPARE(r.serial->written, kModelQuery + frame);
        QVERIFY(r.atWatch.taken);
        QVERIFY(!r.atWatch.enabled);
        QVERIFY(r.atWatch.barShown);
        QCOMPARE(r.atWatch.progress, 50);
        QCOMPARE(r.atWatch.atReg, QStringLiteral("Serial No."));
        // The dialog and the busy state belong to the session only; by now the bar has run to its
        // end and been hidden.
        QCOMPARE(r.w().progress(), r.w().progressFull());
        r.idleAfter();
        // The field keeps the number; nothing is read back.
        QCOMPARE(r.t().TxtSerialNo->text(), number);
    }

    void serialCancelled()
    {
        Rig r(true);
        r.t().TxtSerialNo->setText("A123456789");
        r.watch = kModelQuery;
        // Cancel comes before the model check, so not even the query may be written.
        r.t().CmdSerialNoReg->click();  // the default answer is Cancel
        QCOMPARE(r.boxes().titles(), QStringList{"Serial No. Registration"});
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(r.w().ShpPrBase->isHidden());
        r.idleAfter();
    }

    void serialModelRefused()
    {
        Rig r(true);
        // A reply the model check does not accept. It has to be set before the click, because the
        // query is answered during it.
        r.modelReply = QByteArray(1, '\x20');
        r.t().TxtSerialNo->setText("A123456789");
        r.boxes().script << vbOK;  // then the default No to "go on anyway?"
        r.t().CmdSerialNoReg->click();
        QCOMPARE(r.boxes().titles(), (QStringList{"Serial No. Registration", "Register"}));
        // After the refusal the line has seen the query and nothing more: the enter command must
        // not go out, or the printer would be left in the session.
        QCOMPARE(r.serial->written, kModelQuery);
        r.idleAfter();
    }

    void serialModelAcceptedAnyway()
    {
        Rig r(true);
        r.modelReply = QByteArray(1, '\x20');
        r.t().TxtSerialNo->setText("A123456789");
        // The answers are used in order: OK for the registration question, Yes to going on with a
        // model that was not accepted.
        r.boxes().script << vbOK << vbYes;
        r.t().CmdSerialNoReg->click();
        // Only the end is compared: the number and the leave command show that the session ran to
        // its close.
        QVERIFY(r.serial->written.endsWith(QByteArray("A123456789") + kLeave));
        r.idleAfter();
    }

    void serialWithoutModelCheck()
    {
        Rig r(true);
        // The item is on at the start and trigger() toggles it. The check that follows makes sure
        // it is really off, otherwise the query would appear in the written bytes.
        r.w().MnuSetModelCheck->trigger();
        QVERIFY(!r.w().MnuSetModelCheck->isChecked());
        r.t().TxtSerialNo->setText("0000012345");
        r.boxes().script << vbOK;
        r.t().CmdSerialNoReg->click();
        // Without the check the output starts with the enter command, and the leading zeros of the
        // number are sent as characters.
        QCOMPARE(r.serial->written, kEnter + QByteArray::fromHex("1D28450B00F0") + "0000012345" + kLeave);
        r.idleAfter();
    }

    // Both numbers have ten characters, the second as 8 + 1 + 1, so the button is enabled. The
    // refusal comes only on the click, because the enabling rule does not look at how many bytes a
    // character needs.
    void serialDoubleByteRefused_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("full-width digits") << false << QStringLiteral("１２３４５６７８９０")
                                           << "Enter the serial number as ten single-byte characters.";
        QTest::newRow("one kanji, japanese") << true << QStringLiteral("12345678漢9")
                                             << QStringLiteral("シリアル番号は半角の英数字１０文字で入力してください。");
    }
    void serialDoubleByteRefused()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, number);
        QFETCH(QString, text);
        Rig r(true, japanese);
        r.t().TxtSerialNo->setText(number);
        QVERIFY(r.t().CmdSerialNoReg->isEnabled());
        // One more answer than the single box expected. If the registration question came up after
        // all, it would be accepted, and the box count and the written bytes would both give it
        // away.
        r.boxes().script << vbOK << vbOK;
        r.t().CmdSerialNoReg->click();
        QCOMPARE(r.boxes().boxes.size(), 1);
        QCOMPARE(r.boxes().boxes[0].title, QStringLiteral("Serial No. Registration"));
        QCOMPARE(r.boxes().boxes[0].text, text);
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbExclamation));
        // The number is refused ahead of the question and the model check, so the line stays
        // untouched.
        QVERIFY(r.serial->written.isEmpty());
        r.idleAfter();
    }

    void serialOnClosedLink()
    {
        Rig r(true);
        r.w().MnuSetModelCheck->trigger();  // off: only the send meets the closed link
        // Order matters here: the boxes are cleared after the link is closed, and the OK is
        // scripted after that, so it is there for the registration question.
        r.w().MnuViewCloseSignal->trigger();
        r.t().TxtSerialNo->setText("A123456789");
        r.boxes().clear();
        r.boxes().script << vbOK;
        r.t().CmdSerialNoReg->click();
        // The question still comes first; the closed link is noticed only when the session is
        // sent, and then the same two boxes appear as for the other sends.
        QCOMPARE(r.boxes().titles(), (QStringList{"Serial No. Registration", "Port Open", "Serial Port"}));
        QVERIFY(r.serial->written.isEmpty());
        r.idleAfter();
    }
};

// Real windows and controls are built here, so this runs with a full application object, unlike
// the frame tests.
QTEST_MAIN(TestOtherTab)
#include "tst_other_tab.moc"
