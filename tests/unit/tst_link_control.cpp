// Opening and closing the links from the View menu and the life cycle, the
// signal timing, the lamps of the monitor, the parallel-only commands, and the
// driver, USB and LAN panels.
#include "TestSupport.h"

#include "link/Dispatch.h"
#include "link/LinkControl.h"
#include "link/WinDCont.h"
#include "link/core/LanCore.h"
#include "platform/PrintQueue.h"
#include "platform/core/SerialControl.h"
#include "platform/core/SocketControl.h"
#include "settings/InfoTab.h"
#include "settings/MemSwTab.h"
#include "platform/core/Clock.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QGroupBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>
#include <optional>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// Runs the whole program against a fake serial port and a fake print queue and checks how its
// links open, suspend, close and report failure. The settings live in the global Common and are
// written before the first activation, because the link is opened from them at that point. A test
// then acts through menu actions, window states or direct calls such as SendHex and ReceiveData,
// and reads the outcome from Common, the widgets, the fakes and the recorded message boxes. LAN
// cases stay on the loopback address, with ports drawn by this helper.
quint16 freePort()
{
    QTcpServer s;
    // Port 0 lets the system pick an unused number. The listener ends with the function, so the
    // program under test can bind that port itself.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One raw printer named hrv450 and a loopback listen address are fixed for the tests here.
// Settings in Common belong in the callback, since a change made after construction comes too late
// for the first opening of the link.
struct Rig : vxtest::QueueRig {
    // The callback comes first here but after both flags in QueueRig, so keep the order in mind
    // when passing arguments on.
    explicit Rig(const std::function<void()>& beforeActivation = {}, bool special = true, bool japanese = false)
        : QueueRig({{"hrv450", "Local Raw Printer", "socket://127.0.0.1:9"}}, special, japanese, beforeActivation,
                   {QStringLiteral("LanListenAddress=127.0.0.1")})
    {
    }
};

// Returns a callback instead of writing Common at once, so that the values are set when the rig
// asks for them. The caller supplies the receive port because it needs the number later for its
// own checks.
std::function<void()> lanOnLoopback(quint16 receivePort)
{
    return [receivePort] {
        Common.Interface = IfLAN;
        Common.LanPrinterIp = {127, 0, 0, 1};
        // Drawn when the callback runs, so a test that needs the number reads it back from Common,
        // as lanPanelTexts does.
        Common.LanSendPortNumber = freePort();
        Common.LanReceivePortNumber = receivePort;
    };
}

// The panel that belongs to each link, and whether the monitor runs on it.
QGroupBox* panelOf(MainWindow& w, int interface)
{
    // The Windows driver and USB share one panel, reached through the default branch.
    switch (interface) {
    case IfSerial: return w.link.FraSerialIF;
    case IfParallel: return w.link.FraParallelIF;
    case IfLAN: return w.link.FraLANIF;
    default: return w.link.FraUSBIF;
    }
}
}  // namespace

// Each slot ending in _data fills the table for the slot of the same name, and the names in QFETCH
// must match its columns. The rig is a local object, so each row starts its own program.
class TestLinkControl : public QObject {
    Q_OBJECT
private slots:
    // The item column is the index in the timing menu. Values that no item offers, such as 250 and
    // -1, fall back to 200 ms and item 0.
    void signalTimingAtFirstActivation_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("interval");
        QTest::newRow("200") << 200 << 0 << 200;
        QTest::newRow("500") << 500 << 1 << 500;
        QTest::newRow("1500") << 1500 << 3 << 1500;
        QTest::newRow("3000") << 3000 << 5 << 3000;
        QTest::newRow("250 becomes 200") << 250 << 0 << 200;
        QTest::newRow("negative becomes 200") << -1 << 0 << 200;
    }
    void signalTimingAtFirstActivation()
    {
        QFETCH(int, stored);
        QFETCH(int, item);
        QFETCH(int, interval);
        // The stored value goes in before activation, which is where it is corrected: 250 must
        // come out as 200 in Common, in the timer and as the checked menu item.
        Rig r([stored] { Common.SignalTimer = qint16(stored); });
        QCOMPARE(int(Common.SignalTimer), interval);
        QCOMPARE(r.w().TmrIFSignal->interval(), interval);
        // Checks all six items, so a second one left checked also fails.
        for (int i = 0; i < 6; ++i) QCOMPARE(r.w().MnuSetSignalTiming[i]->isChecked(), i == item);
    }

    void signalTimingMenu()
    {
        Rig r;
        QCOMPARE(r.w().MnuSetSignalTiming[2]->text(), QStringLiteral(" 1000ms"));
        // Choosing an item has to change both the stored setting and the interval of the live
        // timer; index 4 stands for 2000 ms.
        r.w().MnuSetSignalTiming[4]->trigger();
        QCOMPARE(int(Common.SignalTimer), 2000);
        QCOMPARE(r.w().TmrIFSignal->interval(), 2000);
        for (int i = 0; i < 6; ++i) QCOMPARE(r.w().MnuSetSignalTiming[i]->isChecked(), i == 4);
        // Choosing the checked item again keeps it checked.
        r.w().MnuSetSignalTiming[4]->trigger();
        // Triggering a checkable action by itself flips its check mark, so the second choice would
        // clear it if nothing held or restored it.
        QVERIFY(r.w().MnuSetSignalTiming[4]->isChecked());
    }

    // Counts the fills as well as the colour, because painting the same colour again would not
    // show in the colour alone. From a start of n, the lamp goes to n+1 on green, stays there for
    // two more ticks, and reaches n+2 on red.
    void lampsRepaintOnlyOnChange()
    {
        // DSR off from the start, so no monitor tick during the start-up's
        // waits can repaint the lamp before the checks below.
        Rig r([] { static_cast<FakeSerial&>(Main().MSComm()).dsr = false; });
        Lamp* lamp = r.w().link.ShpSignalDTR;
        QCOMPARE(lamp->fillColor(), Lamp::Red);  // painted red by the open
        // Taken after the opening, so the start-up painting is part of the baseline.
        const int fills = lamp->fillCount();
        r.serial->dsr = true;
        // Calling the handler directly puts each tick at a known point, without waiting for the
        // timer.
        TmrIFSignal_Timer();
        QCOMPARE(lamp->fillColor(), Lamp::Green);
        QCOMPARE(lamp->fillCount(), fills + 1);
        TmrIFSignal_Timer();
        TmrIFSignal_Timer();
        QCOMPARE(lamp->fillCount(), fills + 1);
        r.serial->dsr = false;
        TmrIFSignal_Timer();
        QCOMPARE(lamp->fillColor(), Lamp::Red);
        QVERIFY(Common.SignalDtrOff);
        QCOMPARE(lamp->fillCount(), fills + 2);
        // The timer itself drives the same tick.
        r.serial->dsr = true;
        // A short interval keeps the wait brief. The timer is not started here; it must already be
        // running from the opening of the link.
        r.w().TmrIFSignal->setInterval(10);
        QVERIFY(r.w().TmrIFSignal->isActive());
        QVERIFY(vxtest::waitFor([&] { return lamp->fillColor() == Lamp::Green; }, vxtest::kHangGuardMs));
    }

    // Close and Open are shown in turn, one of them at a time. Closing also stops the monitor,
    // closes the port and hides the panel, and opening undoes all of that.
    void viewMenuClosesAndOpens()
    {
        Rig r;
        QAction* close = r.w().MnuViewCloseSignal;
        QAction* open = r.w().MnuViewOpenSignal;
        QVERIFY(close->isVisible());
        QVERIFY(!open->isVisible());
        close->trigger();
        QVERIFY(!LinkIsOpen());
        QVERIFY(!close->isVisible());
        QVERIFY(open->isVisible());
        QVERIFY(!r.serial->isOpen);
        // isHidden tells whether the panel itself was hidden, whatever the state of its parent
        // window, which is why the panel checks use it and not isVisible.
        QVERIFY(r.w().link.FraSerialIF->isHidden());
        QVERIFY(!r.w().TmrIFSignal->isActive());
        // Stale input is planted here so that the later check proves that opening empties the
        // buffer.
        Common.ReceiveBuffer = "1D";
        open->trigger();
        QVERIFY(LinkIsOpen());
        QVERIFY(r.serial->isOpen);
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QVERIFY(!r.w().link.FraSerialIF->isHidden());
        QVERIFY(r.w().TmrIFSignal->isActive());
        QVERIFY(r.program->boxes.boxes.isEmpty());
    }

    // The Windows driver is the one link here without a running monitor, since it has no signals
    // to poll.
    void everyLinkMinimizedRestoredAndClosed_data()
    {
        QTest::addColumn<int>("interface");
        QTest::addColumn<bool>("monitor");
        QTest::newRow("serial") << int(IfSerial) << true;
        QTest::newRow("parallel") << int(IfParallel) << true;
        QTest::newRow("usb") << int(IfUSB) << true;
        QTest::newRow("driver") << int(IfWinDriver) << false;
        QTest::newRow("lan") << int(IfLAN) << true;
    }
    // Minimizing suspends the link and restoring resumes it, while LinkIsOpen stays true in
    // between. Leaving the program closes it for good.
    void everyLinkMinimizedRestoredAndClosed()
    {
        QFETCH(int, interface);
        QFETCH(bool, monitor);
        const quint16 rec = freePort();
        Rig r([&] {
            // The second pair of parentheses runs the returned callback on the spot. It sets the
            // interface to LAN, so the row's own interface must be written after it; in the other
            // order each row would test LAN.
            lanOnLoopback(rec)();
            Common.Interface = quint8(interface);
        });
        MainWindow& w = r.w();
        const bool parallel = interface == IfParallel;
        QCOMPARE(w.MnuFileSendReset->isEnabled(), parallel);
        QCOMPARE(w.MnuFileSendDeviceName->isEnabled(), parallel);
        QGroupBox* panel = panelOf(w, interface);
        QVERIFY(!panel->isHidden());
        QCOMPARE(w.TmrIFSignal->isActive(), monitor);
        if (interface == IfLAN) QCOMPARE(w.link.LANProtRec->State(), int(SocketControl::sckListening));

        w.showMinimized();
        // The window state change may reach the program as a later event, so the test polls for
        // its effect. The guard only limits how long a failing run waits.
        QVERIFY(vxtest::waitFor([&] { return panel->isHidden(); }, vxtest::kHangGuardMs));
        QVERIFY(LinkIsOpen());  // suspended: the menu still says open
        QVERIFY(!w.TmrIFSignal->isActive());
        if (interface == IfSerial) QVERIFY(!r.serial->isOpen);
        if (interface == IfLAN) QCOMPARE(w.link.LANProtRec->State(), int(SocketControl::sckClosed));

        w.showNormal();
        QVERIFY(vxtest::waitFor([&] { return !panel->isHidden(); }, vxtest::kHangGuardMs));
        QCOMPARE(w.TmrIFSignal->isActive(), monitor);
        QCOMPARE(w.MnuFileSendReset->isEnabled(), parallel);
        if (interface == IfSerial) QVERIFY(r.serial->isOpen);
        if (interface == IfLAN) QCOMPARE(w.link.LANProtRec->State(), int(SocketControl::sckListening));

        // The notice belongs to the first activation and the dialog only.
        const int notices = int(r.program->boxes.titles().count("Windows Driver use"));
        // Zero is expected for the driver row too, so neither minimizing nor restoring may raise
        // the notice.
        QCOMPARE(notices, 0);

        // The program is ended while the rig is still alive, so its widgets can be read
        // afterwards.
        r.program->exit();
        QVERIFY(panel->isHidden());
        if (interface == IfSerial) QVERIFY(!r.serial->isOpen);
        if (interface == IfLAN) {
            QCOMPARE(w.link.LANProt->State(), int(SocketControl::sckClosed));
            QCOMPARE(w.link.LANProtRec->State(), int(SocketControl::sckClosed));
            // An ended LAN link leaves this flag set, whereas lanPanelTexts expects it clear while
            // the link is open.
            QVERIFY(Common.NoLanPrinter);
        }
    }

    // A link closed by the user is not merely suspended: restoring the window must leave it
    // closed, unlike in the test above.
    void closedLinkStaysClosedThroughMinimize()
    {
        Rig r;
        MnuViewCloseSignal_Click();
        r.w().showMinimized();
        r.w().showNormal();
        QVERIFY(vxtest::waitFor([&] { return !r.w().isMinimized(); }, vxtest::kHangGuardMs));
        // Gives a wrong reopening time to happen. Without this pause the checks below could pass
        // before the restore had been fully handled.
        QTest::qWait(50);
        QVERIFY(!r.serial->isOpen);
        QVERIFY(r.w().link.FraSerialIF->isHidden());
    }

    void driverNoticeAtFirstActivation_data()
    {
        QTest::addColumn<int>("interface");
        QTest::addColumn<int>("notices");
        QTest::newRow("driver") << int(IfWinDriver) << 1;
        QTest::newRow("serial") << int(IfSerial) << 0;
        QTest::newRow("usb") << int(IfUSB) << 0;
    }
    // Sets up the program by hand and holds back its activation, so that the interface can be
    // chosen first and the boxes of the first activation counted.
    void driverNoticeAtFirstActivation()
    {
        QFETCH(int, interface);
        QFETCH(int, notices);
        auto q = std::make_unique<FakePrintQueue>();
        // Filled before the move, because q is empty once the queue has been handed over.
        q->installed = {{"hrv450", "Local Raw Printer", "socket://127.0.0.1:9"}};
        setPrintQueue(std::move(q));
        ProgramOptions o;
        o.serial = std::make_unique<FakeSerial>();
        o.activate = false;
        Program p(std::move(o));
        // Has to stand before show(), which brings on the activation that reads it.
        Common.Interface = quint8(interface);
        p.window().show();
        vxtest::waitFor([] { return !Common.StartUpMode; });
        QCOMPARE(int(p.boxes.titles().count("Windows Driver use")), notices);
        p.exit();
        // The queue is installed globally, so it is taken out again, and only after the program
        // has ended.
        setPrintQueue(nullptr);
    }

    // The driver link borrows the USB panel: it changes the title, hides the lamp with its label,
    // and shows the printer's name and address as the condition.
    void driverPanelAndJobs()
    {
        Rig r([] { Common.Interface = IfWinDriver; });
        MainWindow& w = r.w();
        QCOMPARE(w.link.FraUSBIF->title(), QStringLiteral("Windows Driver"));
        QVERIFY(w.link.ShpUSBOpen->isHidden());
        QVERIFY(w.link.LblSignalUSB->isHidden());
        QVERIFY(w.info.FraDIPSwitch->isHidden());
        QVERIFY(w.info.LblModelComment[9]->isHidden());
        QCOMPARE(w.link.LblUSBCondition->text(), QStringLiteral("hrv450\r\nsocket://127.0.0.1:9"));
        QVERIFY(!w.TmrIFSignal->isActive());

        Common.CommError = false;
        // Hex digits are turned into bytes and sent behind a leading CR LF. The empty string below
        // still makes a job, which then holds the CR LF alone.
        SendHex(QStringLiteral("1B40414243"));
        Common.CommError = false;
        SendHex(QString());
        QCOMPARE(r.queue->jobs.size(), 2);
        QCOMPARE(r.queue->jobs[0].deviceName, QStringLiteral("hrv450"));
        QCOMPARE(r.queue->jobs[0].bytes, QByteArray("\r\n\x1b@ABC"));
        QCOMPARE(r.queue->jobs[1].bytes, QByteArray("\r\n"));
        // Every byte value goes through unchanged, lead bytes of double-byte
        // characters included.
        QString all;
        QByteArray expected("\r\n");
        for (int b = 0; b < 256; ++b) {
            // Padding to two digits keeps the pairs aligned: 10 becomes 0A, where a lone A would
            // shift all digits after it.
            all += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            expected += char(b);
        }
        Common.CommError = false;
        SendHex(all);
        QCOMPARE(r.queue->jobs.last().bytes, expected);
        QVERIFY(r.program->boxes.boxes.isEmpty());

        // A job the print system does not take is a failed send, with its reason.
        r.queue->answers = false;
        // Cleared first, so that the flag found set afterwards comes from this send.
        Common.CommError = false;
        SendHex(QStringLiteral("0A"));
        QVERIFY(Common.CommError);
        // Comparing the whole list of titles also proves that the sends before this one raised no
        // box.
        QCOMPARE(r.program->boxes.titles(), QStringList{"Print Error!"});
        QCOMPARE(r.program->boxes.boxes[0].text,
                 QStringLiteral("Failed to send data to Windows driver.\r\nhrv450 : no print scheduler answers"));
        QCOMPARE(r.program->boxes.boxes[0].style, unsigned(vbOKOnly | vbExclamation));
    }

    void usbIsRefusedOncePerOperation_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("English") << false;
        QTest::newRow("Japanese") << true;
    }
    // Opening on USB sets the error flags without a box; the user is told at the first send or
    // receive. Further attempts in the same operation fail silently, and the next operation is
    // told anew.
    void usbIsRefusedOncePerOperation()
    {
        QFETCH(bool, japanese);
        Rig r([] { Common.Interface = IfUSB; }, true, japanese);
        MainWindow& w = r.w();
        const QString title = japanese ? QStringLiteral("ＵＳＢインターフェース") : QStringLiteral("USB Interface");
        QCOMPARE(w.link.FraUSBIF->title(), title);
        QVERIFY(!w.link.ShpUSBOpen->isHidden());
        QCOMPARE(w.link.ShpUSBOpen->fillColor(), Lamp::Red);
        QCOMPARE(w.link.LblUSBCondition->text(), QStringLiteral("FTDI"));
        QVERIFY(!w.info.FraDIPSwitch->isHidden());
        QVERIFY(Common.CommError);
        QVERIFY(Common.UsbLinkDown);
        QVERIFY(r.program->boxes.boxes.isEmpty());

        // One operation (the test is its handler): a send, then the caller
        // clears the flag and goes on (with a wait between) to a receive and
        // another send.
        std::optional<Operation> operation;
        // The optional lets the test end the operation at a chosen line with reset(), with no
        // nested block.
        operation.emplace();
        Common.CommError = false;
        Common.ReceiveBuffer.clear();
        SendHex(QStringLiteral("1D4901"));
        QVERIFY(Common.CommError);
        QCOMPARE(r.program->boxes.titles(), QStringList{title});
        // A copy, not a reference, because the list grows later and this text is compared with
        // that of the second box.
        const MsgBoxRequest box = r.program->boxes.boxes[0];
        QCOMPARE(box.style, unsigned(vbOKOnly | vbExclamation));
        QVERIFY(box.text.contains(QStringLiteral("/dev/ttyUSBn")));
        QVERIFY(box.text.contains(QStringLiteral("COMn")));
        QVERIFY(box.text.contains(QStringLiteral("VELNORIX.site")));
        if (japanese) {
            QVERIFY2(box.text.contains(QStringLiteral("送信も受信もされていません")), qPrintable(box.text));
            QVERIFY(box.text.contains(QStringLiteral("シリアルＩ／Ｆ")));
            QVERIFY(box.text.contains(QStringLiteral("ＬＡＮＩ／Ｆ")));
        } else {
            QVERIFY2(box.text.contains(QStringLiteral("No data was sent or received.")), qPrintable(box.text));
            QVERIFY(box.text.contains(QStringLiteral("USB serial adapter on the Serial Interface")));
            QVERIFY(box.text.contains(QStringLiteral("LAN Interface")));
        }
        // Time passing inside an operation does not end it, so the count of boxes must still be
        // one after the next two calls.
        Wait(300);
        Common.CommError = false;
        ReceiveData();
        QVERIFY(Common.CommError);
        Common.CommError = false;
        SendHex(QStringLiteral("0A"));
        QVERIFY(Common.CommError);
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        // A refused USB send must not end up in the print queue, although USB and the driver share
        // a panel.
        QVERIFY(r.queue->jobs.isEmpty());
        QCOMPARE(r.program->boxes.boxes.size(), 1);
        operation.reset();

        // Back in the program's loop the operation is over: the next one is
        // told again, a receive as well as a send.
        QTest::qWait(300);
        Common.CommError = false;
        ReceiveData();
        QVERIFY(Common.CommError);
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QCOMPARE(r.program->boxes.boxes.size(), 2);
        QCOMPARE(r.program->boxes.boxes[1].text, box.text);
    }

    // A memory-switch write on USB is no send, and is told once, though the
    // model check's question is answered Yes and the write clears the flag again.
    void usbMemSwWriteIsNotSent()
    {
        Rig r([] { Common.Interface = IfUSB; });
        MainWindow& w = r.w();
        // Turned on so that the write asks the Register question first; the last check of the test
        // makes sure it really was asked.
        w.MnuSetModelCheck->setChecked(true);
        // This presenter replaces the one in place, so it has to record each box itself or the
        // counts below would miss them. It holds r by reference and is valid only while the rig
        // lives.
        vx::setMsgBoxPresenter([&r](const MsgBoxRequest& req) {
            r.program->boxes.boxes << req;
            if (req.title == QLatin1String("Register")) {
                // The user reads the question in a modal box for a while.
                QEventLoop box;
                // The nested loop keeps events and timers running for 300 ms while the question is
                // open. That pause must not count as the end of the operation, or the refusal
                // would be told twice.
                QTimer::singleShot(300, &box, &QEventLoop::quit);
                box.exec();
            }
            return vxtest::goOn(req);
        });
        Common.Interactive = true;
        // click() runs the handler before it returns, so the results can be read straight away.
        w.memsw.CmdMemSW[3]->click();
        QVERIFY(Common.CommError);
        QVERIFY(w.memsw.LblMemSWComment->text() != QStringLiteral("Sent MemSW Data"));
        const QStringList titles = r.program->boxes.titles();
        QCOMPARE(titles.count(QStringLiteral("USB Interface")), 1);
        QVERIFY2(titles.contains(QStringLiteral("Register")), qPrintable(titles.join(" / ")));
    }

    void lanPanelTexts_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal mode") << false;
        QTest::newRow("management mode") << true;
    }
    // The expected host text is built from LanIdentity, as the address depends on the machine.
    // Management mode adds the MAC address and drops the Host line.
    void lanPanelTexts()
    {
        QFETCH(bool, special);
        const quint16 rec = freePort();
        Rig r(lanOnLoopback(rec), special);
        MainWindow& w = r.w();
        QVERIFY(!w.link.FraLANIF->isHidden());
        const QString ip = IpText(LanIdentity.LocalIp);
        const QString host = w.link.LblLANHost->text();
        if (special)
            QCOMPARE(host, "IP = " + ip + "\r\nMac= " + MacText(LanIdentity.LocalMac));
        else
            QCOMPARE(host, "Host\r\nIP = " + ip);
        QVERIFY(w.link.LblLANHost->toolTip().startsWith("Host Name = "));
        // The prefix is 12 characters long, so a longer tip means that a name follows it.
        QVERIFY(w.link.LblLANHost->toolTip().size() > 12);
        QCOMPARE(w.link.LblLANPrinter->text(),
                 QStringLiteral("IP=127.0.0.1\r\nSend Port=%1  Recv Port=%2").arg(Common.LanSendPortNumber).arg(rec));
        QVERIFY(w.link.LblLANMessage->isHidden());
        QVERIFY(!Common.NoLanPrinter);
        QVERIFY(!Common.CommError);
        QVERIFY(!Common.LanLinkDown);
        QVERIFY(w.info.LblModelComment[9]->isHidden());
        QVERIFY(!w.info.FraDIPSwitch->isHidden());
    }
};

// The tests need widgets and an event loop, so this main creates the application object. The
// include below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLinkControl)
#include "tst_link_control.moc"
