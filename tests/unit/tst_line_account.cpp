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

// The port on a fake clock. Every sleep ends up to lateNs late (exactly
// lateNs with fixedLate), as a loaded machine wakes a sleeper late. The
// bytes written are kept, each write is one burst.
struct FakeClockPort final : PacedPort {
    PrinterLine line;
    qint64 t = 1'000 * kMs;
    qint64 lateNs = 0;
    bool fixedLate = false;
    int wakeUps = 0, writes = 0;
    QByteArray bytes;
    QRandomGenerator random{7};
    explicit FakeClockPort(const PrinterLine::Setup& s) : line(s) {}

    qint64 now() override { return t; }
    bool isOpen() override { return true; }
    bool dsr() override { return line.dsr(t); }
    int outQueue() override { return line.outQueue(t); }
    bool transmitterEmpty() override { return line.transmitterEmpty(t); }
    int write(const char* data, int count) override
    {
        ++writes;
        for (int i = 0; i < count; ++i) line.write(t);
        bytes.append(data, count);
        return count;
    }
    void sleepUntil(qint64 at) override
    {
        ++wakeUps;
        const qint64 late = fixedLate ? lateNs : lateNs > 0 ? qint64(random.bounded(double(lateNs))) : 0;
        t = qMax(t + 1000, at) + late;
    }
};

QByteArray frameOf(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i) data.append(char(i * 7));
    return data;
}

// Sends count bytes as the program does: one frame, every byte once.
quint8 sendFrame(FakeClockPort& port, LineAccount& account, int count, qint64 timeoutNs = 7'000 * kMs)
{
    const QByteArray data = frameOf(count);
    int sent = 0;
    const quint8 r = SendPacedFrame(port, account, data.constData(), count, sent, timeoutNs, true);
    if (r == 0 && (sent != count || port.bytes != data)) return 0xff;
    return r;
}

// A printer that never goes busy, on a line of the given speed.
PrinterLine::Setup freeLine(int baud, int hidden = 16)
{
    PrinterLine::Setup s;
    s.characterNs = charNs(baud);
    s.hidden = hidden;
    s.bufferSize = 1 << 20;
    return s;
}

// The bytes that reach a printer after it dropped DSR must fit in the
// 16 bytes of room it keeps, with some to spare for a DSR change seen late.
constexpr int kMostAfterDrop = 8;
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
                for (const int hidden : {0, 16, 128, 1024}) {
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
        QVERIFY2(port.line.mostAfterDrop <= kMostAfterDrop, qPrintable(QString::number(port.line.mostAfterDrop)));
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
        QVERIFY2(port.line.mostAfterDrop <= kMostAfterDrop, qPrintable(QString::number(port.line.mostAfterDrop)));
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
        FakeClockPort port(freeLine(baud));
        port.lateNs = lateNs;
        LineAccount account(charNs(baud));
        const int bytes = 2000;
        const qint64 start = port.now();
        QCOMPARE(int(sendFrame(port, account, bytes)), 0);
        const double rate = double(bytes) * charNs(baud) / double(port.now() - start);
        QVERIFY2(rate >= 0.9 && rate <= 1.0, qPrintable(QString::number(rate)));
        QVERIFY2(port.wakeUps <= bytes, qPrintable(QString::number(port.wakeUps)));
    }

    // A loaded machine wakes the loop late: every wake-up 2 ms after its
    // time still finds bytes on the line, which never stands idle.
    void lateWakeUpDoesNotIdleTheLine_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<qint64>("lateNs");
        QTest::newRow("19200, 2 ms late") << 19200 << qint64(2 * kMs);
        QTest::newRow("9600, 4 ms late") << 9600 << qint64(4 * kMs);
    }
    void lateWakeUpDoesNotIdleTheLine()
    {
        QFETCH(int, baud);
        QFETCH(qint64, lateNs);
        FakeClockPort port(freeLine(baud));
        port.lateNs = lateNs;
        port.fixedLate = true;
        LineAccount account(charNs(baud));
        QCOMPARE(int(sendFrame(port, account, 1000)), 0);
        // The account takes each character 2 % long for clock drift: that
        // much of idle, and no more, is the loop's own.
        const qint64 lineNs = 1000 * charNs(baud);
        QVERIFY2(port.line.idleNs <= lineNs * 3 / 100, qPrintable(QString::number(port.line.idleNs)));
    }

    // A driver that counts a transfer in flight for a millisecond after its
    // bytes left (a USB serial adapter) shows a queue above the account's:
    // the line does not count as held, the frame goes at the line's pace.
    void laggingQueueIsNotHeld_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("hidden");
        QTest::newRow("9600") << 9600 << 16;
        QTest::newRow("38400") << 38400 << 0;
        QTest::newRow("38400, 128 hidden") << 38400 << 128;
        QTest::newRow("115200") << 115200 << 16;
    }
    void laggingQueueIsNotHeld()
    {
        QFETCH(int, baud);
        QFETCH(int, hidden);
        PrinterLine::Setup s = freeLine(baud, hidden);
        s.reportLagNs = kMs;
        FakeClockPort port(s);
        port.lateNs = kMs / 10;
        LineAccount account(charNs(baud));
        const int bytes = 3000;
        const qint64 start = port.now();
        QCOMPARE(int(sendFrame(port, account, bytes, 100 * kMs)), 0);
        const double rate = double(bytes) * charNs(baud) / double(port.now() - start);
        QVERIFY2(rate >= 0.95, qPrintable(QString::number(rate)));
    }

    // Each burst is one write, and a line kept busy takes several bytes per
    // write: a send makes far fewer writes than it has bytes.
    void burstsAreOneWriteEach()
    {
        FakeClockPort port(freeLine(38400));
        LineAccount account(charNs(38400));
        QCOMPARE(int(sendFrame(port, account, 2000)), 0);
        QVERIFY2(port.writes <= 2000 / 2, qPrintable(QString::number(port.writes)));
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
            qint64 t = 0, lastWrite = 0;
            int sent = 0;
            bool stuckQueue = false, stuckTransmitter = false;
            qint64 now() override { return t; }
            bool isOpen() override { return true; }
            bool dsr() override { return true; }
            // The frame's last byte stays queued.
            int outQueue() override { return stuckQueue && sent == 10 ? 1 : 0; }
            bool transmitterEmpty() override { return !stuckTransmitter; }
            int write(const char*, int count) override
            {
                lastWrite = t;
                sent += count;
                return count;
            }
            void sleepUntil(qint64 at) override { t = qMax(t + 1000, at); }
        } port;
        port.stuckQueue = stuckQueue;
        port.stuckTransmitter = stuckTransmitter;
        LineAccount account(charNs(19200));
        const QByteArray data(10, 'A');
        int sent = 0;
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 10, sent, 1000 * kMs, true)), code);
        QCOMPARE(sent, 10);
        if (code) {
            QVERIFY(port.t - port.lastWrite >= 1000 * kMs);
            // Yes waits for the end again; nothing is written twice.
            const qint64 before = port.t;
            QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 10, sent, 500 * kMs, true)), code);
            QVERIFY(port.t - before >= 500 * kMs);
            QCOMPARE(port.sent, 10);
        }
    }

    // A line that stops moving holds the bytes back: no more than the
    // cushion and a few go into the driver, the frame fails at the deadline with the byte unwritten,
    // and once the line moves again the same byte goes, once.
    void heldLineHoldsTheBytes()
    {
        FakeClockPort port(freeLine(9600, 0));
        LineAccount account(charNs(9600));
        const qint64 timeout = 100 * kMs;
        const QByteArray data = frameOf(400);
        int sent = 0;
        port.line.heldUntil = port.now() + 10 * charNs(9600);
        // A line held for a while, less than the time-out: nothing fails.
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 200, sent, timeout, true)), 0);
        QCOMPARE(sent, 200);
        port.line.heldUntil = port.now() + 1000 * kMs;
        const int before = port.line.written;
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 400, sent, timeout, true)), 6);
        QVERIFY2(port.line.written - before <= kMostAfterDrop + 4, qPrintable(QString::number(port.line.written - before)));
        const int writtenAtFailure = port.line.written;
        QCOMPARE(sent, writtenAtFailure);
        port.line.heldUntil = 0;
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 400, sent, timeout, true)), 0);
        QCOMPARE(port.bytes, data);
    }

    // With DSR off until the deadline nothing is written: code 5. The next
    // try writes the frame once DSR is on, every byte once and in order.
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
        const QByteArray data = frameOf(12);
        int sent = 0;
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 12, sent, 1000 * kMs, true)), 5);
        QCOMPARE(port.line.written, 0);
        QCOMPARE(sent, 0);
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 12, sent, 2000 * kMs, true)), 0);
        QCOMPARE(port.bytes, data);
        QCOMPARE(port.line.lost, 0);
    }

    // Without DTR/DSR flow the printer's DSR is not looked at.
    void xonXoffIgnoresDsr()
    {
        PrinterLine::Setup s = freeLine(9600);
        s.bufferSize = 45;
        s.startFill = 29;
        FakeClockPort port(s);
        QVERIFY(!port.dsr());
        LineAccount account(charNs(9600));
        const QByteArray data = frameOf(3);
        int sent = 0;
        QCOMPARE(int(SendPacedFrame(port, account, data.constData(), 3, sent, 1000 * kMs, false)), 0);
        QCOMPARE(port.bytes, data);
    }
};

QTEST_GUILESS_MAIN(TestLineAccount)
#include "tst_line_account.moc"
