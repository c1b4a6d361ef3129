// The parallel link's forward direction against a simulated IEEE 1284
// peripheral: opening and closing, frames through the strobe and BUSY/ACK
// handshake, the "Signal ERROR!" retry dialog and its time-outs, the lamps,
// the reset pulse, and ports that are not there.
#include "tst_lpt_rig.h"

#include "link/Dispatch.h"
#include "link/LPTCont.h"
#include "link/LinkControl.h"
#include "settings/InfoTab.h"
#include "settings/core/MemSwFrames.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

using namespace vx;
using lpttest::Rig;
using lpttest::RigOptions;

namespace {
// Each log line is a JSON object of its own. The result is one "family effect" entry per line in
// the order of the log, such as "GS ( A printed".
QStringList families(const hrv450::Simulator& sim)
{
    QStringList out;
    for (const QString& line : sim.logLines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        out << o.value("family").toString() + QLatin1Char(' ') + o.value("effect").toString();
    }
    return out;
}

// The question that ends the error text, after the names of the lines and, for a real port, the
// reason of the failure.
const QString kWords = QStringLiteral("Continue the communication?");
const QString kWordsJa = QString::fromUtf8("データ送信を継続しますか？");
}  // namespace

// The tests that use the link build a Rig first, which starts the program with the port already
// open and boxes and CommError cleared. What a test then sees comes from its own actions.
class TestLptSend : public QObject {
    Q_OBJECT
private slots:
    void openShowsThePort_data()
    {
        QTest::addColumn<int>("lptPort");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("base");
        QTest::newRow("LPT1") << 1 << true << " LPT1:  (&h378)" << 0x378;
        QTest::newRow("LPT2") << 2 << false << " LPT2:  (&h278)" << 0x278;
        QTest::newRow("LPT3") << 3 << true << " LPT3:  (&h3BC)" << 0x3BC;
    }
    void openShowsThePort()
    {
        QFETCH(int, lptPort);
        QFETCH(bool, special);
        QFETCH(QString, caption);
        QFETCH(int, base);
        RigOptions o;
        o.lptPort = lptPort;
        // The peripheral has to sit on the port the program opens; at other addresses the rig's
        // port layer fails like absent hardware.
        o.peripheralPort = lptPort;
        o.special = special;
        Rig r(o);
        MainWindow& m = Main();
        QCOMPARE(m.link.LblParallelPort->text(), caption);
        QCOMPARE(int(Common.LptBaseAddress), base);
        QVERIFY(m.link.FraParallelIF->isVisible());
        QVERIFY(m.info.FraDIPSwitch->isHidden());
        QVERIFY(m.TmrIFSignal->isActive());
        QCOMPARE(m.info.LblModelComment[9]->isVisible(), special);
        QVERIFY(m.info.LblModelID[9]->text().isEmpty());
        // Starting the program opens the port layer exactly once, and closing by the menu below
        // shuts it down once.
        QCOMPARE(r.trace.inits, 1);
        QVERIFY(m.MnuFileSendReset->isEnabled());
        // Hidden outside management mode, and a hidden action reads as disabled.
        QCOMPARE(m.MnuFileSendDeviceName->isEnabled(), special);

        // The frame reaches the peripheral on that port's registers.
        SendHex(QStringLiteral("1B40"));
        QVERIFY(!Common.CommError);
        QCOMPARE(r.peripheral.received(), QByteArray("\x1b\x40"));

        m.MnuViewCloseSignal->trigger();
        // Closing marks the link as failed, besides hiding the panel and stopping the signal
        // timer.
        QVERIFY(Common.CommError);
        QVERIFY(m.link.FraParallelIF->isHidden());
        QVERIFY(!m.TmrIFSignal->isActive());
        QCOMPARE(r.trace.shutdowns, 1);
    }

    void portOutsideTheTableKeepsThePrevious()
    {
        RigOptions o;
        o.lptPort = 2;
        o.peripheralPort = 2;
        Rig r(o);
        // The table knows ports 1 to 3; these are the values just outside it and the largest that
        // fits in the byte.
        for (int bad : {0, 4, 255}) {
            LPTClose();
            Common.LptPort = quint8(bad);
            LPTOpen();
            // The new number is ignored, not refused: caption and base address stay those of LPT2
            // and no error is set.
            QCOMPARE(Main().link.LblParallelPort->text(), QStringLiteral(" LPT2:  (&h278)"));
            QCOMPARE(int(Common.LptBaseAddress), 0x278);
            QVERIFY(!Common.CommError);
        }
    }

    void framesReachThePrinter_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty frame sends nothing") << QString() << QByteArray();
        // Five digits give the two bytes 1B 40; the single "A" left over is not sent as half a
        // byte.
        QTest::newRow("odd digit count drops the last digit") << "1B40A" << QByteArray("\x1b\x40");
        QTest::newRow("lower-case digits") << "1b40" << QByteArray("\x1b\x40");
        QTest::newRow("text line") << "1B40" + QString::fromLatin1(QByteArray("Test Print!!").toHex().toUpper()) + "0A"
                                   << QByteArray("\x1b\x40Test Print!!\n");
        // Both columns are built in place by lambdas called at once. Frame and bytes run from 00
        // to FF, so a zero byte or a set high bit that got lost would show.
        QTest::newRow("all byte values") << [] {
            QString s;
            for (int b = 0; b < 256; ++b) s += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            return s;
        }() << [] {
            QByteArray b;
            for (int v = 0; v < 256; ++v) b.append(char(v));
            return b;
        }();
    }
    void framesReachThePrinter()
    {
        QFETCH(QString, frame);
        QFETCH(QByteArray, bytes);
        Rig r;
        // Forgets the control writes made while the program started, since the strobes are counted
        // below.
        r.trace.clear();
        SendHex(frame);
        QVERIFY(!Common.CommError);
        // For the empty frame the cancel flag is not judged.
        QVERIFY(!Common.CancelFlag || frame.isEmpty());
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxTexts().join('|')));
        QCOMPARE(r.peripheral.received(), bytes);
        QCOMPARE(r.peripheral.overruns(), 0);
        // Each byte: idle, strobe, idle.
        QCOMPARE(r.trace.controlWrites.count(quint8(0xCD)), bytes.size());
        // The empty frame writes nothing, and last() needs a list with at least one entry.
        if (!bytes.isEmpty()) QCOMPARE(r.trace.controlWrites.last(), quint8(0xCC));
    }

    void memorySwitchSessionChangesThePrinter()
    {
        Rig r;
        // Both indexes count from 0 while the printer's names count from 1, so [2][7] is switch
        // 3-8. All others start as OFF.
        MemSwBits bits{};
        bits[0][0] = true;   // 1-1 ON
        bits[2][7] = true;   // 3-8 ON
        SendHex(MemSwWriteFrame(bits, false));
        QVERIFY(!Common.CommError);
        // Hands over what the peripheral still holds back, so that the simulator has executed the
        // whole frame before its state is read. The next test shows that this also happens by
        // itself after a while.
        r.peripheral.flush();
        // The text lists bit 1 first: switch 1-1 is the leftmost character, and 3-8 below is the
        // rightmost.
        QCOMPARE(r.sim.state().memSwitchText(1), QStringLiteral("10000000"));
        QCOMPARE(r.sim.state().memSwitchText(3), QStringLiteral("00000001"));
        // The one write frame runs as three GS ( E commands, and each must have been applied.
        QCOMPARE(families(r.sim), (QStringList{"GS ( E applied", "GS ( E applied", "GS ( E applied"}));
    }

    void batchesReachThePrinterWithoutAFlush()
    {
        Rig r;
        SendHex(QStringLiteral("1D284102000002"));  // self print
        // No flush follows; the log line has to appear while the test merely waits.
        QVERIFY(vxtest::waitFor([&] { return !r.sim.logLines().isEmpty(); }, vxtest::kHangGuardMs));
        QCOMPARE(families(r.sim).value(0), QStringLiteral("GS ( A printed"));
    }

    void signalErrorText_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("lines");  // bits: busy, pe, fault, select, ack, send
        QTest::addColumn<QString>("text");
        QTest::newRow("busy") << false << 0x01 << "Busy Signal Error!!\r\n" + kWords;
        QTest::newRow("all") << false << 0x3F << "Busy PE Fault Select Ack (Send) Signal Error!!\r\n" + kWords;
        // 06h is bits 1 and 2, paper end and fault. The words come in the fixed order of the
        // arguments.
        QTest::newRow("pe and fault") << false << 0x06 << "PE Fault Signal Error!!\r\n" + kWords;
        QTest::newRow("send only, ja") << true << 0x20 << "(Send) Signal Error!!\r\n" + kWordsJa;
    }
    void signalErrorText()
    {
        QFETCH(bool, japanese);
        QFETCH(int, lines);
        QFETCH(QString, text);
        // The text depends on the global language flag, which is set directly because this test
        // starts no program.
        Common.Language = japanese;
        QCOMPARE(LPTSignalErrorText(lines & 1, lines & 2, lines & 4, lines & 8, lines & 16, lines & 32), text);
        Common.Language = false;
    }

    // Printers that do not take the bytes: the dialog, its answers and the
    // time-outs (IfTimeOut 1 second, not scaled). Each time-out is judged
    // alone on the model tick: the wait for a printer busy before a byte
    // ("busy for good"), the wait for a strobed byte's handshake ("last byte
    // times out"), and the two in turn; a time-out that lasted longer than
    // its second, or ended early, shows in the tick the box or the end came at.
    void signalErrors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<bool>("commError");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("timedOutMs");  // the time-outs that run out, in model ticks
        // A busy printer is given the whole time-out before the box comes, so the box is due at
        // 1000.
        QTest::newRow("busy for good: box after the time-out, No stops")
            << "busy" << false << "1B40" << QStringList{"Busy Signal Error!!\r\n" + kWords} << QByteArray() << true
            << true << 1000;
        // The first byte is taken. The second is strobed but its handshake runs out after 1000,
        // and the third then finds the printer busy for another 1000, so the box comes at 2000 and
        // adds "(Send)".
        QTest::newRow("hangs after one byte: the next byte reports (Send)")
            << "hang1" << false << "1B4041" << QStringList{"Busy (Send) Signal Error!!\r\n" + kWords}
            << QByteArray("\x1b") << true << true << 2000;
        // Here the strobed second byte is also the last. No further byte follows that could report
        // it, so after 1000 only CommError tells of the failure and CancelFlag stays clear.
        QTest::newRow("last byte times out: CommError, no box")
            << "hang1" << false << "1B40" << QStringList{} << QByteArray("\x1b") << true << false << 1000;
        // Paper end, fault and deselection are not waited for: the box is due at once, hence 0.
        QTest::newRow("paper end (ja)") << "pe" << true << "1B40"
                                        << QStringList{"PE Signal Error!!\r\n" + kWordsJa} << QByteArray() << true
                                        << true << 0;
        QTest::newRow("fault and deselected") << "fault+offline" << false << "1B40"
                                              << QStringList{"Fault Select Signal Error!!\r\n" + kWords}
                                              << QByteArray() << true << true << 0;
    }
    void signalErrors()
    {
        QFETCH(QString, fault);
        QFETCH(bool, japanese);
        QFETCH(QString, frame);
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, received);
        QFETCH(bool, commError);
        QFETCH(bool, cancel);
        QFETCH(int, timedOutMs);
        RigOptions o;
        o.japanese = japanese;
        Rig r(o);
        if (fault == "busy") r.peripheral.setBusyForever(true);
        if (fault == "hang1") r.peripheral.setHangAfterBytes(1);
        if (fault == "pe") r.peripheral.setPaperEnd(true);
        if (fault.contains("fault")) r.peripheral.setFault(true);
        if (fault.contains("offline")) r.peripheral.setSelected(false);
        // On the program's tick, which moves only while the window's events
        // are served: the time-outs are exact, however the machine is loaded.
        // Beyond them the send serves events only a few times per byte.
        constexpr qint64 kServedBeyond = 50;
        const vxtest::ModelTick tick;
        QList<qint64> boxAt;
        const MsgBoxPresenter answer = msgBoxPresenter();
        // Wraps the rig's recorder instead of replacing it: the tick is noted first, then the
        // recorder stores the box and answers as before.
        setMsgBoxPresenter([&](const MsgBoxRequest& b) {
            boxAt << tick.now();
            return answer(b);
        });
        // The presenter refers to local variables, so the old one must be back before they go,
        // also when a check fails and leaves the function early.
        const auto restore = qScopeGuard([&] { setMsgBoxPresenter(answer); });
        SendHex(frame);
        const qint64 ms = tick.now();
        QCOMPARE(r.boxTexts(), texts);
        for (const auto& b : r.boxes().boxes) {
            QCOMPARE(b.title, QStringLiteral("Signal ERROR!"));
            QCOMPARE(b.style, unsigned(vbYesNo | vbExclamation | vbDefaultButton2));
        }
        QCOMPARE(r.peripheral.received(), received);
        QCOMPARE(Common.CommError, commError);
        QCOMPARE(Common.CancelFlag, cancel);
        // The box has to wait for all the time-outs of its row. The end of the send is held to the
        // same window, so the answer No must not start another wait.
        for (const qint64 at : boxAt) {
            QVERIFY2(at >= timedOutMs && at < timedOutMs + kServedBeyond, qPrintable(QString::number(at)));
        }
        QVERIFY2(ms >= timedOutMs && ms < timedOutMs + kServedBeyond, qPrintable(QString::number(ms)));
    }

    void waitingOnABusyPrinterCostsLittleCpu()
    {
        Rig r;
        r.peripheral.setBusyForever(true);
        QElapsedTimer wall;
        wall.start();
        // std::clock counts the processor time of the whole process, the elapsed timer the real
        // time. A wait that spins would bring the two close together; over one second less than
        // 300 ms are allowed.
        const std::clock_t cpu0 = std::clock();
        SendHex(QStringLiteral("1B"));
        const double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        const qint64 wallMs = wall.elapsed();
        QVERIFY(wallMs >= 950);
        QVERIFY2(cpuMs < 0.3 * double(wallMs), qPrintable(QStringLiteral("%1 ms CPU in %2 ms").arg(cpuMs).arg(wallMs)));
    }

    void yesRetriesTheSameByte()
    {
        Rig r;
        r.peripheral.setPaperEnd(true);
        int shown = 0;
        // This presenter answers by itself, so it adds the request to the recorder's list by hand.
        setMsgBoxPresenter([&](const MsgBoxRequest& req) {
            ++shown;
            r.boxes().boxes << req;
            // The first Yes comes while the paper is still out; the second after it was loaded.
            if (shown == 2) r.peripheral.setPaperEnd(false);
            return vbYes;
        });
        SendHex(QStringLiteral("1B4041"));
        // Removes the presenter, which refers to this test's local variables.
        setMsgBoxPresenter({});
        QCOMPARE(shown, 2);
        // Each byte arrives exactly once and in order: the retries neither lost the refused byte
        // nor sent it twice.
        QCOMPARE(r.peripheral.received(), QByteArray("\x1b\x40\x41"));
        QVERIFY(!Common.CommError);
        QVERIFY(!Common.CancelFlag);
    }

    void lampsRepaintOnlyOnChange_data()
    {
        QTest::addColumn<QString>("line");
        // The object name of the one lamp that must change; it is looked up in the window below.
        QTest::addColumn<QString>("lamp");
        QTest::newRow("paper end") << "pe" << "ShpSignalPE";
        QTest::newRow("fault") << "fault" << "ShpSignalFault";
        QTest::newRow("deselected") << "offline" << "ShpSignalSelect";
        QTest::newRow("busy") << "busy" << "ShpSignalBusy";
    }
    void lampsRepaintOnlyOnChange()
    {
        QFETCH(QString, line);
        QFETCH(QString, lamp);
        Rig r;
        LinkPanels& p = Main().link;
        const QList<Lamp*> lamps{p.ShpSignalBusy, p.ShpSignalPE, p.ShpSignalFault, p.ShpSignalSelect};
        MnuSetSignalTiming_Click(0);  // 200 ms
        // A healthy idle printer: every lamp turns green once.
        QVERIFY(vxtest::waitFor([&] {
            for (Lamp* l : lamps)
                if (l->fillColor() != Lamp::Green) return false;
            return true;
        }, 3000));
        QList<int> counts;
        for (Lamp* l : lamps) counts << l->fillCount();
        // At 200 ms per tick this spans about three polls, enough for a lamp that is painted on
        // every tick to give itself away.
        QTest::qWait(700);  // more ticks, nothing changed
        for (int i = 0; i < lamps.size(); ++i) QCOMPARE(lamps[i]->fillCount(), counts[i]);

        if (line == "pe") r.peripheral.setPaperEnd(true);
        if (line == "fault") r.peripheral.setFault(true);
        if (line == "offline") r.peripheral.setSelected(false);
        if (line == "busy") r.peripheral.setBusyForever(true);
        Lamp* changed = Main().findChild<Lamp*>(lamp);
        QVERIFY(changed);
        QVERIFY(vxtest::waitFor([&] { return changed->fillColor() == Lamp::Red; }, vxtest::kHangGuardMs));
        QTest::qWait(700);
        // After the fault the changed lamp has been painted once more and the other three not at
        // all, although further ticks have passed.
        for (int i = 0; i < lamps.size(); ++i)
            QCOMPARE(lamps[i]->fillCount(), counts[i] + (lamps[i] == changed ? 1 : 0));
        QCOMPARE(changed->fillColor(), Lamp::Red);
    }

    void resetPulse_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("during");
        QTest::addColumn<int>("after");
        QTest::newRow("idle port") << 0xCC << 0xC8 << 0xCC;
        // The pulse writes C8 whatever was there before, which also clears the direction bit 20h.
        // Afterwards the old value comes back with nInit, bit 04h, set: EC stays EC.
        QTest::newRow("data lines turned round") << 0xEC << 0xC8 << 0xEC;
        // With nInit low from the start the old value is not restored as it was: C8 with bit 04h
        // set gives CC, so the printer does not stay in reset.
        QTest::newRow("nInit already low") << 0xC8 << 0xC8 << 0xCC;
    }
    void resetPulse()
    {
        QFETCH(int, control);
        QFETCH(int, during);
        QFETCH(int, after);
        Rig r;
        // Written to the peripheral directly, past the port layer, to stage the state the program
        // finds.
        r.peripheral.writeControl(quint8(control));
        r.trace.clear();
        Common.CommError = true;
        QElapsedTimer t;
        t.start();
        Main().MnuFileSendReset->trigger();
        QVERIFY(!Common.CommError);
        // 200 ms and the settling second, at the tests' wait scale.
        QVERIFY(t.elapsed() >= Clock::scaledMs(1200) - 5);
        // Exactly two writes, down and up again; the trace was cleared just before.
        QCOMPARE(r.trace.controlWrites, (QList<quint8>{quint8(during), quint8(after)}));
        QCOMPARE(int(r.peripheral.readControl()), after);
        // The length is judged only if nInit was high before. In the other row the line was
        // already low, so the program's write did not begin the pulse.
        if (control & 0x04) {
            QCOMPARE(r.peripheral.resetPulsesMs().size(), 1);
            QVERIFY(r.peripheral.resetPulsesMs().first() >= Clock::scaledMs(200) - 2);
        }
        QVERIFY(r.boxes().boxes.isEmpty());
    }

    // No parallel port device, or one that cannot be claimed: nothing is said
    // at open; the lines read as 0 (busy, fault, not selected) and a send ends
    // in the dialog after the time-out, which names the device and the reason.
    void portNotThere_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "No such file or directory";
        // This device can be opened, but it knows no parallel port requests, so the failure comes
        // one step later and the reason starts with "claim:".
        QTest::newRow("not a parallel port") << "/dev/null" << "claim: Inappropriate ioctl for device";
    }
    void portNotThere()
    {
        QFETCH(QString, device);
        QFETCH(QString, reason);
        // The device paths come by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        QTemporaryDir dir;
        const QString path = device == "missing" ? dir.filePath("parport9") : device;
        RigOptions o;
        o.realPorts = true;
        // All three ports lead to the same path, so none of them can reach a real device on the
        // test machine.
        o.site << "LPT1=" + path << "LPT2=" + path << "LPT3=" + path;
        Rig r(o);
        QVERIFY(r.boxes().boxes.isEmpty());
        QVERIFY(!Common.CommError);
        // 379h is the status register of LPT1, base 378h plus 1. A failed read yields 0 instead of
        // an error.
        QCOMPARE(int(LPTIn(0x379)), 0);
        QVERIFY(PortIo().lastError().startsWith(path));
        LPTReadSignals();
        // On the status register a 0 bit means busy, fault and not selected, but paper present. A
        // port that is absent therefore looks like a busy, faulty printer without a paper problem.
        QVERIFY(Common.SignalBusy && Common.SignalFault && Common.SignalNotSelected && !Common.SignalPaperEnd);
        SendHex(QStringLiteral("1B40"));
        QCOMPARE(r.boxTexts(), QStringList{"Busy Fault Select Ack Signal Error!!\r\n" + path + ": " + reason + "\r\n" +
                                           kWords});
        QVERIFY(Common.CommError);
        QVERIFY(Common.CancelFlag);
    }

    // Another driver holds the port: the claim sleeps in the kernel. The
    // window goes on meanwhile; after the link's time-out the claim is
    // interrupted and the port reads as one that cannot be used.
    void contendedClaimNeverBlocksTheWindow()
    {
        // Shared ownership, because the claim runs outside the test's own flow and may still touch
        // the counter when the function's locals are gone.
        auto interrupted = std::make_shared<std::atomic<int>>(0);
        RigOptions o;
        o.ifTimeOut = 1;
        o.ports = [interrupted] {
            return std::make_unique<PpdevPortIo>([](int) { return QStringLiteral("/dev/null"); },
                                                 [interrupted](int) {
                                                     // Without descriptors and without a time-out poll
                                                     // sleeps until a signal arrives, which stands for a
                                                     // claim held up in the kernel. Each interruption is
                                                     // counted.
                                                     const int r = ::poll(nullptr, 0, -1);  // until a signal
                                                     if (r < 0 && errno == EINTR) ++*interrupted;
                                                     // The port layer sees an ordinary failed system
                                                     // call: -1 with errno set to EINTR.
                                                     errno = EINTR;
                                                     return -1;
                                                 });
        };
        Rig r(o);
        // Ticks of the window's timer while the claim still sleeps: the
        // window is served meanwhile, however late its thread runs.
        int ticksWhileClaimSleeps = 0;
        // A timer fires only when its thread's event loop runs, so ticks during the sleeping claim
        // prove that the window was still being served.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (interrupted->load() == 0) ++ticksWhileClaimSleeps;
        });
        ticker.start(10);
        QElapsedTimer t;
        t.start();
        QCOMPARE(int(LPTIn(0x379)), 0);
        // The first access does not wait for the claim's time-out.
        QCOMPARE(interrupted->load(), 0);
        r.boxes().script << vbNo;
        SendHex(QStringLiteral("1B40"));
        const qint64 ms = t.elapsed();
        // The time-out is one second; the lower limit leaves 100 ms for timer inaccuracy and the
        // upper one merely catches a hang.
        QVERIFY2(ms >= 900 && ms < vxtest::kHangGuardMs, qPrintable(QString::number(ms)));
        QVERIFY2(ticksWhileClaimSleeps >= 1, qPrintable(QString::number(ticksWhileClaimSleeps)));
        QCOMPARE(r.boxTexts(), QStringList{"Busy Fault Select Ack Signal Error!!\r\n/dev/null: claim: timed out, another "
                                           "driver holds the port\r\n" +
                                           kWords});
        QVERIFY(Common.CommError && Common.CancelFlag);
        // The interruption happens beside this thread, so its count is waited for. It must be
        // exactly 1: the many accesses during the send shared a single claim.
        QVERIFY(vxtest::waitFor([&] { return interrupted->load() == 1; }, vxtest::kHangGuardMs));
        QVERIFY2(PortIo().lastError().contains(QStringLiteral("timed out")), qPrintable(PortIo().lastError()));
        // Closing and opening again tries once more.
        MnuViewCloseSignal_Click();
        MnuViewOpenSignal_Click();
        // This read starts a second claim, which shows that the failure was not kept beyond the
        // close. That claim has to be interrupted too, bringing the count to 2.
        QCOMPARE(int(LPTIn(0x379)), 0);
        MnuViewCloseSignal_Click();
        QVERIFY(vxtest::waitFor([&] { return interrupted->load() == 2; }, vxtest::kHangGuardMs));
    }

    // The holder lets go within the time-out: the port is ours from then on.
    void claimThatComesInTime()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        RigOptions o;
        // Five seconds leave ample room for the release after 300 ms, so the claim is not given up
        // first.
        o.ifTimeOut = 5;
        o.ports = [release] {
            return std::make_unique<PpdevPortIo>([](int) { return QStringLiteral("/dev/null"); },
                                                 [release](int) {
                                                     while (!*release) ::usleep(5000);
                                                     return 0;
                                                 });
        };
        Rig r(o);
        // isClaimed belongs to the ppdev layer and is not reached through the general port
        // interface, hence the cast.
        auto* ppdev = dynamic_cast<PpdevPortIo*>(&PortIo());
        QVERIFY(ppdev);
        // The first access starts the claim and returns without waiting for it, so the port is not
        // yet claimed on the next line.
        LPTIn(0x379);
        QVERIFY(!ppdev->isClaimed(1));
        QTimer::singleShot(300, [release] { *release = true; });
        QVERIFY(vxtest::waitFor([&] { LPTIn(0x379); return ppdev->isClaimed(1); }, vxtest::kHangGuardMs));
        QVERIFY(PortIo().lastError().isEmpty());
        MnuViewCloseSignal_Click();
        // Closing gives the claim up again.
        QVERIFY(!ppdev->isClaimed(1));
    }

    void addressTable_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("offset");
        QTest::newRow("378") << 0x378 << 1 << 0;
        QTest::newRow("37A") << 0x37A << 1 << 2;
        QTest::newRow("279") << 0x279 << 2 << 1;
        QTest::newRow("3BE") << 0x3BE << 3 << 2;
        // Each port has three registers, so 37Bh, one past the control register of LPT1, belongs
        // to none: port 0 and offset -1.
        QTest::newRow("37B") << 0x37B << 0 << -1;
        QTest::newRow("0") << 0 << 0 << -1;
    }
    void addressTable()
    {
        QFETCH(int, address);
        QFETCH(int, port);
        QFETCH(int, offset);
        // Starts at a value that no row expects, so the -1 for an unknown address must really have
        // been written.
        int off = 99;
        QCOMPARE(lptPortForAddress(quint16(address), &off), port);
        QCOMPARE(off, offset);
    }
};

QTEST_MAIN(TestLptSend)
#include "tst_lpt_send.moc"
