// The command splitter of the simulated printer: length rules, arbitrary
// pieces, truncated commands, junk and the pending-command cap.
#include "hrv450/command_splitter.h"

#include <QRandomGenerator>
#include <QTest>

using hrv450::Command;
using hrv450::CommandSplitter;

namespace {

QByteArray hx(const char* s) { return QByteArray::fromHex(s); }

// Feeds `input` in pieces of `piece` bytes (0: all at once) and flushes.
QList<Command> split(const QByteArray& input, int piece, CommandSplitter* sp = nullptr)
{
    CommandSplitter local;
    // A caller that passes its own splitter can choose its cap and inspect what is still pending
    // afterwards.
    CommandSplitter& s = sp ? *sp : local;
    QList<Command> out;
    if (piece <= 0) {
        out += s.push(input);
    } else {
        for (qsizetype i = 0; i < input.size(); i += piece)
            out += s.push(input.mid(i, piece));
    }
    // Printable text is held back until a command follows or flush is called, so a stream ending
    // in text needs this. An unfinished command stays in the splitter.
    out += s.flush();
    return out;
}

QStringList families(const QList<Command>& cmds)
{
    QStringList f;
    for (const Command& c : cmds)
        f << c.family;
    return f;
}

} // namespace

// The tests push byte streams into a CommandSplitter and check the commands that come out by
// family, kind, fn and raw bytes. Most repeat the same stream in several piece sizes, because the
// result must not depend on where the input was cut. The bytes matter as much as the names: put
// together again, they have to give the input.
class TstSimSplitter : public QObject {
    Q_OBJECT
private slots:
    void lengthRules_data();
    void lengthRules();
    void mixedStream_data();
    void mixedStream();
    void truncatedCommandWaits();
    void unknownSecondByte();
    void dleWithoutRealTimeCommandIsText();
    void overflowResyncs_data();
    void overflowResyncs();
    void printRunIsCapped();
    void junkIsConservedAndPieceIndependent();
};

void TstSimSplitter::lengthRules_data()
{
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("fn");

    // fn defaults to -1, the value expected for commands from which the splitter takes no function
    // number.
    auto row = [](const char* name, const QByteArray& cmd, const char* family, int fn = -1) {
        QTest::newRow(name) << cmd << QString::fromLatin1(family) << fn;
    };
    // User-setup and storage families: pL pH count the bytes after pH.
    row("GS ( E fn1 IN", hx("1D2845030001494E"), "GS ( E", 1);
    row("GS ( E fn2 OUT", hx("1D28450400024F5554"), "GS ( E", 2);
    row("GS ( E fn3 four switches", hx("1D2845250003013030303030303030023030303031313131033030303030303030043030303030303030"), "GS ( E", 3);
    row("GS ( E fn4", hx("1D284502000401"), "GS ( E", 4);
    row("GS ( E fn5", hx("1D28450400050500FF"), "GS ( E", 5);
    row("GS ( E fn11 speed", hx("1D284507000B013139323030"), "GS ( E", 11);
    row("GS ( E fnF0", hx("1D28450B00F041313233343536373839"), "GS ( E", 0xF0);
    row("GS ( E fnFF FF", hx("1D28450200FFFF"), "GS ( E", 0xFF);
    // pL pH = 01 01 means 1 + 256 = 257 bytes. A splitter that ignored pH would stop after one
    // byte and turn the other 256 into text.
    row("GS ( E pH counts 256", QByteArray(hx("1D28450101")) + QByteArray(257, '\x08'), "GS ( E", 8);
    row("GS ( M fn1", hx("1D284D02000101"), "GS ( M", 1);
    // Here fn is the second data byte, 02, whereas GS ( N and the other families above and below
    // take the first.
    row("GS ( A self test (fn = m)", hx("1D284102000002"), "GS ( A", 2);
    row("GS ( L", QByteArray(hx("1D284C0400")) + hx("30453031"), "GS ( L", 0x30);
    row("GS ( N print colour", hx("1D284E02003032"), "GS ( N", 0x30);
    row("GS ( D real-time switch", hx("1D28440300140101"), "GS ( D", 0x14);
    row("FS ( A kanji font", hx("1C284102003002"), "FS ( A", 0x30);
    // With a count of zero there is no data byte to take a function number from, so fn stays -1.
    row("GS ( E empty pL pH", hx("1D28450000"), "GS ( E");
    // Identity query and NV bit images.
    row("GS I 1", hx("1D4901"), "GS I", 1);
    row("GS I 250", hx("1D49FA"), "GS I", 250);
    row("FS q one 8x8 image", QByteArray(hx("1C710101000100")) + QByteArray(8, '\xFF'), "FS q", 1);
    // Each image has its own size, 2 x 1 x 8 and 1 x 2 x 8 bytes, and the second header can be
    // found only by stepping over the first image's data.
    row("FS q two images", QByteArray(hx("1C7102")) + hx("02000100") + QByteArray(16, '\x01') + hx("01000200")
                               + QByteArray(16, '\x02'), "FS q", 2);
    // With no images the command ends right after the count byte.
    row("FS q zero images", hx("1C7100"), "FS q", 0);
    row("FS p", hx("1C700100"), "FS p", 1);
    // Printing configuration and canned commands.
    row("ESC @", hx("1B40"), "ESC @");
    row("ESC !", hx("1B2108"), "ESC !");
    row("ESC -", hx("1B2D01"), "ESC -");
    row("ESC 2", hx("1B32"), "ESC 2");
    row("ESC 3", hx("1B331E"), "ESC 3");
    row("ESC SP", hx("1B2005"), "ESC SP");
    row("ESC $", hx("1B242C01"), "ESC $");
    row("ESC %", hx("1B2501"), "ESC %");
    row("ESC E", hx("1B4501"), "ESC E");
    row("ESC G", hx("1B4701"), "ESC G");
    row("ESC M", hx("1B4D02"), "ESC M");
    row("ESC R", hx("1B520D"), "ESC R");
    row("ESC T", hx("1B5403"), "ESC T");
    row("ESC V", hx("1B5601"), "ESC V");
    row("ESC a", hx("1B6101"), "ESC a");
    row("ESC t", hx("1B74FF"), "ESC t");
    row("ESC {", hx("1B7B01"), "ESC {");
    row("ESC c 3", hx("1B63330F"), "ESC c 3");
    row("ESC c 4", hx("1B633401"), "ESC c 4");
    row("ESC c 5", hx("1B633500"), "ESC c 5");
    row("ESC p", hx("1B700060F0"), "ESC p");
    row("ESC d", hx("1B6405"), "ESC d");
    row("ESC J", hx("1B4A10"), "ESC J");
    row("ESC RS buzzer", hx("1B1E"), "ESC RS");
    // The list has no count; it runs up to the NUL.
    row("ESC D positions", hx("1B44070F171F2700"), "ESC D");
    row("ESC D empty", hx("1B4400"), "ESC D");
    // Without a NUL the list ends after 32 positions, so it cannot swallow the rest of the stream.
    row("ESC D 32 positions without NUL", QByteArray(hx("1B44")) + QByteArray(32, '\x05'), "ESC D");
    // 03 is the bytes per column and 81 82 the code range. Each code then brings its own width: 2
    // columns with 6 bytes, then 1 column with 3.
    row("ESC & two codes", QByteArray(hx("1B26038182")) + "\x02" + QByteArray(6, '\x11') + "\x01" + QByteArray(3, '\x22'), "ESC &");
    // Mode 21h = 33 uses three bytes per column, so two columns take 6 bytes; fn carries the mode.
    row("ESC * 24-dot", QByteArray(hx("1B2A210200")) + QByteArray(6, '\x0F'), "ESC *", 33);
    row("GS !", hx("1D2121"), "GS !");
    row("GS B", hx("1D4201"), "GS B");
    row("GS b", hx("1D6201"), "GS b");
    row("GS H", hx("1D4802"), "GS H");
    row("GS h", hx("1D68A2"), "GS h");
    row("GS w", hx("1D7703"), "GS w");
    row("GS f", hx("1D6601"), "GS f");
    row("GS L", hx("1D4C2C01"), "GS L");
    row("GS W", hx("1D574002"), "GS W");
    row("GS P", hx("1D500005"), "GS P");
    row("GS a", hx("1D610A"), "GS a");
    row("GS V 1", hx("1D5601"), "GS V", 1);
    // The length depends on the mode: 66 is followed by one more byte, 1 by none.
    row("GS V 66 n", hx("1D564203"), "GS V", 66);
    // Two bytes per row and three rows give 6 data bytes.
    row("GS v 0", QByteArray(hx("1D76300002000300")) + QByteArray(6, '\xAA'), "GS v 0", 0);
    // The two forms find their end differently. This one runs to the NUL, while type 73 below is
    // followed by a count, 03, and three bytes. Only the counted form reports its type in fn.
    row("GS k NUL form", hx("1D6B04313233343500"), "GS k");
    row("GS k counted form", hx("1D6B4903414243"), "GS k", 73);
    // The count here is four bytes long, low byte first, not two as in GS ( L.
    row("GS 8 L", QByteArray(hx("1D384C03000000")) + hx("304331"), "GS 8 L");
    row("FS !", hx("1C218C"), "FS !");
    row("FS &", hx("1C26"), "FS &");
    row("FS .", hx("1C2E"), "FS .");
    row("FS -", hx("1C2D01"), "FS -");
    row("FS S", hx("1C530102"), "FS S");
    row("FS W", hx("1C5701"), "FS W");
    row("FS C", hx("1C4301"), "FS C");
    // A 24 x 24 dot character takes 72 bytes.
    row("FS 2 user kanji", QByteArray(hx("1C327721")) + QByteArray(72, '\x01'), "FS 2");
    row("DLE EOT 1", hx("100401"), "DLE EOT", 1);
    // DLE EOT 7 carries one byte more than DLE EOT 1.
    row("DLE EOT 7 a", hx("10040701"), "DLE EOT", 7);
    row("DLE ENQ", hx("100502"), "DLE ENQ", 2);
    row("DLE DC4 1", hx("1014010001"), "DLE DC4", 1);
    // The parameters depend on the function: 8 is followed by seven bytes and 1 by two.
    row("DLE DC4 8", hx("10140801030114050302"), "DLE DC4", 8);
}

void TstSimSplitter::lengthRules()
{
    QFETCH(QByteArray, cmd);
    QFETCH(QString, family);
    QFETCH(int, fn);

    // Whole, one byte at a time, in odd pieces, and between two text runs: the
    // command comes out exactly once with all its bytes.
    for (int piece : {0, 1, 2, 3, 7}) {
        const QList<Command> alone = split(cmd, piece);
        QCOMPARE(alone.size(), 1);
        QCOMPARE(alone[0].family, family);
        QCOMPARE(alone[0].bytes, cmd);
        QCOMPARE(alone[0].fn, fn);
        QCOMPARE(alone[0].kind, Command::Kind::Command);

        // The text on both sides checks the length exactly. If the command ended too early, its
        // last bytes would show up in the text behind it; if too late, it would swallow "CD". CR
        // and LF belong to the text run.
        const QList<Command> framed = split(QByteArray("AB\r\n") + cmd + "CD\n", piece);
        QCOMPARE(families(framed), (QStringList{"print", family, "print"}));
        QCOMPARE(framed[0].bytes, QByteArray("AB\r\n"));
        QCOMPARE(framed[1].bytes, cmd);
        QCOMPARE(framed[2].bytes, QByteArray("CD\n"));
    }
}

void TstSimSplitter::mixedStream_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    // The memory-switch write of the program's initial values (59 bytes).
    QTest::newRow("memory-switch write")
        << hx("1D2845030001494E1D284525000301303030303030303002303030303131313103303030303030303004303030303030"
              "30301D28450400024F5554")
        << QStringList{"GS ( E", "GS ( E", "GS ( E"};
    QTest::newRow("four switch reads")
        << hx("1D2845020004011D2845020004021D2845020004031D284502000404")
        << QStringList{"GS ( E", "GS ( E", "GS ( E", "GS ( E"};
    QTest::newRow("register and initial set")
        << hx("1D284D020001011D284D020003011B40") << QStringList{"GS ( M", "GS ( M", "ESC @"};
    QTest::newRow("reset printer with text")
        << (hx("1B40") + QByteArray("=== Sent ESC+@ command ===") + hx("0A0A"))
        << QStringList{"ESC @", "print"};
    // The line feeds form one text run instead of five commands.
    QTest::newRow("five LF and partial cut") << hx("0A0A0A0A0A1D5601") << QStringList{"print", "GS V"};
    QTest::newRow("NV image registration header after CR LF")
        << (hx("0D0A1C7101") + hx("01000100") + QByteArray(8, '\x80')) << QStringList{"print", "FS q"};
    QTest::newRow("NV test page")
        << (hx("0A") + QByteArray("NV Bit Image = 1") + hx("0A1C7001000A0A0A0A0A0A"))
        << QStringList{"print", "FS p", "print"};
}

void TstSimSplitter::mixedStream()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    for (int piece : {0, 1, 5}) {
        const QList<Command> cmds = split(input, piece);
        QCOMPARE(families(cmds), expected);
        QByteArray joined;
        for (const Command& c : cmds)
            joined += c.bytes;
        // The family list alone would not notice a byte lost or doubled at a boundary, so the
        // pieces are joined and compared with the input.
        QCOMPARE(joined, input);
    }
}

void TstSimSplitter::truncatedCommandWaits()
{
    CommandSplitter sp;
    // GS ( E announcing 100 bytes after pH, of which 10 arrive.
    const QByteArray head = hx("1D2845640005");
    QVERIFY(sp.push(head + QByteArray(9, '\x01')).isEmpty());
    QVERIFY(sp.hasPartialCommand());
    // The header is 5 bytes and its count 64h = 100, which makes the whole command 105 bytes. So
    // far the header, the function byte and nine more have arrived: 15.
    QCOMPARE(sp.pendingBytes(), 15);
    // What follows is taken as its data, as the printer would.
    QVERIFY(sp.push(hx("1D4901")).isEmpty());
    // flush gives out waiting text but must not cut an unfinished command short.
    QVERIFY(sp.flush().isEmpty());
    QVERIFY(sp.hasPartialCommand());
    // The rest completes it, and the stream goes on normally.
    const QList<Command> out = sp.push(QByteArray(105 - 18, '\x02') + hx("1D4901"));
    QCOMPARE(families(out), (QStringList{"GS ( E", "GS I"}));
    QCOMPARE(out[0].bytes.size(), 105);
    QVERIFY(!sp.hasPartialCommand());

    // A lone prefix byte at the end waits too.
    CommandSplitter sp2;
    // The text is complete once ESC arrives, but it comes out only with the flush. The ESC stays
    // behind, and the "@" pushed later turns it into ESC @.
    QVERIFY(sp2.push(QByteArray("abc\x1B", 4)).isEmpty());
    QCOMPARE(families(sp2.flush()), QStringList{"print"});
    QVERIFY(sp2.hasPartialCommand());
    QCOMPARE(families(sp2.push("@")), QStringList{"ESC @"});
}

void TstSimSplitter::unknownSecondByte()
{
    const QList<Command> out = split(hx("1B01") + hx("1D01") + hx("1CFE") + QByteArray("xy") + hx("1D4901"), 1);
    QCOMPARE(families(out), (QStringList{"unknown", "unknown", "unknown", "print", "GS I"}));
    QCOMPARE(out[0].kind, Command::Kind::Unknown);
    QCOMPARE(out[0].bytes, hx("1B01"));
    QCOMPARE(out[2].bytes, hx("1CFE"));
}

void TstSimSplitter::dleWithoutRealTimeCommandIsText()
{
    // The literal is split because "\x10bc" would be read as one long hex escape. Unlike the other
    // prefixes, a DLE with no known command behind it stays in the surrounding text.
    const QList<Command> out = split(QByteArray("a\x10" "bc", 4) + hx("100401"), 1);
    QCOMPARE(families(out), (QStringList{"print", "DLE EOT"}));
    QCOMPARE(out[0].bytes, QByteArray("a\x10" "bc", 4));
}

void TstSimSplitter::overflowResyncs_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qsizetype>("cap");

    // FF FF FF 7F is a count of 2147483647 bytes, far more than may be held back.
    QTest::newRow("GS 8 L with a 2 GiB count") << hx("1D384CFFFFFF7F") << qsizetype(CommandSplitter::kDefaultMaxPending);
    QTest::newRow("GS ( E of 64 KiB, small cap") << hx("1D2845FFFF") << qsizetype(1024);
    // The image needs 1 x 200 x 8 = 1600 bytes, above the cap of 1024.
    QTest::newRow("FS q image larger than a small cap") << hx("1C71010100C800") << qsizetype(1024);
}

void TstSimSplitter::overflowResyncs()
{
    QFETCH(QByteArray, header);
    QFETCH(qsizetype, cap);
    for (int piece : {0, 1}) {
        CommandSplitter sp(cap);
        const QList<Command> out = split(header + hx("1D4901"), piece, &sp);
        QCOMPARE(families(out), (QStringList{"overflow", "GS I"}));
        QCOMPARE(out[0].kind, Command::Kind::Overflow);
        // The overflow is reported as soon as the header shows the size, and the item holds just
        // the header. The announced data is not skipped, so the bytes behind it are read as new
        // commands.
        QCOMPARE(out[0].bytes, header);
        QVERIFY(!sp.hasPartialCommand());
    }
}

void TstSimSplitter::printRunIsCapped()
{
    CommandSplitter sp;
    const QByteArray text(CommandSplitter::kMaxPrintRun + 100, 'A');
    QList<Command> out = sp.push(text);
    QCOMPARE(out.size(), 1);
    // A run that reaches the limit comes out at once, without a flush, so long text cannot pile
    // up; the remaining 100 bytes wait for the flush.
    QCOMPARE(out[0].bytes.size(), CommandSplitter::kMaxPrintRun);
    out = sp.flush();
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].bytes.size(), 100);
}

void TstSimSplitter::junkIsConservedAndPieceIndependent()
{
    // Random bytes with many prefix bytes: every byte comes out exactly once,
    // nothing crashes, the pending part stays under the cap, and how the
    // stream was cut into pieces does not change the result.
    QRandomGenerator rng(4711);
    // The generator has a fixed seed, so every run sees the same 20 streams and a failure can be
    // repeated.
    for (int round = 0; round < 20; ++round) {
        QByteArray junk(20000, Qt::Uninitialized);
        for (char& c : junk) {
            const quint32 r = rng.bounded(8u);
            // Four of the eight equally likely cases give a prefix byte, so about half of the
            // stream starts or interrupts commands; evenly random bytes would do so far less
            // often.
            c = r == 0 ? '\x1B' : r == 1 ? '\x1D' : r == 2 ? '\x1C' : r == 3 ? '\x10' : char(rng.bounded(256u));
        }
        const qsizetype cap = 4096;
        CommandSplitter whole(cap), bytewise(cap), random(cap);
        QList<Command> a = whole.push(junk);
        a += whole.flush();
        QList<Command> b;
        for (char c : junk)
            b += bytewise.push(QByteArray(1, c));
        b += bytewise.flush();
        QList<Command> c;
        for (qsizetype i = 0; i < junk.size();) {
            // Pieces are 1 to 50 bytes long. The 1 is needed, since a piece of length 0 would not
            // move i forward; mid shortens the last piece at the end.
            const qsizetype n = 1 + rng.bounded(50);
            c += random.push(junk.mid(i, n));
            i += n;
        }
        c += random.flush();

        QByteArray joined;
        for (const Command& cmd : a)
            joined += cmd.bytes;
        // The stream may end inside a command, which flush leaves in the splitter, so the pending
        // bytes have to be added before the comparison.
        joined += whole.partialCommand();
        QCOMPARE(joined, junk);
        QVERIFY(whole.pendingBytes() <= cap);
        // Equal family lists also mean equally many commands, so the loop below can use the same
        // index in all three lists.
        QCOMPARE(families(b), families(a));
        QCOMPARE(families(c), families(a));
        for (qsizetype i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].bytes, a[i].bytes);
            QCOMPARE(c[i].bytes, a[i].bytes);
        }
    }
}

// Runs the tests without an application object, as nothing here uses an event loop.
QTEST_APPLESS_MAIN(TstSimSplitter)
#include "tst_sim_splitter.moc"
