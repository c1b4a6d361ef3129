// The interface dialog: its lists and positions, the LAN field checks, the
// printer list, Set against Cancel, and the link closed and reopened around it.
#include "TestSupport.h"

#include "link/DlgIFSet.h"
#include "link/LinkControl.h"
#include "link/WinDCont.h"
#include "platform/PrintQueue.h"
#include "platform/core/SerialControl.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// The three texts of an entry are the printer's name, its driver and its port, as printerList
// checks them on the labels. The order matters, because the first printer becomes the output
// printer at start-up.
QList<InstalledPrinter> twoPrinters()
{
    return {{"hrv450", "Local Raw Printer", "socket://127.0.0.1:9"},
            {"office", "Generic Text", "lpd://127.0.0.1/queue"}};
}

// The switches are the management mode, which unlocks the LAN option, and the Japanese texts. The
// last argument runs before the main window's first activation, for tests that need another
// interface by then.
struct Rig : vxtest::QueueRig {
    Rig(QList<InstalledPrinter> printers = twoPrinters(), bool special = true, bool japanese = false,
        const std::function<void()>& beforeActivation = {})
        : QueueRig(std::move(printers), special, japanese, beforeActivation)
    {
    }
    // A failed QCOMPARE leaves the test function at once and skips its own clean-up. Clearing the
    // driver here keeps a function that refers to dead local variables from being called by the
    // next test.
    ~Rig() { setIFSetDialogDriver({}); }
};

// Runs the Set menu's interface item with a user who acts on the dialog.
void runDialog(const std::function<void(DlgIFSet&)>& user)
{
    // The driver stands in for the user and must be in place before the menu item runs, since the
    // dialog is opened and answered within that call. Afterwards it is removed again, so that
    // other dialogs are not answered by it.
    setIFSetDialogDriver(user);
    MnuSetInterface_Click();
    setIFSetDialogDriver({});
}
}  // namespace

class TestIFSet : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTheSettings()
    {
        Rig r;
        // The constructor fills the dialog from Common, so the tests can look at the fields
        // without showing it.
        DlgIFSet d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Set Interface"));
        // The flag is set as soon as the dialog exists, so every way of leaving other than Set
        // counts as a cancel.
        QVERIFY(Common.CancelFlag);
        QVERIFY(d.OptSerialIF->isChecked());
        QCOMPARE(d.OptSerialIF->text(), QStringLiteral("Serial Interface"));
        QCOMPARE(d.OptDriverIF->text(), QStringLiteral("Windows Driver"));
        QCOMPARE(d.CboLPTPort->currentIndex(), 0);
        // The list covers 0 to 255, so the position in it is the delay itself.
        QCOMPARE(d.CboLPTDelay->count(), 256);
        QCOMPARE(d.CboLPTDelay->currentIndex(), 0);
        // The leading blanks belong to the list texts; a comparison without them fails.
        QCOMPARE(d.CboCOMPort->currentText(), QStringLiteral(" COM1:"));
        QCOMPARE(d.CboCOMBaud->currentText(), QStringLiteral(" 19,200bps"));
        QCOMPARE(d.CboCOMParity->currentText(), QStringLiteral(" Non"));
        QCOMPARE(d.CboCOMBitLen->currentText(), QStringLiteral(" 8bits"));
        QCOMPARE(d.CboCOMCont->currentText(), QStringLiteral(" DTR/DSR"));
        QCOMPARE(d.CboTimeOut->currentText(), QStringLiteral("  7 sec."));
        QCOMPARE(d.TxtLANSendPort->text(), QStringLiteral("9100"));
        QCOMPARE(d.TxtLANRecPort->text(), QStringLiteral("9101"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(d.TxtLANPrnIP[i]->text(), QString::number(CommonState::DefaultLanPrinterIp()[i]));
        QVERIFY(d.OptLANIF->isEnabled());
        QVERIFY(d.CmdCancel->isEnabled());
    }

    void storedValuesShowTheirPosition_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("LPT3") << "LptPort" << 3 << "CboLPTPort" << " LPT3: (&h3BC)";
        QTest::newRow("delay 200") << "LptDelay" << 200 << "CboLPTDelay" << " 200";
        QTest::newRow("COM8") << "ComPort" << 8 << "CboCOMPort" << " COM8:";
        // Speeds are stored in hundreds: 24 stands for 2,400 bps and 192 for 19,200 bps.
        QTest::newRow("2400") << "ComBaud" << 24 << "CboCOMBaud" << "  2,400bps";
        // 1152 would be 115,200 bps, which the dialog does not offer, so it shows 19,200 instead.
        QTest::newRow("unknown speed") << "ComBaud" << 1152 << "CboCOMBaud" << " 19,200bps";
        QTest::newRow("even") << "ComParity" << 2 << "CboCOMParity" << " Even";
        QTest::newRow("7 bits") << "ComBitLen" << 7 << "CboCOMBitLen" << " 7bits";
        QTest::newRow("xon/xoff") << "ComCont" << 1 << "CboCOMCont" << " Xon/Xoff";
        QTest::newRow("60 s") << "IfTimeOut" << 60 << "CboTimeOut" << " 60 sec.";
        // An unknown time-out falls to 3 seconds, not to the 7 that a new start shows.
        QTest::newRow("unknown time-out") << "IfTimeOut" << 4 << "CboTimeOut" << "  3 sec.";
        // Parity has no such fall-back: a value outside the list selects nothing and the box stays
        // empty.
        QTest::newRow("parity out of range") << "ComParity" << 9 << "CboCOMParity" << "";
    }
    void storedValuesShowTheirPosition()
    {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(QString, combo);
        QFETCH(QString, shown);
        Rig r;
        if (setting == "LptPort") Common.LptPort = quint8(value);
        if (setting == "LptDelay") Common.LptDelay = quint8(value);
        if (setting == "ComPort") Common.ComPort = quint8(value);
        if (setting == "ComBaud") Common.ComBaud = qint16(value);
        if (setting == "ComParity") Common.ComParity = quint8(value);
        if (setting == "ComBitLen") Common.ComBitLen = quint8(value);
        if (setting == "ComCont") Common.ComCont = quint8(value);
        if (setting == "IfTimeOut") Common.IfTimeOut = value;
        DlgIFSet d;
        // The box is looked up by object name, so each control's object name must match the text
        // in the data.
        auto* c = d.findChild<QComboBox*>(combo);
        QVERIFY(c);
        QCOMPARE(c->currentText(), shown);
        // Set stores what is shown; a setting that showed nothing stays.
        d.CmdSet_Click();
        // Pressing Set without touching anything still replaces an unknown speed by the one shown,
        // so 1152 becomes 192. Parity 9 survives, because an empty box stores nothing.
        if (setting == "ComBaud") QCOMPARE(int(Common.ComBaud), value == 1152 ? 192 : value);
        if (setting == "IfTimeOut") QCOMPARE(Common.IfTimeOut, value == 4 ? 3 : value);
        if (setting == "ComParity") QCOMPARE(int(Common.ComParity), value);
        if (setting == "LptDelay") QCOMPARE(int(Common.LptDelay), value);
    }

    void setStoresEverySetting()
    {
        Rig r;
        DlgIFSet d;
        d.OptParallelIF->setChecked(true);
        d.CboLPTPort->setCurrentIndex(1);
        d.CboLPTDelay->setCurrentIndex(17);
        d.CboCOMPort->setCurrentIndex(3);
        d.CboCOMBaud->setCurrentIndex(4);
        d.CboCOMParity->setCurrentIndex(1);
        d.CboCOMBitLen->setCurrentIndex(0);
        d.CboCOMCont->setCurrentIndex(1);
        d.CboTimeOut->setCurrentIndex(9);
        d.TxtLANSendPort->setText("1234");  // not the LAN option: not stored
        d.CmdSet->click();
        QVERIFY(!Common.CancelFlag);
        QCOMPARE(int(Common.Interface), int(IfParallel));
        // Port numbers start at 1 and list positions at 0, so position 1 is LPT2 and position 3 is
        // COM4. The delay below is stored as its position.
        QCOMPARE(int(Common.LptPort), 2);
        QCOMPARE(int(Common.LptDelay), 17);
        QCOMPARE(int(Common.ComPort), 4);
        QCOMPARE(int(Common.ComBaud), 384);
        QCOMPARE(int(Common.ComParity), 1);
        QCOMPARE(int(Common.ComBitLen), 7);
        QCOMPARE(int(Common.ComCont), 1);
        // The time-out is stored in seconds and not as a position: position 9 is 45.
        QCOMPARE(Common.IfTimeOut, 45);
        QCOMPARE(Common.LanSendPortNumber, 9100);
        QVERIFY(Common.NoLanPrinter);
    }

    void optionsGiveInterface_data()
    {
        QTest::addColumn<QString>("option");
        // These numbers are the stored values of Common.Interface and must stay as they are for
        // settings already saved by users.
        QTest::addColumn<int>("interface");
        QTest::addColumn<bool>("noLanPrinter");
        QTest::newRow("serial") << "OptSerialIF" << 0 << true;
        QTest::newRow("parallel") << "OptParallelIF" << 1 << true;
        QTest::newRow("usb") << "OptUSBIF" << 2 << true;
        QTest::newRow("driver") << "OptDriverIF" << 3 << true;
        QTest::newRow("lan") << "OptLANIF" << 4 << false;
    }
    void optionsGiveInterface()
    {
        QFETCH(QString, option);
        QFETCH(int, interface);
        QFETCH(bool, noLanPrinter);
        Rig r;
        // The flag starts as the opposite of what is expected, so the row passes only if Set
        // really writes it.
        Common.NoLanPrinter = !noLanPrinter;
        DlgIFSet d;
        d.findChild<QRadioButton*>(option)->setChecked(true);
        d.CmdSet->click();
        QCOMPARE(int(Common.Interface), interface);
        QCOMPARE(Common.NoLanPrinter, noLanPrinter);
    }

    void lanChecks_data()
    {
        QTest::addColumn<QStringList>("fields");  // send, receive, four octets
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<int>>("stored");   // when taken: send, receive, octets
        // The octets of this row show that 0 is fine in the second and third place; the next rows
        // show that it is refused in the first.
        QTest::newRow("loopback") << QStringList{"5000", "5001", "127", "0", "0", "1"} << true
                                  << QList<int>{5000, 5001, 127, 0, 0, 1};
        QTest::newRow("zero in the third octet")
            << QStringList{"9100", "9101", "127", "1", "0", "20"} << true << QList<int>{9100, 9101, 127, 1, 0, 20};
        QTest::newRow("first octet 0") << QStringList{"5000", "5001", "0", "1", "1", "1"} << false << QList<int>{};
        QTest::newRow("all valid") << QStringList{"5000", "5001", "127", "1", "2", "3"} << true
                                   << QList<int>{5000, 5001, 127, 1, 2, 3};
        // Ports run from 1 to 9999, and 255 is the highest octet. Rows further down step just
        // outside, with 0, 10000 and 256.
        QTest::newRow("limits") << QStringList{"1", "9999", "1", "255", "255", "1"} << true
                                << QList<int>{1, 9999, 1, 255, 255, 1};
        // Fractions are rounded, not cut off: 9100.6 gives 9101, 9101.5 gives 9102 and 10.4 gives
        // 10. The limits apply to such fields as well.
        QTest::newRow("fraction rounds") << QStringList{"9100.6", "9101.5", "10.4", "1", "1", "1"} << true
                                         << QList<int>{9101, 9102, 10, 1, 1, 1};
        QTest::newRow("port 0") << QStringList{"0", "5001", "127", "1", "1", "1"} << false << QList<int>{};
        QTest::newRow("port 10000") << QStringList{"5000", "10000", "127", "1", "1", "1"} << false << QList<int>{};
        QTest::newRow("octet 256") << QStringList{"5000", "5001", "127", "1", "256", "1"} << false << QList<int>{};
        QTest::newRow("text") << QStringList{"5000", "5001", "abc", "1", "1", "1"} << false << QList<int>{};
        QTest::newRow("empty") << QStringList{"5000", "", "127", "1", "1", "1"} << false << QList<int>{};
        // A cleared or mistyped octet is refused, not read as 0: the address
        // must not silently become another one.
        QTest::newRow("empty octet") << QStringList{"5000", "5001", "127", "1", "", "20"} << false << QList<int>{};
        QTest::newRow("text octet") << QStringList{"5000", "5001", "127", "1", "x", "20"} << false << QList<int>{};
        // A number followed by other text is taken up to that text, so "5000x" is 5000 and "9z" is
        // 9. Text without a leading number is refused, as in the rows before.
        QTest::newRow("trailing text") << QStringList{"5000x", "5001", "127", "1", "1", "9z"} << true
                                       << QList<int>{5000, 5001, 127, 1, 1, 9};
    }
    void lanChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, taken);
        QFETCH(QList<int>, stored);
        Rig r;
        // Non-default values before, so that a fall-back is visible.
        Common.LanSendPortNumber = 7000;
        Common.LanReceivePortNumber = 7001;
        Common.LanPrinterIp = {127, 0, 0, 9};
        DlgIFSet d;
        d.OptLANIF->setChecked(true);
        d.TxtLANSendPort->setText(fields[0]);
        d.TxtLANRecPort->setText(fields[1]);
        for (int i = 0; i < 4; ++i) d.TxtLANPrnIP[i]->setText(fields[2 + i]);
        d.CmdSet->click();
        QVERIFY(r.program->boxes.boxes.isEmpty());  // silently
        // One bad field is enough to drop all six. The ports and the address then go to their
        // defaults, not back to the 7000 and 7001 stored before and not to the valid ones among
        // the new entries.
        if (!taken) stored = {9100, 9101};
        if (!taken)
            for (qint16 o : CommonState::DefaultLanPrinterIp()) stored << o;
        QCOMPARE(Common.LanSendPortNumber, stored[0]);
        QCOMPARE(Common.LanReceivePortNumber, stored[1]);
        // The expected list holds the two ports first, so the octets start at place 2.
        for (int i = 0; i < 4; ++i) QCOMPARE(int(Common.LanPrinterIp[i]), stored[2 + i]);
    }

    void printerList()
    {
        Rig r;
        QCOMPARE(Common.DriverPrinter, QStringLiteral("hrv450"));  // the first, from start-up
        DlgIFSet d;
        QCOMPARE(d.CboPrinters->count(), 2);
        QCOMPARE(d.CboPrinters->itemText(1), QStringLiteral("office"));
        QCOMPARE(d.CboPrinters->currentIndex(), 0);
        // The driver name is shown in brackets, the port as it is.
        QCOMPARE(d.LblDriverName->text(), QStringLiteral("(Local Raw Printer)"));
        QCOMPARE(d.LblDriverPort->text(), QStringLiteral("socket://127.0.0.1:9"));
        QVERIFY(d.OptDriverIF->isEnabled());
        // Changing the selection updates the labels and the output printer at once, without Set.
        d.CboPrinters->setCurrentIndex(1);
        QCOMPARE(d.LblDriverName->text(), QStringLiteral("(Generic Text)"));
        QCOMPARE(d.LblDriverPort->text(), QStringLiteral("lpd://127.0.0.1/queue"));
        QCOMPARE(OutputPrinter().deviceName, QStringLiteral("office"));
    }

    void cancelStoresNothingButThePrinter()
    {
        Rig r;
        runDialog([](DlgIFSet& d) {
            // The printer takes effect when it is selected, so Cancel cannot take it back. The
            // interface and speed changed next to it are only read by Set and are lost.
            d.CboPrinters->setCurrentIndex(1);
            d.OptUSBIF->setChecked(true);
            d.CboCOMBaud->setCurrentIndex(0);
            d.CmdCancel->click();
        });
        QVERIFY(Common.CancelFlag);
        QCOMPARE(int(Common.Interface), int(IfSerial));
        QCOMPARE(int(Common.ComBaud), 192);
        QCOMPARE(Common.DriverPrinter, QStringLiteral("office"));
        QCOMPARE(OutputPrinter().port, QStringLiteral("lpd://127.0.0.1/queue"));
        // Opening the dialog again makes the first printer the output printer.
        DlgIFSet d;
        // Building the dialog selects the first entry of the list, and that selection makes it the
        // output printer, so "office" is replaced before the user does anything.
        QCOMPARE(Common.DriverPrinter, QStringLiteral("hrv450"));
    }

    void withoutPrinters()
    {
        // With no printer installed, serial is chosen before the first activation, and the driver
        // interface is put in only afterwards, when the dialog has to deal with it.
        Rig r({}, true, false, [] { Common.Interface = IfSerial; });
        QVERIFY(Common.NoDriverPrinter);
        Common.Interface = IfWinDriver;  // as a stored value would be
        DlgIFSet d;
        QVERIFY(!d.OptDriverIF->isEnabled());
        QCOMPARE(d.CboPrinters->count(), 0);
        QVERIFY(d.LblDriverName->text().isEmpty());
        QVERIFY(d.LblDriverPort->text().isEmpty());
        // The stored interface cannot be used without a printer, so the dialog offers serial in
        // its place.
        QVERIFY(d.OptSerialIF->isChecked());
        // Cancelling would keep the unusable driver interface, so the button is off and the user
        // has to press Set.
        QVERIFY(!d.CmdCancel->isEnabled());
        QSignalSpy rejected(&d, &QDialog::rejected);
        // Escape and the close box end in reject and not in the Cancel button, so they must be
        // held back separately. No rejected signal means that the dialog stayed open.
        d.reject();  // Escape or the close box
        QCOMPARE(rejected.count(), 0);
        d.CmdSet->click();
        QCOMPARE(int(Common.Interface), int(IfSerial));
    }

    void printersGoneSinceStart()
    {
        Rig r;
        QVERIFY(!Common.NoDriverPrinter);
        // The printers were there at start-up. The dialog asks the queue again when it is built,
        // so it notices that they are gone and corrects the flag that was set then.
        r.queue->answers = false;  // the scheduler went away
        DlgIFSet d;
        QVERIFY(!d.OptDriverIF->isEnabled());
        QVERIFY(Common.NoDriverPrinter);
    }

    void lanOptionOnlyInManagementMode()
    {
        Rig r(twoPrinters(), false);
        DlgIFSet d;
        QVERIFY(!d.OptLANIF->isEnabled());
        // A stored LAN interface is still shown as selected outside management mode, although the
        // option cannot be chosen. A second dialog is built because the settings are read only on
        // construction.
        Common.Interface = IfLAN;
        DlgIFSet stored;
        QVERIFY(!stored.OptLANIF->isEnabled());
        QVERIFY(stored.OptLANIF->isChecked());
    }

    void japaneseTexts()
    {
        Rig r(twoPrinters(), true, true);
        QVERIFY(Common.Language);
        // The font name is set before the dialog is built, as the dialog applies it to itself and
        // its controls while loading.
        Common.DisplayFontName = QStringLiteral("Noto Sans CJK JP");
        DlgIFSet d;
        QCOMPARE(d.OptSerialIF->text(), QStringLiteral("シリアルＩ／Ｆ"));
        QCOMPARE(d.OptParallelIF->text(), QStringLiteral("パラレルＩ／Ｆ"));
        QCOMPARE(d.OptUSBIF->text(), QStringLiteral("ＵＳＢＩ／Ｆ"));
        QCOMPARE(d.OptDriverIF->text(), QStringLiteral("Ｗｉｎｄｏｗｓドライバ"));
        QCOMPARE(d.OptLANIF->text(), QStringLiteral("ＬＡＮＩ／Ｆ"));
        QCOMPARE(d.CmdSet->text(), QStringLiteral("設定"));
        QCOMPARE(d.CmdCancel->text(), QStringLiteral("キャンセル"));
        QCOMPARE(d.font().family(), Common.DisplayFontName);
        QCOMPARE(d.OptLANIF->font().family(), Common.DisplayFontName);
        QCOMPARE(d.CmdCancel->font().family(), Common.DisplayFontName);
        // The time-out entries are the same in both languages.
        QCOMPARE(d.CboTimeOut->currentText(), QStringLiteral("  7 sec."));
    }

    void linkClosedAndReopenedAroundTheDialog()
    {
        Rig r;
        QVERIFY(LinkIsOpen());
        QVERIFY(r.serial->isOpen);
        // Data left in the receive buffer belongs to the old connection and must be gone once the
        // link is reopened.
        Common.ReceiveBuffer = QStringLiteral("37");
        // It starts as true, so the test also fails if the user function is never called.
        bool openDuring = true;
        runDialog([&](DlgIFSet& d) {
            // The port has to be closed while the dialog is up, because Set may change the
            // settings it is opened with.
            openDuring = r.serial->isOpen;
            d.CboCOMBaud->setCurrentIndex(2);
            d.CmdSet->click();
        });
        QVERIFY(!openDuring);
        QVERIFY(r.serial->isOpen);
        // Position 2 in the speed list is 9,600 bps. The reopened port carries it, so the link is
        // opened after Set has stored the value and not before.
        QCOMPARE(r.serial->Settings, QStringLiteral("9600,n,8,1"));
        QVERIFY(LinkIsOpen());
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QVERIFY(r.program->boxes.boxes.isEmpty());
    }

    void closedLinkStaysClosed()
    {
        Rig r;
        // The user closes the link by hand first. The dialog reopens only a link that was open
        // when it was called.
        MnuViewCloseSignal_Click();
        QVERIFY(!r.serial->isOpen);
        runDialog([](DlgIFSet& d) {
            d.OptParallelIF->setChecked(true);
            d.CmdSet->click();
        });
        QVERIFY(!LinkIsOpen());
        // A new interface does not bring up its panel while the link is closed.
        QVERIFY(r.w().link.FraParallelIF->isHidden());
        // The menu follows the new interface even so: these two items are available for parallel,
        // and going back to serial turns the reset item off again.
        QVERIFY(r.w().MnuFileSendReset->isEnabled());
        QVERIFY(r.w().MnuFileSendDeviceName->isEnabled());
        runDialog([](DlgIFSet& d) {
            d.OptSerialIF->setChecked(true);
            d.CmdSet->click();
        });
        QVERIFY(!r.w().MnuFileSendReset->isEnabled());
        QVERIFY(!r.serial->isOpen);
    }

    void driverNoticeOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("set") << true << false;
        QTest::newRow("set, japanese") << true << true;
        QTest::newRow("cancel") << false << false;
    }
    void driverNoticeOnlyWhenConfirmed()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, japanese);
        // The driver interface is chosen before the first activation, so the link starts on it and
        // the start-up notice appears.
        Rig r(twoPrinters(), true, japanese, [] { Common.Interface = IfWinDriver; });
        // The first activation always tells.
        QCOMPARE(r.w().link.LblUSBCondition->text(), QStringLiteral("hrv450\r\nsocket://127.0.0.1:9"));
        // The start-up notice is removed, so that the boxes counted below come from the dialog
        // alone.
        r.program->boxes.clear();
        runDialog([confirm](DlgIFSet& d) {
            if (confirm)
                d.CmdSet->click();
            else
                d.CmdCancel->click();
        });
        // After either button the link is open again and its panel is back; only the notice
        // depends on Set.
        QVERIFY(!r.w().link.FraUSBIF->isHidden());
        QCOMPARE(r.w().link.FraUSBIF->title(), QStringLiteral("Windows Driver"));
        if (!confirm) {
            QVERIFY(r.program->boxes.boxes.isEmpty());
            return;
        }
        // Comparing the whole list of titles also proves that the notice appears just once.
        QCOMPARE(r.program->boxes.titles(), QStringList{"Windows Driver use"});
        const MsgBoxRequest b = r.program->boxes.boxes.first();
        QCOMPARE(b.style, unsigned(vbOKOnly | vbInformation));
        QCOMPARE(b.text, japanese ? QStringLiteral("Ｗｉｎｄｏｗｓドライバを使用します。出力プリンター等に注意してください。")
                                  : QStringLiteral("Port is set to Windows driver. Please take care to use and the "
                                                   "output operation."));
    }

    void menuItemOpensTheDialog()
    {
        Rig r;
        int shown = 0;
        setIFSetDialogDriver([&](DlgIFSet& d) {
            ++shown;
            d.CmdCancel->click();
        });
        // This goes through the menu action itself, unlike runDialog, and so proves that the item
        // is connected to the dialog. The counter shows that one trigger opens it once.
        r.w().MnuSetInterface->trigger();
        setIFSetDialogDriver({});
        QCOMPARE(shown, 1);
        QVERIFY(LinkIsOpen());
    }

    void modalDialogAnswersItsButtons()
    {
        // The real modal loop, pressed by a timer.
        Rig r;
        // No dialog driver is set here. The timer must be started first, because the call below
        // returns only when the dialog has closed; the dialog's own event loop then lets the timer
        // fire.
        QTimer::singleShot(50, [] {
            auto* d = qobject_cast<DlgIFSet*>(QApplication::activeModalWidget());
            // A failure here leaves only the timer function, not the test.
            QVERIFY(d);
            d->OptUSBIF->setChecked(true);
            d->CmdSet->click();
        });
        MnuSetInterface_Click();
        QCOMPARE(int(Common.Interface), int(IfUSB));
        QVERIFY(!r.w().link.FraUSBIF->isHidden());
        QCOMPARE(r.w().link.FraUSBIF->title(), QStringLiteral("USB Interface"));
    }
};

// Real widgets need an application object and events, which this main creates, unlike the one
// without an application in the font tests.
QTEST_MAIN(TestIFSet)
#include "tst_ifset.moc"
