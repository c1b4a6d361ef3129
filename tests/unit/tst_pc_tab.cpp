// The printing-configuration tab over a fake serial line: the pages and their
// start view, the setting buttons in the immediate and the collecting way,
// the list buttons, send, register, return to initial set, the printer reset,
// "Initial View", and the settings-file hooks.
#include "TestSupport.h"

#include "platform/core/SerialControl.h"
#include "settings/CvTab.h"
#include "settings/PcTab.h"
#include "settings/core/PrintConfig.h"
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
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {

// Records every width the progress bar takes while it is shown.
class WidthRecorder : public QObject {
public:
    // Installs the recorder as an event filter on the bar itself. A test declares it after its
    // Rig, so it is destroyed first and the destructor can still reach the bar.
    explicit WidthRecorder(QFrame* bar) : m_bar(bar) { bar->installEventFilter(this); }
    ~WidthRecorder() override { m_bar->removeEventFilter(this); }
    QList<int> widths;
    // Returns false so that the bar still handles its own resize; the recorder only listens.
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Qt holds back resize events for a hidden widget until it is shown, so only displayed
        // widths arrive here. Equal neighbours are folded into one entry, while a width that comes
        // back after a different one is listed again.
        if (e->type() == QEvent::Resize && (widths.isEmpty() || widths.last() != m_bar->width()))
            widths << m_bar->width();
        return false;
    }

private:
    QFrame* m_bar;
};

// The program under test with its fake line, plus shortcuts into the tab. With special set,
// setting buttons only collect rows; without it, each one sends at once. The second flag switches
// the message texts to Japanese.
struct Rig : vxtest::FakeLine {
    explicit Rig(bool special = false, bool japanese = false) : FakeLine(special, japanese) {}
    PcTab& t() { return program->window().pc; }
    // Gives the sent bytes as uppercase hex without blanks, the same form as the commands kept in
    // PcList, so the two can be compared directly.
    QString written() const { return QString::fromLatin1(serial->written.toHex().toUpper()); }
    QStringList rows()
    {
        QStringList r;
        for (int i = 0; i < t().LstPrnCustom->count(); ++i) r << t().LstPrnCustom->item(i)->text();
        return r;
    }
    // Acts like a user: choose in the list or lists, then press the setting's button. Choosing
    // alone stores nothing, so the click is needed. An index2 of -1 leaves the second list as it
    // is, for settings that have just one.
    void pick(int n, int index, int index2 = -1)
    {
        t().combo(n)->setCurrentIndex(index);
        if (index2 >= 0) t().combo(n, 1)->setCurrentIndex(index2);
        t().CmdPCListSet[n]->click();
    }
};
}  // namespace

// Each test builds its own program, so list, record and serial line start fresh. Common, PcList
// and PrintConfig are reached as globals, beside the widgets that show them. A slot ending in
// _data supplies the rows that the slot of the same name fetches.
class TestPcTab : public QObject {
    Q_OBJECT
private slots:
    void pagesAndStartView()
    {
        Rig r;
        PcTab& t = r.t();
        QCOMPARE(t.SSTabPC->count(), 6);
        // The setting numbers by page. They cover 0 to 34 once each, but 33 and 34 sit on the
        // third page, out of numeric order.
        const QList<QList<int>> pages{{0, 1, 2, 3}, {4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 33, 34},
                                      {17, 18, 19, 20}, {21, 22, 23, 24, 25, 26}, {27, 28, 29, 30, 31, 32}};
        for (int p = 0; p < 6; ++p) {
            for (int n : pages[p]) {
                // The search starts from the page and not from the window, so a label, button or
                // control that landed on another page fails the test.
                QLabel* l = t.Page[p]->findChild<QLabel*>(QStringLiteral("LblPCComment(%1)").arg(n));
                QVERIFY2(l, qPrintable(QString::number(n)));
                QCOMPARE(l->toolTip(), QString::fromLatin1(PcSetting(n).tooltip));
                QPushButton* b = t.Page[p]->findChild<QPushButton*>(QStringLiteral("CmdPCListSet(%1)").arg(n));
                QVERIFY(b);
                QCOMPARE(b->text(), QStringLiteral(">"));
                QVERIFY(t.Page[p]->findChild<QWidget*>(QString::fromLatin1(PcSetting(n).control)));
            }
        }
        QVERIFY(t.Page[0]->findChild<QPushButton*>("CmdInitCommand"));
        QVERIFY(t.Page[0]->findChild<QLabel*>("LblPCInvalidValid"));
        QCOMPARE(t.CmdInitCommand->toolTip(), QStringLiteral("ESC+@"));
        QCOMPARE(t.CmdPCInit->toolTip(), QStringLiteral("Initial value"));
        for (const char* name : {"LblPCDLEControl", "LblPCFontSize(0)", "LblPCFontSize(1)", "LblPCKnjSize(0)",
                                 "LblPCKnjSize(1)", "LblPCKnjSpace(0)", "LblPCKnjSpace(1)", "LblPCCalcPitch(0)",
                                 "LblPCCalcPitch(1)", "ChkPCKnjULine", "LblPCASB"})
            QVERIFY2(r.w().findChild<QWidget*>(name), name);

        // The record drawn at start.
        QCOMPARE(t.CboPCASB->currentIndex(), 2);
        QCOMPARE(t.LblPCASB->text(), QStringLiteral("Offline"));
        // For this list the index is the value itself: entry 576 stands for a print area of 576.
        QCOMPARE(t.CboPCPrintArea->currentIndex(), 576);
        QCOMPARE(t.CboPCBCHeight->currentIndex(), 162);
        QCOMPARE(t.CboPCBCWidth->currentText(), QStringLiteral(" 3"));
        QCOMPARE(t.CboPCPESignal->currentIndex(), 3);
        QCOMPARE(t.CboPCPrintStop->currentIndex(), 1);
        QCOMPARE(t.CboPCDLEDC4Control->currentIndex(), 1);
        QCOMPARE(t.TxtPCTabPosition->text(), QStringLiteral("7,15,23,31,39"));
        QCOMPARE(t.LblPCCount->text(), QStringLiteral("0/50"));
        QCOMPARE(t.LstPrnCustom->count(), 0);
        // The immediate way has no use for editing or sending a collected list. isHidden is asked
        // because it reports the widget's own state, whereas isVisible would also be false just
        // because another page is in front.
        for (QPushButton* b : {t.CmdPCUpDown[0], t.CmdPCUpDown[1], t.CmdPCClear, t.CmdPCDel, t.CmdPCSend})
            QVERIFY(b->isHidden());
        QVERIFY(r.w().cv.ChkCVRegist->isChecked());
        QVERIFY(r.w().cv.ChkCVRegistIF->isChecked());
        QVERIFY(!r.w().cv.ChkCVRegistSpecial->isChecked());
    }

    // The immediate way: each pick is sent at once and listed after.
    void immediateSend()
    {
        Rig r;
        WidthRecorder bar(r.w().ShpProgress);
        r.pick(4, 1);
        // The chosen index becomes the last byte of the command: index 1 gives 01 after 1B45.
        QCOMPARE(r.written(), QStringLiteral("1B4501"));
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.rows(), QStringList{" Bold Char >>  Valid"});
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("1/50"));
        // A list entry has three parallel forms: the row text on screen, the settings-file line
        // and the hex command. They have to stay in step under the same index.
        QCOMPARE(PcList.PrnCustomLine[0], QStringLiteral("PCBold= Valid"));
        QCOMPARE(PcList.PrnCustomCmd[0], QStringLiteral("1B4501"));
        QCOMPARE(r.t().LstPrnCustom->currentRow(), 0);
        QCOMPARE(int(PrintConfig.PcBold), 1);
        // An immediate send starts the bar at 50; the 0 step seen when the whole list is sent is
        // absent here.
        QCOMPARE(bar.widths, (QList<int>{50, r.w().progressFull()}));
        QVERIFY(r.w().ShpPrBase->isHidden());
        QVERIFY(r.w().isEnabled());
    }

    // The row is added only after a successful send, but the record is changed before it. A failed
    // send therefore leaves the list one row short of the record.
    void immediateFailedSendAddsNoRow()
    {
        Rig r;
        r.pick(4, 1);
        // The line is closed only after one good pick, so the test can tell a list left alone from
        // a list that was emptied.
        r.serial->isOpen = false;
        r.pick(2, 1);
        QCOMPARE(r.boxes().titles(), QStringList{"Serial Port"});
        QCOMPARE(r.rows().size(), 1);
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("1/50"));
        // The record keeps the new value all the same.
        QCOMPARE(int(PrintConfig.PcFont), 1);
        QVERIFY(Common.CommError);
    }

    // Fills the list to its limit of 50 and picks once more. In the immediate way the extra
    // command still goes to the printer and into the record; only the row is refused.
    void fullListImmediate()
    {
        Rig r;
        for (int i = 0; i < 50; ++i) r.pick(9, i);
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("50/50"));
        // Drops the bytes of the first 50 picks, so that the next check sees the last command
        // alone.
        r.serial->written.clear();
        r.pick(17, 99);
        // Height 99 is hex 63, the last byte of the command.
        QCOMPARE(r.written(), QStringLiteral("1D6863"));  // sent first
        QCOMPARE(r.boxes().titles(), QStringList{"LIST Full"});
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("PC Setting list is full."));
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbInformation));
        QCOMPARE(r.rows().size(), 50);
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("50/50"));
        QCOMPARE(int(PrintConfig.PcBarcodeHeight), 99);
    }

    // The same limit in the collecting way: the 51st pick brings the one message, and nothing
    // reaches the line because picks are not sent.
    void fullListJapanese()
    {
        Rig r(true, true);
        for (int i = 0; i < 51; ++i) r.pick(9, i);
        QCOMPARE(r.boxes().titles(), QStringList{"LIST Full"});
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("カスタマイズデータリストがいっぱいです。"));
        QVERIFY(r.serial->written.isEmpty());
    }

    // The collecting way: picks are only listed; the send button sends all.
    void collectAndSend()
    {
        Rig r(true);
        WidthRecorder bar(r.w().ShpProgress);
        // Here the index is not the byte sent: entry 12, the user font's space page, goes out as
        // FF.
        r.pick(0, 12);
        // Index 2 in the first list means width 3 and index 1 in the second means height 2. The
        // command byte holds each less one, width in the upper half: hex 21. The settings line
        // reads 32, width before height.
        r.pick(6, 2, 1);
        // The button tidies the typed text: blanks go, the entry that is no number is dropped, and
        // the field itself is rewritten with what remains.
        r.t().TxtPCTabPosition->setText(QStringLiteral("5, 10, abc, 20"));
        r.t().CmdPCListSet[16]->click();
        QCOMPARE(r.t().TxtPCTabPosition->text(), QStringLiteral("5,10,20"));
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(bar.widths.isEmpty());
        QCOMPARE(r.rows(), (QStringList{" Code Page >>  Space (User Font)", " Font Size >> H=2, W=3",
                                        " TAB Position >> 5,10,20"}));
        QCOMPARE(PrintConfigListLines(),
                 (QStringList{"PCCodePage= Space", "PCSize= 32", "PCTabPosition= 5,10,20"}));
        // The positions 5, 10 and 20 become 05 0A 14, closed by a 00 byte. The label shows the
        // selected row's command with a blank after each byte, unlike the stored form.
        QCOMPARE(r.t().LblPCCmds->text(), QStringLiteral("1B 44 05 0A 14 00 "));

        // Queues the answer for the next message box. A box without a queued answer is cancelled.
        r.boxes().script << vbOK;
        r.t().CmdPCSend->click();
        QCOMPARE(r.boxes().titles(), QStringList{"Printer Customization"});
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("Sending the printer customization set to printer."));
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        // The three commands go out in list order with nothing between them.
        QCOMPARE(r.written(), QStringLiteral("1B74FF1D21211B44050A1400"));
        QCOMPARE(int(Common.RequestCode), 3);
        QCOMPARE(bar.widths, (QList<int>{0, 50, r.w().progressFull()}));
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
        // Sending does not use up the list, so the same set can be sent again.
        QCOMPARE(r.rows().size(), 3);
    }

    // Covers the two ways in which the send button sends nothing: the question is cancelled, or
    // the list is empty.
    void sendRefusedOrEmpty()
    {
        Rig r(true);
        r.pick(4, 1);
        r.t().CmdPCSend->click();  // default answer: Cancel
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(!AtRegDialog());
        r.boxes().clear();
        // Deleting the only row asks nothing, so this OK is still waiting when the send button
        // puts its question.
        r.boxes().script << vbOK;
        r.t().CmdPCDel->click();
        QCOMPARE(r.boxes().titles(), QStringList{});  // the only row goes without a question
        r.t().CmdPCSend->click();
        // The empty list is noticed only after the user has agreed to send, hence two boxes in
        // this order.
        QCOMPARE(r.boxes().titles(), (QStringList{"Printer Customization", "No Send Data"}));
        QCOMPARE(r.boxes().boxes[1].text, QStringLiteral("No send data."));
        QVERIFY(r.serial->written.isEmpty());
    }

    // What the automatic registration relies on: no question, no model check,
    // the progress dialog and the disabled window left to the caller.
    void notInteractive_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("send") << 0;
        QTest::newRow("register") << 1;
    }
    // Runs both actions as a caller inside a longer registration would. The handlers are called
    // directly because the window is disabled, and a disabled button ignores clicks.
    void notInteractive()
    {
        QFETCH(int, which);
        Rig r(true);
        // This reply makes the model check raise its question in an interactive registration. With
        // the menu mark set as well, an empty box list proves that the check was skipped.
        r.modelReply = QByteArray(1, '\x40');
        r.w().MnuSetModelCheck->setChecked(true);
        r.pick(33, 1);
        Common.RequestCode = 1;
        ShowAtReg();
        Common.Interactive = false;
        r.w().setEnabled(false);
        if (which == 0)
            CmdPCSend_Click();
        else
            CmdPCRegistSet_Click();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.written(), which == 0 ? QStringLiteral("1B7B01") : QString(kPcRegistSetFrame));
        // An interactive run closes the dialog and enables the window at its end. Here both must
        // be left as the caller set them, including the text of the dialog.
        QVERIFY(AtRegDialog());
        QCOMPARE(AtRegDialog()->LblProcess->text(), QStringLiteral("Memory Switches"));
        QVERIFY(!r.w().isEnabled());
        QVERIFY(!Common.CommError);
        // Puts the shared flag, the dialog and the window back before the program is taken down.
        Common.Interactive = true;
        EndAtReg();
        r.w().setEnabled(true);
    }

    void registSet()
    {
        Rig r;
        WidthRecorder bar(r.w().ShpProgress);
        r.boxes().script << vbOK;
        r.t().CmdPCRegistSet->click();
        QCOMPARE(r.boxes().titles(), QStringList{"Printer Customization"});
        QCOMPARE(r.boxes().boxes[0].text,
                 QStringLiteral("Registering the printer customization, and Setting to the initial value."));
        // The model check runs first (its menu mark is set at start).
        QCOMPARE(r.written(), QStringLiteral("1D4901") + kPcRegistSetFrame);
        QCOMPARE(int(Common.RequestCode), 1);  // the check's own code stays
        QCOMPARE(bar.widths, (QList<int>{0, 20, 50, r.w().progressFull()}));
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }

    // Both registration buttons, each with both answers to the model question. On No only the
    // query has been sent; on Yes the frame of the pressed button follows it.
    void registButtonsModelCheck_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("sent");
        QTest::newRow("register, stop") << 0 << int(vbNo) << "1D4901";
        QTest::newRow("register, go on") << 0 << int(vbYes) << QString("1D4901") + kPcRegistSetFrame;
        QTest::newRow("initial, stop") << 1 << int(vbNo) << "1D4901";
        QTest::newRow("initial, go on") << 1 << int(vbYes) << QString("1D4901") + kPcRegistInitFrame;
    }
    void registButtonsModelCheck()
    {
        QFETCH(int, which);
        QFETCH(int, answer);
        QFETCH(QString, sent);
        Rig r(true);
        r.modelReply = QByteArray(1, '\x40');
        r.w().MnuSetModelCheck->setChecked(true);
        // The answers are taken in order: OK for the button's own question, then the row's answer
        // for the model question.
        r.boxes().script << vbOK << MsgBoxResult(answer);
        (which == 0 ? r.t().CmdPCRegistSet : r.t().CmdPCRegistInit)->click();
        QCOMPARE(r.boxes().titles(), (QStringList{"Printer Customization", "Register"}));
        QCOMPARE(r.written(), sent);
        // The refusal is left in CancelFlag, and it is cleared or stays clear when the user goes
        // on.
        QCOMPARE(Common.CancelFlag, answer == vbNo);
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }

    // Returning to the initial set takes the same path as registering, with its own frame, its own
    // request code and one more step of the bar at 100.
    void registInit()
    {
        Rig r;
        r.pick(4, 1);
        // In the immediate way the pick has already sent its command, so the line is emptied
        // before the button is tried.
        r.serial->written.clear();
        WidthRecorder bar(r.w().ShpProgress);
        r.boxes().script << vbOK;
        r.t().CmdPCRegistInit->click();
        QCOMPARE(r.boxes().titles(), QStringList{"Printer Customization"});
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("Restoring the printer customization to the initial setting."));
        QCOMPARE(r.written(), QStringLiteral("1D4901") + kPcRegistInitFrame);
        QCOMPARE(int(Common.RequestCode), 15);
        QCOMPARE(bar.widths, (QList<int>{0, 20, 50, 100, r.w().progressFull()}));
        QCOMPARE(r.rows().size(), 1);  // the list still tells what was sent
        QVERIFY(!AtRegDialog());
        r.boxes().clear();
        r.serial->written.clear();
        r.t().CmdPCRegistInit->click();  // Cancel
        QVERIFY(r.serial->written.isEmpty());
    }

    void printerReset_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("immediate way clears") << false << QStringList{"Initial Command", "Clear List"} << 0;
        QTest::newRow("collecting way keeps") << true << QStringList{"Initial Command"} << 1;
    }
    // The reset makes the list of sent settings obsolete in the immediate way, so it offers to
    // clear it. A collected list has its own life and stays.
    void printerReset()
    {
        QFETCH(bool, special);
        QFETCH(QStringList, titles);
        QFETCH(int, rowsAfter);
        Rig r(special);
        r.pick(4, 1);
        r.serial->written.clear();
        WidthRecorder bar(r.w().ShpProgress);
        // Two answers are queued for both rows; the collecting way asks once and leaves the second
        // unused.
        r.boxes().script << vbOK << vbOK;
        r.t().CmdInitCommand->click();
        QCOMPARE(r.boxes().titles(), titles);
        QCOMPARE(r.boxes().boxes[0].text, QStringLiteral("Sending the Initial command."));
        if (titles.size() > 1)
            QCOMPARE(r.boxes().boxes[1].text, QStringLiteral("Clearing the List for Printer customization."));
        // The hex escape ends at the @ sign, which is no hex digit, so this is ESC and @ followed
        // by a line of readable text and the paper feed.
        QCOMPARE(r.serial->written, QByteArray("\n\x1b@Printer Initialization\n\n\n\n\n\n"));
        QCOMPARE(r.rows().size(), rowsAfter);
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("%1/50").arg(rowsAfter));
        QList<int> expected{0, 60};
        // The step at 80 belongs to clearing the list, so it appears only in the immediate way.
        if (!special) expected << 80;
        expected << r.w().progressFull();
        QCOMPARE(bar.widths, expected);
        QVERIFY(r.w().isEnabled());
    }

    // Follows one list through moving and deleting. After each step the rows, the selection, the
    // buttons and the command label have to agree.
    void listEditing()
    {
        Rig r(true);
        PcTab& t = r.t();
        r.pick(4, 1);   // Bold
        r.pick(5, 2);   // Under Line
        r.pick(7, 1);   // Reverse
        // A new row becomes the selected one. As it is the last, it can move up (button 0) but not
        // down (button 1).
        QCOMPARE(t.LstPrnCustom->currentRow(), 2);
        QVERIFY(t.CmdPCUpDown[0]->isEnabled());
        QVERIFY(!t.CmdPCUpDown[1]->isEnabled());
        QCOMPARE(t.LblPCCmds->text(), QStringLiteral("1D 42 01 "));

        t.LstPrnCustom->setCurrentRow(0);  // the user selects row 0
        QVERIFY(!t.CmdPCUpDown[0]->isEnabled());
        QVERIFY(t.CmdPCUpDown[1]->isEnabled());
        QCOMPARE(t.LblPCCmds->text(), QStringLiteral("1B 45 01 "));
        // Swaps rows 0 and 1 in all parallel forms, and the selection travels with the moved row
        // to index 1.
        t.CmdPCUpDown[1]->click();
        QCOMPARE(r.rows(), (QStringList{" Under Line >>  2 dots", " Bold Char >>  Valid", " Reverse Char >>  Valid"}));
        QCOMPARE(PrintConfigListLines(), (QStringList{"PCUnderLine= 2", "PCBold= Valid", "PCReverse= Valid"}));
        QCOMPARE(t.LstPrnCustom->currentRow(), 1);
        QVERIFY(t.CmdPCUpDown[0]->isEnabled());
        QVERIFY(t.CmdPCUpDown[1]->isEnabled());

        t.LstPrnCustom->setCurrentRow(2);
        // With the last row gone the selection falls back to the new last row: index 2 becomes 1.
        t.CmdPCDel->click();  // the last of three
        QCOMPARE(r.rows().size(), 2);
        QCOMPARE(t.LstPrnCustom->currentRow(), 1);
        QCOMPARE(t.LblPCCount->text(), QStringLiteral("2/50"));
        QVERIFY(!t.CmdPCUpDown[1]->isEnabled());
        t.LstPrnCustom->setCurrentRow(0);
        // Deleting the first row moves the later one up, and the slot it left is emptied so that
        // no old command remains behind the end of the list.
        t.CmdPCDel->click();  // the first of two
        QCOMPARE(r.rows(), QStringList{" Bold Char >>  Valid"});
        QCOMPARE(PcList.PrnCustomCmd[0], QStringLiteral("1B4501"));
        QVERIFY(PcList.PrnCustomCmd[1].isEmpty());
        QCOMPARE(t.LstPrnCustom->currentRow(), 0);
        t.CmdPCDel->click();  // the only one: no question
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.rows().size(), 0);
        QCOMPARE(t.LblPCCount->text(), QStringLiteral("0/50"));
        QVERIFY(!t.CmdPCDel->isEnabled());
        QVERIFY(!t.CmdPCUpDown[0]->isEnabled());
        QVERIFY(!t.CmdPCUpDown[1]->isEnabled());
        QVERIFY(t.LblPCCmds->text().isEmpty());
        // Rules out start-up as the reason for the missing question, since clearing during
        // start-up asks nothing either.
        QVERIFY(!Common.StartUpMode);
        QVERIFY(r.serial->written.isEmpty());
    }

    void clearAsks()
    {
        Rig r(true);
        r.pick(4, 1);
        // The same setting may be listed twice; the second pick adds a row and does not replace
        // the first.
        r.pick(4, 0);
        r.t().CmdPCClear->click();  // Cancel
        QCOMPARE(r.boxes().titles(), QStringList{"Clear List"});
        QCOMPARE(r.rows().size(), 2);
        r.boxes().script << vbOK;
        r.t().CmdPCClear->click();
        QCOMPARE(r.rows().size(), 0);
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("0/50"));
        QVERIFY(PcList.PrnCustomLine[0].isEmpty());
        // Not interactive: no question.
        r.pick(4, 1);
        r.boxes().clear();
        // The handler reads this flag to decide whether to ask; it is set back right after the
        // call because it is shared by the whole program.
        Common.Interactive = false;
        CmdPCClear_Click();
        Common.Interactive = true;
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.rows().size(), 0);
    }

    // Before the first activation the list is emptied without a question.
    void clearDuringStartUp()
    {
        ProgramOptions o;
        o.serial = std::make_unique<FakeSerial>();
        // Without the first activation the program stays in start-up mode, which is the state this
        // test needs.
        o.activate = false;
        Program p(std::move(o));
        QVERIFY(Common.StartUpMode);
        QVERIFY(p.boxes.boxes.isEmpty());
        // Fills the list directly, without a setting button, so that there is something to clear.
        PcListAdd(PcList, " x", "1B4501", "PCBold= Valid");
        CmdPCClear_Click();
        QVERIFY(p.boxes.boxes.isEmpty());
        QCOMPARE(PcList.count(), 0);
        QCOMPARE(p.window().pc.LblPCCount->text(), QStringLiteral("0/50"));
    }

    // Changes settings in several ways, then checks that the button restores record and controls
    // but leaves the list alone and sends nothing.
    void initialView()
    {
        Rig r(true);
        PcTab& t = r.t();
        r.pick(28, 10);
        QCOMPARE(t.LblPCASB->text(), QStringLiteral("Offline, PNE/PE"));
        r.pick(14, 100);
        t.TxtPCTabPosition->setText(QStringLiteral("3"));
        t.CmdPCListSet[16]->click();
        t.ChkPCKnjULine->setChecked(true);
        t.CboPCKnjSizeX->setCurrentIndex(1);
        t.CboPCKnjSizeY->setCurrentIndex(1);
        CmdPCListSet_Click(24);  // the Japanese page is withdrawn in English
        // Hex 8C is 80 for the underline plus 08 and 04 for the two doubled sizes. It is entry 3
        // because three settings were listed before it.
        QCOMPARE(PcList.PrnCustomCmd[3], QStringLiteral("1C218C"));
        r.w().cv.ChkCVRegist->setChecked(false);
        // This choice never reached the record, so redrawing only the changed record values would
        // miss it.
        t.CboPCCodePage->setCurrentIndex(5);  // chosen, never pressed
        t.CmdPCInit->click();
        // The whole record must equal a default-constructed one, which also covers fields that
        // have no check of their own here.
        QCOMPARE(PrintConfig, PrintConfigState{});
        QCOMPARE(t.CboPCASB->currentIndex(), 2);
        QCOMPARE(t.LblPCASB->text(), QStringLiteral("Offline"));
        QCOMPARE(t.CboPCPrintArea->currentIndex(), 576);
        QCOMPARE(t.CboPCCodePage->currentIndex(), 0);
        QCOMPARE(t.CboPCKnjSizeX->currentIndex(), 0);
        QVERIFY(!t.ChkPCKnjULine->isChecked());
        QCOMPARE(t.TxtPCTabPosition->text(), QStringLiteral("7,15,23,31,39"));
        QVERIFY(r.w().cv.ChkCVRegist->isChecked());
        QCOMPARE(r.rows().size(), 4);
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(r.boxes().boxes.isEmpty());
    }

    // The ASB label follows the list, whoever selects.
    void asbLabel()
    {
        Rig r;
        r.t().CboPCASB->setCurrentIndex(7);
        // The index is a sum of bits: 1 drawer, 2 offline, 4 error, 8 PNE/PE. So 7 names the first
        // three, and the start value 2 gives Offline alone.
        QCOMPARE(r.t().LblPCASB->text(), QStringLiteral("Error, Offline\r\nDrawer"));
        QCOMPARE(int(PrintConfig.PcAsb), 2);  // only the button stores
    }

    // The settings-file hooks: a key sets the record, its control shows it,
    // and the button then lists exactly what the key said.
    void settingKeyThenButton()
    {
        Rig r(true);
        // Returns the number of the setting the key belongs to, which is what the show function
        // and the button need next. The value 12 is 8 plus 4: PNE/PE and error.
        QCOMPARE(ApplyPrintConfigSettingValue("PCGS__A", "12"), 28);
        ShowPrintConfigSetting(28);
        QCOMPARE(r.t().CboPCASB->currentIndex(), 12);
        QCOMPARE(r.t().LblPCASB->text(), QStringLiteral("Error, PNE/PE"));
        QCOMPARE(ApplyPrintConfigSettingValue("PCTABPOSITION", "07,9"), 16);
        ShowPrintConfigSetting(16);
        // The text is shown as the key gave it; only the button turns 07 into 7.
        QCOMPARE(r.t().TxtPCTabPosition->text(), QStringLiteral("07,9"));
        // The first number is kept, but 360 ends up as 0 in its list, and the button then lists
        // 120, 0.
        QCOMPARE(ApplyPrintConfigSettingValue("PCCALCPITCH", "120, 360"), 27);
        ShowPrintConfigSetting(27);
        QCOMPARE(r.t().CboPCCalcPitchX->currentIndex(), 120);
        QCOMPARE(r.t().CboPCCalcPitchY->currentIndex(), 0);
        CmdPCListSet_Click(28);
        CmdPCListSet_Click(16);
        CmdPCListSet_Click(27);
        QCOMPARE(PrintConfigListLines(),
                 (QStringList{"PCASB= 12", "PCTabPosition= 7,9", "PCCalcPitch= 120, 0"}));
        QCOMPARE(r.t().TxtPCTabPosition->text(), QStringLiteral("7,9"));
        QVERIFY(r.boxes().boxes.isEmpty());
    }

    // Every setting button lists its row with the command of the record.
    void everyButtonLists()
    {
        Rig r(true);
        // The list starts empty and the buttons run in number order, so row n belongs to setting
        // n. All 35 fit below the limit of 50.
        for (int n = 0; n < kPcSettingCount; ++n) CmdPCListSet_Click(n);
        QCOMPARE(r.rows().size(), 35);
        QCOMPARE(r.t().LblPCCount->text(), QStringLiteral("35/50"));
        for (int n = 0; n < kPcSettingCount; ++n) {
            // Builds the entry again from what the controls show, and expects the same command and
            // row text as the button produced.
            const PcEntry e = PrintConfigSet(n, PrintConfigShown(n));
            QCOMPARE(PcList.PrnCustomCmd[n], e.HexCommand);
            QCOMPARE(r.rows()[n], PcRowText(e.Title, e.ValueText));
        }
        QCOMPARE(PcList.PrnCustomCmd[28], QStringLiteral("1D6102"));
        QCOMPARE(PcList.PrnCustomCmd[29], QStringLiteral("1B63330F"));
        QCOMPARE(PcList.PrnCustomCmd[32], QStringLiteral("1D28440300140101"));
        // 576 is hex 0240 and goes out low byte first, as 40 02.
        QCOMPARE(PcList.PrnCustomCmd[14], QStringLiteral("1D574002"));
        QCOMPARE(r.rows()[14], QStringLiteral(" Print Area >> 576"));
        QVERIFY(r.boxes().boxes.isEmpty());
    }

    // No answer is queued, so each question is cancelled and each button shows exactly one box.
    // The titles stay English; only the texts are translated.
    void japaneseBoxes()
    {
        Rig r(true, true);
        r.t().CmdPCSend->click();
        r.t().CmdPCClear->click();
        r.t().CmdPCRegistSet->click();
        r.t().CmdPCRegistInit->click();
        r.t().CmdInitCommand->click();
        QCOMPARE(r.boxes().titles(), (QStringList{"Printer Customization", "Clear List", "Printer Customization",
                                                  "Printer Customization", "Initial Command"}));
        const QStringList texts{"プリンターカスタマイズ設定をプリンターに送信します。",
                                "プリンターカスタム設定リストをクリアします。",
                                "プリンターカスタマイズを登録し初期設定とします。",
                                "プリンターカスタマイズ設定を初期値に戻します。", "初期化コマンドを送信します。"};
        for (int i = 0; i < texts.size(); ++i) QCOMPARE(r.boxes().boxes[i].text, texts[i]);
        QVERIFY(r.serial->written.isEmpty());
    }
};

// Makes the application object that widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPcTab)
#include "tst_pc_tab.moc"
