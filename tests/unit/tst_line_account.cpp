// The serial byte loop on a fake clock, against a modelled printer that drops
// DSR at its busy margin behind buffers the driver does not count.
#include "PrinterLine.h"
#include "link/core/LineAccount.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace vx;

namespace {
constexpr qint64 kMs = 1'000'000;

qint64 charNs(int baud) { return CharacterTimeNs(baud, 8, false, 1); }

// The port on a fake clock. Every sleep ends up to lateNs late, as a loaded
// machine wakes a sleeper late.
struct FakeClockPort final : PacedPort {
    PrinterLine line;
    qint64 t = 1'000 * kMs;
    qint64 lateNs = 0;
    int wakeUps = 0;
    QRandomGenerator random{7};
    explicit FakeClockPort(const PrinterLine::Setup& s) : line(s) {}

    qint64 now() override { return t; }
    bool isOpen() override { return true; }
    bool dsr() override { return line.dsr(t); }
    int outQueue() override { return line.outQueue(t); }
    bool transmitterEmpty() override { return line.transmitterEmpty(t); }
    bool write(quint8) override
    {
        line.write(t);
        return true;
    }
    void sleepUntil(qint64 at) override
    {
        ++wakeUps;
        t = qMax(t + 1000, at) + (lateNs > 0 ? qint64(random.bounded(double(lateNs))) : 0);
    }
};

// Sends count bytes as the program does, each with its own deadline.
quint8 sendFrame(FakeClockPort& port, LineAccount& account, int count, qint64 timeoutNs = 7'000 * kMs)
{
    for (int i = 0; i < count; ++i) {
        const quint8 r = SendPacedByte(port, account, quint8(i), port.now() + timeoutNs, true);
        if (r != 0) return r;
    }
    return FinishPacedFrame(port, account, port.now() + timeoutNs);
}
}  // namespace

class TestLineAccount : public QObject {
    Q_OBJECT
private slots:
    void characterTime_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<bool>("parity");
        QTest::addColumn<qint64>("ns");
        QTest::newRow("8n1 9600") << 9600 << 8 << false << qint64(1'041'666);
        QTest::newRow("7e1 19200") << 19200 << 7 << true << qint64(520'833);
        // The parity bit comes on top of eight data bits.
        QTest::newRow("8e1 38400") << 38400 << 8 << true << qint64(286'458);
        QTest::newRow("no speed") << 0 << 8 << false << qint64(0);
    }
    void characterTime()
    {
        QFETCH(int, baud);
        QFETCH(int, dataBits);
        QFETCH(bool, parity);
        QFETCH(qint64, ns);
        QCOMPARE(CharacterTimeNs(baud, dataBits, parity, 1), ns);
    }

    // Whatever buffer the driver does not count, the printer loses nothing
    // and gets only a few bytes after it dropped DSR; the frame succeeds only
    // once every byte has reached it.
    void noLossBehindHiddenBuffer_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("busyRoom");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("wireSlowPerMille");  // the wire's clock runs slow
        QTest::addColumn<qint64>("lateNs");
        for (const int baud : {9600, 19200, 38400}) {
            for (const auto& [size, room] : {std::pair{45, 16}, std::pair{4096, 72}}) {
                for (const int hidden : {0, 16, 128}) {
                    QTest::addRow("%d bit/s, %d-byte buffer, %d hidden", baud, size, hidden)
                        << baud << size << room << hidden << 0 << qint64(0);
                }
            }
            QTest::addRow("%d bit/s, late wake-ups, 128 hidden", baud)
                << baud << 45 << 16 << 128 << 0 << qint64(4 * kMs);
        }
    }
    void noLossBehindHiddenBuffer()
    {
        QFETCH(int, baud);
        QFETCH(int, bufferSize);
        QFETCH(int, busyRoom);
        QFETCH(int, hidden);
        QFETCH(int, wireSlowPerMille);
        QFETCH(qint64, lateNs);
        const qint64 wireNs = charNs(baud) * (1000 + wireSlowPerMille) / 1000;
        // The printer prints at a tenth of the line's pace.
        FakeClockPort port(PrinterLine::buffered(wireNs, hidden, bufferSize, busyRoom, 10 * charNs(baud)));
        port.lateNs = lateNs;
        LineAccount account(charNs(baud));
        const int bytes = 1500;
        QCOMPARE(int(sendFrame(port, account, bytes)), 0);
        QVERIFY2(port.line.drops >= 4, "the printer hardly went busy");
        QCOMPARE(port.line.lost, 0);
        QCOMPARE(port.line.written, bytes);
        // "Sent" means at the printer, not in a buffer on the way.
        QCOMPARE(port.line.unsent(port.now()), 0);
        QCOMPARE(port.line.delivered, bytes);
        QVERIFY2(port.line.mostAfterDrop <= 4, qPrintable(QString::number(port.line.mostAfterDrop)));
    }

    // A wire whose clock runs a little slow (1.5 %) does not pile bytes up in the
    // hidden buffer over a long stretch without busy.
    void slowWireClock_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << 9600;
        QTest::newRow("38400") << 38400;
    }
    void slowWireClock()
    {
        QFETCH(int, baud);
        PrinterLine::Setup s;
        s.characterNs = charNs(baud) * 1015 / 1000;
        s.hidden = 128;
        s.bufferSize = 4096;
        s.busyRoom = 72;
        s.resumeFill = 4096 - 72 - 256;
        s.startFill = 4096 - 72 - 300;
        s.printNsPerByte = s.characterNs * 11 / 10;  // the buffer fills slowly
        FakeClockPort port(s);
        LineAccount account(charNs(baud));
        QCOMPARE(int(sendFrame(port, account, 6000)), 0);
        QVERIFY(port.line.drops >= 1);
        QCOMPARE(port.line.lost, 0);
        QVERIFY2(port.line.mostAfterDrop <= 4, qPrintable(QString::number(port.line.mostAfterDrop)));
    }

    // The line is kept busy: a frame takes about its line time, and one
    // wake-up serves more than one byte on a machine that wakes late.
    void keepsTheLineBusy_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("lateNs");
        QTest::newRow("9600") << 9600 << qint64(0);
        QTest::newRow("38400") << 38400 << qint64(0);
        QTest::newRow("38400 waking late") << 38400 << qint64(kMs / 5);
    }
    void keepsTheLineBusy()
    {
        QFETCH(int, baud);
        QFETCH(qint64, lateNs);
        PrinterLine::Setup s;
        s.characterNs = charNs(baud);
        s.hidden = 16;
        s.bufferSize = 1 << 20;
        FakeClockPort port(s);
        port.lateNs = lateNs;
        LineAccount account(charNs(baud));
        const int bytes = 2000;
        const qint64 start = port.now();
        QCOMPARE(int(sendFrame(port, account, bytes)), 0);
        const double rate = double(bytes) * charNs(baud) / double(port.now() - start);
        QVERIFY2(rate >= 0.9 && rate <= 1.0, qPrintable(QString::number(rate)));
        QVERIFY2(port.wakeUps <= bytes, qPrintable(QString::number(port.wakeUps)));
    }

    // The last bytes are checked: a queue that stops at one byte, or a
    // transmitter that never empties, fails the frame at the deadline.
    void stuckTailFailsTheFrame_data()
    {
        QTest::addColumn<bool>("stuckQueue");
        QTest::addColumn<bool>("stuckTransmitter");
        QTest::addColumn<int>("code");
        QTest::newRow("drains") << false << false << 0;
        QTest::newRow("queue stuck at one byte") << true << false << 6;
        QTest::newRow("transmitter never empty") << false << true << 6;
    }
    void stuckTailFailsTheFrame()
    {
        QFETCH(bool, stuckQueue);
        QFETCH(bool, stuckTransmitter);
        QFETCH(int, code);
        struct TailPort final : PacedPort {
            qint64 t = 0;
            int sent = 0;
            bool stuckQueue = false, stuckTransmitter = false;
            qint64 now() override { return t; }
            bool isOpen() override { return true; }
            bool dsr() override { return true; }
            // The frame's last byte stays queued.
            int outQueue() override { return stuckQueue && sent == 10 ? 1 : 0; }
            bool transmitterEmpty() override { return !stuckTransmitter; }
            bool write(quint8) override
            {
                ++sent;
                return true;
            }
            void sleepUntil(qint64 at) override { t = qMax(t + 1000, at); }
        } port;
        port.stuckQueue = stuckQueue;
        port.stuckTransmitter = stuckTransmitter;
        LineAccount account(charNs(19200));
        for (int i = 0; i < 10; ++i) QCOMPARE(int(SendPacedByte(port, account, 0x41, port.t + 1000 * kMs, true)), 0);
        const qint64 before = port.t;
        QCOMPARE(int(FinishPacedFrame(port, account, port.t + 1000 * kMs)), code);
        if (code) QVERIFY(port.t - before >= 1000 * kMs);
    }

    // A line that stops moving holds the bytes back: only a few more go into
    // the driver, the byte fails at its deadline unwritten, and once the
    // line moves again the same byte goes, once.
    void heldLineHoldsTheBytes()
    {
        PrinterLine::Setup s;
        s.characterNs = charNs(9600);
        s.bufferSize = 1 << 20;
        FakeClockPort port(s);
        LineAccount account(charNs(9600));
        port.line.heldUntil = port.now() + 10 * s.characterNs;
        const qint64 timeout = 100 * kMs;
        int r = 0, i = 0;
        for (; i < 200 && r == 0; ++i) r = SendPacedByte(port, account, 0x41, port.now() + timeout, true);
        QCOMPARE(r, 0);  // the line moved again before a deadline
        port.line.heldUntil = port.now() + 1000 * kMs;
        const int before = port.line.written;
        for (r = 0; r == 0;) r = SendPacedByte(port, account, 0x42, port.now() + timeout, true);
        QCOMPARE(r, 6);
        QVERIFY2(port.line.written - before <= 4, qPrintable(QString::number(port.line.written - before)));
        const int writtenAtFailure = port.line.written;
        port.line.heldUntil = 0;
        QCOMPARE(int(SendPacedByte(port, account, 0x42, port.now() + timeout, true)), 0);
        QCOMPARE(port.line.written, writtenAtFailure + 1);
        QCOMPARE(int(FinishPacedFrame(port, account, port.now() + timeout)), 0);
    }

    // With DSR off until the deadline the byte is not written: code 5.
    // The next try writes it once DSR is on.
    void busyByteIsWrittenOnce()
    {
        PrinterLine::Setup s;
        s.characterNs = charNs(9600);
        s.bufferSize = 45;
        s.busyRoom = 16;
        s.startFill = 29;  // busy from the start
        s.resumeFill = 0;
        s.printNsPerByte = 60 * kMs;  // prints for well over the deadline
        FakeClockPort port(s);
        LineAccount account(charNs(9600));
        QVERIFY(!port.dsr());
        QCOMPARE(int(SendPacedByte(port, account, 0x41, port.now() + 1000 * kMs, true)), 5);
        QCOMPARE(port.line.written, 0);
        QCOMPARE(int(SendPacedByte(port, account, 0x41, port.now() + 2000 * kMs, true)), 0);
        QCOMPARE(port.line.written, 1);
        // Without DTR/DSR flow the printer's DSR is not looked at.
        QCOMPARE(int(SendPacedByte(port, account, 0x42, port.now() + 1000 * kMs, false)), 0);
    }
};

QTEST_GUILESS_MAIN(TestLineAccount)
#include "tst_line_account.moc"
