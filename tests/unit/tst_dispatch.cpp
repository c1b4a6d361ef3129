// SendHex and ReceiveData over the serial link with a fake serial control:
// refusal boxes, byte result codes, the retry dialog and the settle waits.
#include "PrinterLine.h"
#include "TestSupport.h"

#include "link/COMCont.h"
#include "link/Dispatch.h"
#include "link/LinkControl.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialControl.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <limits>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
constexpr qint64 kSecondNs = 1'000'000'000;

// Every send here runs on a model clock (ModelLineClock): what the tests
// assert of the line's pace and of the time-outs does not depend on how the
// machine schedules the send's thread. How the real clock fares is
// bench_dispatch's.
struct Rig {
    FakeSerial* serial = nullptr;
    std::unique_ptr<Program> program;
    ModelLineClock clock;
    explicit Rig(bool japanese = false, bool special = true)
    {
        auto fake = std::make_unique<FakeSerial>();
        serial = fake.get();
        clock.drive(*serial);
        ProgramOptions o;
        o.serial = std::move(fake);
        o.japanese = japanese;
        o.commandLine = special ? "-Q" : "";
        program = std::make_unique<Program>(std::move(o));
        program->boxes.clear();
        Common.CommError = false;
    }
};
}  // namespace

class TestDispatch : public QObject {
    Q_OBJECT
private slots:
    void sendsBytesOfTheFrame()
    {
        Rig r;
        QVERIFY(r.serial->isOpen);
        QCOMPARE(r.serial->Settings, QStringLiteral("19200,n,8,1"));
        QVERIFY(r.serial->rts);
        SendHex(QStringLiteral("1D4901"));
        QCOMPARE(r.serial->written, QByteArray("\x1d\x49\x01"));
        QVERIFY(!Common.CommError);
        QVERIFY(r.program->boxes.boxes.isEmpty());
        r.serial->written.clear();
        SendHex(QString());
        QVERIFY(r.serial->written.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<bool>("closeLink");
        QTest::addColumn<bool>("closePort");
        QTest::addColumn<bool>("receive");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("texts");
        // The serial port's box says how the port opens again, in the View
        // menu's captions: while the link is open, its open item comes back
        // only after the close.
        QTest::newRow("send, link closed (en)")
            << false << true << false << false << QStringList{"Port Open", "Serial Port"}
            << QStringList{"Port is not opening.",
                           "Serial port is not opening.\r\nOpen it with View > Open Interface port."};
        QTest::newRow("send, link closed (ja)")
            << true << true << false << false << QStringList{"Port Open", "Serial Port"}
            << QStringList{QString::fromUtf8("ポートが開いていません。"),
                           QString::fromUtf8("シリアルポートが開いていません。\r\n表示 > ポートを開く で開いてください。")};
        QTest::newRow("send, port failed, link open")
            << false << false << true << false << QStringList{"Serial Port"}
            << QStringList{"Serial port is not opening.\r\nThe port stays closed until View > Close Interface port, "
                           "then View > Open Interface port opens it again."};
        QTest::newRow("send, port failed, link open (ja)")
            << true << false << true << false << QStringList{"Serial Port"}
            << QStringList{QString::fromUtf8("シリアルポートが開いていません。\r\n表示 > ポートを閉じる、続いて 表示 > "
                                             "ポートを開く で開き直すまで、ポートは閉じたままです。")};
        QTest::newRow("receive, link closed") << false << true << false << true << QStringList{"Port Open"}
                                              << QStringList{"Port is not opening."};
        QTest::newRow("receive, port failed: no serial test") << false << false << true << true << QStringList{}
                                                               << QStringList{};
    }
    void refusals()
    {
        QFETCH(bool, japanese);
        QFETCH(bool, closeLink);
        QFETCH(bool, closePort);
        QFETCH(bool, receive);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, texts);
        Rig r(japanese);
        if (closeLink) Main().MnuViewCloseSignal->trigger();
        if (closePort) r.serial->isOpen = false;
        r.program->boxes.clear();
        r.serial->input = "\x75";
        Common.CommError = false;
        Common.ReceiveBuffer = QStringLiteral("AA");
        if (receive)
            ReceiveData();
        else
            SendHex(QStringLiteral("1D4901"));
        QCOMPARE(r.program->boxes.titles(), titles);
        QStringList shown;
        for (const auto& b : r.program->boxes.boxes) {
            shown << b.text;
            QCOMPARE(b.style, unsigned(vbOKOnly | vbExclamation));
        }
        QCOMPARE(shown, texts);
        QVERIFY(r.serial->written.isEmpty());
        if (!titles.isEmpty()) {
            QVERIFY(Common.CommError);
            QCOMPARE(Common.ReceiveBuffer, QStringLiteral("AA"));
        }
    }

    void commErrorLeftTrueDoesNothingSilently()
    {
        Rig r;
        Common.CommError = true;
        r.serial->input = "\x75";
        SendHex(QStringLiteral("1B40"));
        ReceiveData();
        QVERIFY(r.serial->written.isEmpty());
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QVERIFY(r.program->boxes.boxes.isEmpty());
    }

    void receiveAppendsAndLogs()
    {
        Rig r;
        Common.RequestCode = 7;
        Main().other.LstRecData->clear();
        Common.ReceiveBuffer = QStringLiteral("01");
        r.serial->input = QByteArray("\x75\x00\xab", 3);
        ReceiveData();
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("017500AB"));
        QCOMPARE(Main().other.LstRecData->count(), 1);
        QCOMPARE(Main().other.LstRecData->item(0)->text(), QStringLiteral("R007:  7500AB"));
        // Nothing waiting: no item, buffer unchanged.
        ReceiveData();
        QCOMPARE(Main().other.LstRecData->count(), 1);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("017500AB"));
    }

    void floodIsReadInBoundedSlices()
    {
        Rig r;
        r.serial->input = QByteArray(3 * kMaxReceiveBytesPerCall + 10, '\x55');
        ReceiveData();
        QCOMPARE(Common.ReceiveBuffer.size(), 2 * kMaxReceiveBytesPerCall);
        QCOMPARE(r.serial->input.size(), 2 * kMaxReceiveBytesPerCall + 10);
    }

    void sendByteCodes_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("dsr");
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<int>("code");
        QTest::newRow("ok") << 0 << true << false << 0;
        QTest::newRow("dsr never on") << 0 << false << false << 5;
        QTest::newRow("dsr off and output stuck") << 0 << false << true << 7;
        QTest::newRow("output stuck") << 0 << true << true << 6;
        QTest::newRow("xon/xoff ignores dsr") << 1 << false << false << 0;
        QTest::newRow("xon/xoff stuck") << 1 << false << true << 6;
    }
    void sendByteCodes()
    {
        QFETCH(int, flow);
        QFETCH(bool, dsr);
        QFETCH(bool, stuck);
        QFETCH(int, code);
        Rig r;
        Common.ComCont = quint8(flow);
        Common.IfTimeOut = 1;
        r.serial->dsr = dsr;
        r.serial->stuckOutput = stuck;
        r.program->boxes.script = {vbNo};
        const qint64 start = r.clock.now();
        SendHex(QStringLiteral("41"));
        const qint64 took = r.clock.now() - start;
        // The byte is written only when it may go: never to a busy printer
        // nor into a queue that does not move.
        QCOMPARE(r.serial->written, code == 0 ? QByteArray("A") : QByteArray());
        QCOMPARE(Common.CommError, code != 0);
        if (code == 0) {
            QVERIFY(r.program->boxes.boxes.isEmpty());
            // At once: the byte's line time and the end's check.
            QVERIFY2(took < kSecondNs / 100, qPrintable(QString::number(took)));
        } else {
            QCOMPARE(r.program->boxes.titles(), QStringList{"Send Error!"});
            QVERIFY2(r.program->boxes.boxes[0].text.startsWith(
                         QStringLiteral("Failed to data sending.  Code= %1\r\n").arg(code)),
                     qPrintable(r.program->boxes.boxes[0].text));
            // At the time-out of 1 s, not before, and not a poll later.
            QVERIFY2(took >= kSecondNs && took <= kSecondNs + kSecondNs / 100, qPrintable(QString::number(took)));
        }
    }

    void retryDialog_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << false
                            << "Failed to data sending.  Code= 5\r\nSignal Busy!\r\nTime Out\r\nContinue the communication?";
        QTest::newRow("ja") << true
                            << QString::fromUtf8("データ送信に失敗しました。  Code= 5\r\nSignal Busy!\r\nTime Out\r\n"
                                                 "データ送信を継続しますか?");
    }
    void retryDialog()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        Rig r(japanese);
        Common.IfTimeOut = 1;
        r.serial->dsr = false;
        r.program->boxes.script = {vbYes, vbNo};
        SendHex(QStringLiteral("4142"));
        QCOMPARE(r.program->boxes.titles(), (QStringList{"Send Error!", "Send Error!"}));
        QCOMPARE(r.program->boxes.boxes[0].text, text);
        QCOMPARE(r.program->boxes.boxes[0].style, unsigned(vbYesNo | vbExclamation | vbDefaultButton2));
        // Nothing goes to a printer that stays busy; No drops the frame.
        QCOMPARE(r.serial->written, QByteArray());
        QVERIFY(Common.CommError);
    }

    // A byte that failed is sent by the try that succeeds, and only then:
    // the printer gets every byte once.
    void retriedByteIsSentOnce_data()
    {
        QTest::addColumn<bool>("busy");  // else the output queue is stuck
        QTest::addColumn<QString>("code");
        QTest::newRow("printer busy") << true << "Code= 5";
        QTest::newRow("queue stuck") << false << "Code= 6";
    }
    void retriedByteIsSentOnce()
    {
        QFETCH(bool, busy);
        QFETCH(QString, code);
        Rig r;
        Common.IfTimeOut = 1;
        // The printer is ready again during the second try of the first
        // byte, 1.4 s into the send.
        const qint64 ready = r.clock.now() + kSecondNs * 14 / 10;
        if (busy) r.serial->dsrLine = [&] { return r.clock.now() >= ready; };
        else r.serial->outQueue = [&] { return r.clock.now() >= ready ? 0 : 1; };
        r.program->boxes.script = {vbYes};
        SendHex(QStringLiteral("4142"));
        QCOMPARE(r.program->boxes.titles(), QStringList{"Send Error!"});
        QVERIFY(r.program->boxes.boxes[0].text.contains(code));
        QCOMPARE(r.serial->written, QByteArray("AB"));
        QVERIFY(!Common.CommError);
    }

    // The frame's last bytes are checked too: a queue that stops at one
    // byte fails the frame as a byte does, and Yes waits for it again.
    void stuckTailFailsTheFrame_data()
    {
        QTest::addColumn<bool>("transmitter");  // else the queue
        QTest::addColumn<int>("answer");
        QTest::newRow("queue, No") << false << int(vbNo);
        QTest::newRow("queue, Yes then drains") << false << int(vbYes);
        QTest::newRow("transmitter, No") << true << int(vbNo);
    }
    void stuckTailFailsTheFrame()
    {
        QFETCH(bool, transmitter);
        QFETCH(int, answer);
        Rig r;
        Common.IfTimeOut = 1;
        // Stuck from the third byte on; after Yes it drains, 1.4 s into the send.
        const qint64 start = r.clock.now();
        const qint64 drains = answer == vbYes ? start + kSecondNs * 14 / 10 : std::numeric_limits<qint64>::max();
        const auto stuck = [&] { return r.serial->written.size() == 3 && r.clock.now() < drains; };
        if (transmitter) r.serial->transmitterEmpty = [&] { return !stuck(); };
        else r.serial->outQueue = [&] { return stuck() ? 1 : 0; };
        r.program->boxes.script = {MsgBoxResult(answer)};
        SendHex(QStringLiteral("414243"));
        QVERIFY(r.clock.now() - start >= kSecondNs);
        QCOMPARE(r.program->boxes.titles(), QStringList{"Send Error!"});
        QVERIFY(r.program->boxes.boxes[0].text.startsWith(QStringLiteral("Failed to data sending.  Code= 6\r\n")));
        QCOMPARE(r.serial->written, QByteArray("ABC"));
        QCOMPARE(Common.CommError, answer != vbYes);
    }

    // The device goes away in the send, wherever in the frame: before its
    // first byte (the frames before it may have begun the command), in its
    // middle, or once the port took its last byte. The frame fails: Yes only
    // opens the port again, No leaves it closed, and neither sends a byte
    // more, this frame's or a later one's.
    void deviceGoneFailsTheFrame_data()
    {
        QTest::addColumn<int>("goneAt");  // bytes the port took at least before the device went
        QTest::addColumn<int>("answer");
        QTest::newRow("before the first byte, Yes") << 0 << int(vbYes);
        QTest::newRow("mid-frame, Yes") << 12 << int(vbYes);
        QTest::newRow("mid-frame, No") << 12 << int(vbNo);
        QTest::newRow("after the last byte, Yes") << 40 << int(vbYes);
    }
    void deviceGoneFailsTheFrame()
    {
        QFETCH(int, goneAt);
        QFETCH(int, answer);
        Rig r;
        const QByteArray frame = QByteArray("ABCDEFGHIJ").repeated(4);
        bool gone = false;
        QByteArray took;
        const auto pull = [&] {
            if (gone || r.serial->written.size() < goneAt) return;
            gone = true;
            took = r.serial->written;
            r.serial->isOpen = false;
            r.serial->error = QStringLiteral("/dev/ttyS0: Input/output error");
        };
        r.serial->dsrLine = [&] {
            pull();
            return true;
        };
        r.serial->outQueue = [&] {
            pull();
            return 0;
        };
        r.program->boxes.script = {MsgBoxResult(answer)};
        const qint64 start = r.clock.now();
        SendHex(QString::fromLatin1(frame.toHex()));
        // At once, not at the time-out: the frame's line time at most.
        QVERIFY2(r.clock.now() - start < qint64(Common.IfTimeOut) * kSecondNs,
                 qPrintable(QString::number(r.clock.now() - start)));
        QVERIFY(gone);
        QVERIFY(frame.startsWith(took));
        if (goneAt > 0 && goneAt < frame.size()) QVERIFY(took.size() < frame.size());
        if (goneAt == frame.size()) QCOMPARE(took, frame);
        QCOMPARE(r.serial->written, took);
        QCOMPARE(r.program->boxes.titles(), QStringList{"Send Error!"});
        QCOMPARE(r.program->boxes.boxes[0].text,
                 QStringLiteral("Failed to data sending.  Code= 2\r\nFailed to data sending\r\n"
                                "/dev/ttyS0: Input/output error\r\n"
                                "The device went away during the send, so the rest of the data is not sent: the "
                                "printer may hold part of it.\r\n"
                                "Switch the printer off and on, then run the operation again: with Yes, the "
                                "operation opens the port again first, whether the printer is switched off and on "
                                "before or after this answer.\r\n"
                                "With No, the port stays closed until View > Close Interface port, then View > "
                                "Open Interface port opens it again.\r\n"
                                "Open the port again?"));
        QVERIFY(Common.CommError);
        QCOMPARE(bool(r.serial->isOpen), answer == vbYes);
        // The caller's next frame is not sent.
        SendHex(QStringLiteral("4B"));
        QCOMPARE(r.serial->written, took);
    }

    // A printer that drops DSR with a small margin left, behind a buffer the
    // driver does not count (a UART's FIFO, a USB adapter's chip): nothing
    // is lost, however much that buffer holds, also when the send's
    // wake-ups come late.
    void noLossBehindHiddenBuffer_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("busyRoom");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<qint64>("lateNs");
        QTest::addColumn<int>("printChars");  // the printer's time for a byte, in character times
        QTest::newRow("38400, 45-byte buffer, 128 hidden") << 38400 << 45 << 16 << 128 << qint64(0) << 2;
        QTest::newRow("38400, 4K buffer, 128 hidden") << 38400 << 4096 << 72 << 128 << qint64(0) << 2;
        QTest::newRow("9600, 45-byte buffer, 16 hidden") << 9600 << 45 << 16 << 16 << qint64(0) << 2;
        // Late wake-ups keep less on the line: a slower printer still goes busy.
        QTest::newRow("38400, 4K buffer, 128 hidden, waking up to 4 ms late")
            << 38400 << 4096 << 72 << 128 << qint64(4'000'000) << 10;
    }
    void noLossBehindHiddenBuffer()
    {
        QFETCH(int, baud);
        QFETCH(int, bufferSize);
        QFETCH(int, busyRoom);
        QFETCH(int, hidden);
        QFETCH(qint64, lateNs);
        QFETCH(int, printChars);
        Rig r;
        r.serial->Settings = QStringLiteral("%1,n,8,1").arg(baud);
        r.clock.lateNs = lateNs;
        const qint64 characterNs = 10 * 1'000'000'000LL / baud;
        PrinterLine line(PrinterLine::buffered(characterNs, hidden, bufferSize, busyRoom, printChars * characterNs));
        r.serial->anyThread = true;  // the callbacks touch only the line
        r.serial->outQueue = [&] { return line.outQueue(r.clock.now()); };
        r.serial->dsrLine = [&] { return line.dsr(r.clock.now()); };
        r.serial->transmitterEmpty = [&] { return line.transmitterEmpty(r.clock.now()); };
        r.serial->onOutput = [&](quint8) { line.write(r.clock.now()); };
        const int bytes = 1000;
        SendHex(QString(QStringLiteral("41")).repeated(bytes));
        QVERIFY(r.program->boxes.boxes.isEmpty());
        QVERIFY(!Common.CommError);
        QVERIFY2(line.drops >= 2, "the printer hardly went busy");
        QCOMPARE(line.lost, 0);
        QCOMPARE(line.unsent(r.clock.now()), 0);
        QCOMPARE(line.delivered, bytes);
        // What is on its way when DSR drops fits the printer's 16 bytes of room.
        QVERIFY2(line.mostAfterDrop <= 8, qPrintable(QString::number(line.mostAfterDrop)));
    }

    // On a queue that drains at the line's pace (a pseudo-terminal's always
    // reads empty) the frame goes out whole without a box, no faster than
    // the line sends and never more than a few characters ahead of it (what
    // fits the room a busy printer keeps).
    void frameKeepsToTheLinePace_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << 9600;
        QTest::newRow("38400") << 38400;
    }
    void frameKeepsToTheLinePace()
    {
        QFETCH(int, baud);
        Rig r;
        r.serial->Settings = QStringLiteral("%1,n,8,1").arg(baud);
        const qint64 characterNs = 10 * 1'000'000'000LL / baud;
        const qint64 start = r.clock.now();
        qint64 busyUntil = 0;  // when the last queued byte has left
        auto queued = [&] {
            const qint64 left = busyUntil - r.clock.now();
            return left > 0 ? int((left + characterNs - 1) / characterNs) : 0;
        };
        int most = 0;
        r.serial->outQueue = queued;
        r.serial->onOutput = [&](quint8) {
            most = qMax(most, queued());
            busyUntil = qMax(busyUntil, r.clock.now()) + characterNs;
        };
        const int bytes = 300;
        SendHex(QString(QStringLiteral("41")).repeated(bytes));
        QVERIFY(r.program->boxes.boxes.isEmpty());
        QVERIFY(!Common.CommError);
        QCOMPARE(r.serial->written.size(), bytes);
        QVERIFY2(most <= 8, qPrintable(QString::number(most)));
        // The frame ends once the line has sent it all, and the line was
        // kept busy (the account's 2 % of drift margin, and some).
        QVERIFY(r.clock.now() >= busyUntil);
        QVERIFY(r.clock.now() - start >= bytes * characterNs);
        QVERIFY2(r.clock.now() - start <= bytes * characterNs * 105 / 100,
                 qPrintable(QString::number(r.clock.now() - start)));
    }

    // The frame goes out on a thread of its own: a window event that takes
    // long (a repaint, a slow handler of a timer) does not idle the line,
    // and the window's thread meanwhile waits in the event-dispatching wait,
    // as in any operation. Here one window event, posted at the first byte,
    // holds the window's thread until the line has taken the whole frame;
    // the send's first sleep waits until that event has begun, so the two
    // overlap however the threads are scheduled. The line's time moves only
    // when the send sleeps: what stands idle is the loop's own.
    void slowDispatchDoesNotIdleTheLine()
    {
        Rig r;
        const int baud = 19200;
        r.serial->Settings = QStringLiteral("%1,n,8,1").arg(baud);
        const qint64 characterNs = 10 * 1'000'000'000LL / baud;
        PrinterLine::Setup s;
        s.characterNs = characterNs;
        s.hidden = 16;
        s.bufferSize = 1 << 20;
        PrinterLine line(s);
        const int bytes = 600;
        std::atomic<int> written{0};
        std::atomic<bool> slowBegan{false};
        bool wholeFrameInTheEvent = false;
        int slowEvents = 0, outsideTheWait = 0;
        constexpr int kHangGuardMs = 60'000;
        const auto waitUntil = [](const std::function<bool()>& cond) {
            QElapsedTimer guard;
            guard.start();
            while (!cond() && guard.elapsed() < kHangGuardMs) QThread::usleep(200);
            return cond();
        };
        r.serial->anyThread = true;  // the callbacks touch only the line and the atomics
        r.serial->outQueue = [&] { return line.outQueue(r.clock.now()); };
        r.serial->transmitterEmpty = [&] { return line.transmitterEmpty(r.clock.now()); };
        r.serial->onOutput = [&](quint8) {
            line.write(r.clock.now());
            if (written.fetch_add(1) > 0) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    if (DispatchDepth() == 0) ++outsideTheWait;
                    ++slowEvents;
                    slowBegan = true;
                    wholeFrameInTheEvent = waitUntil([&] { return written.load() == bytes; });
                },
                Qt::QueuedConnection);
        };
        bool gated = false;  // the send's thread's own
        r.clock.beforeSleep = [&] {
            if (gated || written.load() == 0) return;
            gated = true;
            waitUntil([&] { return slowBegan.load(); });
        };
        const qint64 start = r.clock.now();
        SendHex(QString(QStringLiteral("41")).repeated(bytes));
        QVERIFY(r.program->boxes.boxes.isEmpty());
        QVERIFY(!Common.CommError);
        QCOMPARE(slowEvents, 1);
        QCOMPARE(outsideTheWait, 0);
        QVERIFY2(wholeFrameInTheEvent, "the frame did not go while the window's thread was held");
        QCOMPARE(line.unsent(r.clock.now()), 0);
        QCOMPARE(line.delivered, bytes);
        // What the loop's 2 % of drift margin leaves idle, and no more.
        QVERIFY2(line.idleNs <= bytes * characterNs * 3 / 100, qPrintable(QString::number(line.idleNs)));
        QVERIFY(r.clock.now() - start >= bytes * characterNs);
    }

    void settleWaits_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("ms");
        QTest::newRow("2400") << 24 << 200;
        QTest::newRow("4800") << 48 << 100;
        QTest::newRow("9600") << 96 << 0;
        QTest::newRow("38400") << 384 << 0;
    }
    void settleWaits()
    {
        QFETCH(int, baud);
        QFETCH(int, ms);
        Rig r;
        Clock::setWaitScale(1.0);
        Common.ComBaud = qint16(baud);
        // On the program's tick, which moves only at each pass of the event
        // loop: the waits last exactly their time.
        const vxtest::ModelTick tick;
        COMReceive();
        QCOMPARE(int(tick.now()), ms);
    }

    void portCannotBeClosed()
    {
        Rig r;
        r.serial->failClose = true;
        Main().MnuViewCloseSignal->trigger();
        QCOMPARE(r.program->boxes.titles(), QStringList{"Port ERROR!"});
        QCOMPARE(r.program->boxes.boxes[0].text, QStringLiteral("COM port was not closed."));
        QVERIFY(Main().link.FraSerialIF->isHidden());
        QVERIFY(Common.CommError);
        r.serial->failClose = false;
    }
};

QTEST_MAIN(TestDispatch)
#include "tst_dispatch.moc"
