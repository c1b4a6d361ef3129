// NV bit image files: the header and size lines, the tag rule, column
// adjustment, line ends, golden files from the layout, round trips, hostile
// files; and the FS q / FS p frames built from them.
#include "graphics/core/NvbiFile.h"
#include "graphics/core/NvbiFrames.h"
#include "link/core/HexCodec.h"
#include "platform/core/CodePage.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

using namespace vx;

namespace {
// A fixed moment and a fixed locale keep the golden texts independent of the clock and the
// machine's settings. The 30 seconds have no place in the header line, which shows 09:07
// unrounded.
const QDateTime kWhen(QDate(2026, 1, 5), QTime(9, 7, 30));
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Puts the line end after every entry, the last one too, so a test that needs an unfinished last
// line has to append it outside this call.
QByteArray lines(const QStringList& l, const char* end = "\r\n")
{
    QByteArray out;
    for (const QString& s : l) out += s.toLatin1() + end;
    return out;
}
QStringList repeated(const QString& s, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i) out << s;
    return out;
}
}  // namespace

class TestNvbiFile : public QObject {
    Q_OBJECT
private slots:
    void headerLine()
    {
        QCOMPARE(NvbiFileHeaderLine(kWhen, kEnglish), QStringLiteral("VELNORIX    Jan.05.2026  09:07"));
        QCOMPARE(NvbiFileHeaderLine(QDateTime(QDate(2026, 12, 31), QTime(23, 59)), kEnglish),
                 QStringLiteral("VELNORIX    Dec.31.2026  23:59"));
        QVERIFY(NvbiTagAccepted(NvbiFileHeaderLine(kWhen, kEnglish)));
        // A locale whose month names are not ASCII: the file holds them in CP932.
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // The short month name here is the digit 1 followed by 月, so the date part of the line
        // stops being plain ASCII while the tag before it stays so.
        const QString jp = NvbiFileHeaderLine(kWhen, japanese);
        QVERIFY2(jp.startsWith(QStringLiteral("VELNORIX    1月.05.2026  09")), qPrintable(jp));
        // Sizes count units of 8 dots: 1 by 1 means 8 columns of one byte, hence eight entries of
        // two hex digits.
        NvbiImage img{{1, 1}, repeated("00", 8)};
        const QByteArray file = NvbiWriteImage(img, kWhen, japanese);
        QVERIFY(file.startsWith(CodePage::fromUnicode(jp) + "\r\n"));
        // The check above uses CodePage on both sides, so a wrong conversion could agree with
        // itself. These literal bytes pin the encoding.
        QVERIFY(file.contains(QByteArray("1\x8c\x8e", 3)));  // 月 in CP932
        QVERIFY(NvbiParseImage(file).ok());
    }

    // The rows fit a comparison of the first ten characters, ignoring case, with short lines
    // filled up with blanks. "VELNORIX" has eight letters, so two blanks must follow it: "VELNORIX
    // D" fails, while "QUORNFIELD" fills all ten by itself.
    void tagRule_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("program header") << "VELNORIX    Dec.18.2026  10:55" << true;
        QTest::newRow("second tag lower case") << "quornfield  Mar.01.2019  08:00" << true;
        QTest::newRow("second tag alone") << "QUORNFIELD" << true;
        QTest::newRow("tag padded to ten") << "VELNORIX" << true;
        QTest::newRow("program tag, blanks then anything") << "velnorix  x" << true;
        QTest::newRow("date right after the tag") << "VELNORIXDec.18.2026  10:55" << false;
        QTest::newRow("one blank only") << "VELNORIX Dec.18.2026" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other program") << "BITMAPFILE  Dec.18.2026" << false;
        QTest::newRow("leading blank") << " VELNORIX   " << false;
    }
    void tagRule()
    {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        QCOMPARE(NvbiTagAccepted(line), accepted);
    }

    // The line is exactly four characters, two hex digits for X and two for Y. "140A" gives 20 and
    // 10, that is 160 x 80 dots. Values are clamped to 1..72 and 1..50, so a bad number still
    // yields a usable size, whereas a wrong length yields none.
    void sizeLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("8 x 8") << "0101" << true << 1 << 1;
        QTest::newRow("160 x 80") << "140A" << true << 20 << 10;
        QTest::newRow("largest") << "4832" << true << 72 << 50;
        QTest::newRow("4B 33 clamped") << "4B33" << true << 72 << 50;
        QTest::newRow("FFFF clamped") << "FFFF" << true << 72 << 50;
        QTest::newRow("zeros clamped up") << "0000" << true << 1 << 1;
        QTest::newRow("lower case digits") << "0a0b" << true << 10 << 11;
        // "ZZ" reads as 0 and is then clamped up to 1. In the next row "2Z" gives 2, because
        // reading stops at the first character that is not a hex digit.
        QTest::newRow("not hex reads 0") << "ZZ02" << true << 1 << 2;
        QTest::newRow("second digit not hex") << "2Z02" << true << 2 << 2;
        QTest::newRow("three characters") << "010" << false << 0 << 0;
        QTest::newRow("five characters") << "01010" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
    }
    void sizeLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        const auto s = NvbiParseSizeLine(line);
        QCOMPARE(s.has_value(), valid);
        // On a rejected line the optional is empty and must not be dereferenced; the zeros in
        // those rows are mere fillers.
        if (!valid) return;
        QFETCH(int, x);
        QFETCH(int, y);
        QCOMPARE(s->x, x);
        QCOMPARE(s->y, y);
        // Writing gives the clamped size in upper case, not the text that was read: "FFFF" comes
        // back as "4832" and "0a0b" as "0A0B".
        QCOMPARE(NvbiSizeLine(*s), QStringLiteral("%1%2").arg(x, 2, 16, QLatin1Char('0')).arg(y, 2, 16, QLatin1Char('0')).toUpper());
    }

    // A column holds 2 * y digits. Adjusting cuts or fills with zeros on the right, at the bottom
    // of the column, and leaves the characters as they are; upper case and the replacement of junk
    // come with the separate hex step.
    void columnAdjust_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("adjusted");
        QTest::addColumn<QString>("hex");
        QTest::newRow("short padded") << "FF" << 2 << "FF00" << "FF00";
        QTest::newRow("long cut") << "123456" << 2 << "1234" << "1234";
        QTest::newRow("exact kept") << "a1B2" << 2 << "a1B2" << "A1B2";
        QTest::newRow("empty is white") << "" << 3 << "000000" << "000000";
        QTest::newRow("odd length") << "ABC" << 2 << "ABC0" << "ABC0";
        QTest::newRow("tallest from nothing") << "" << 50 << QString(100, '0') << QString(100, '0');
        // The byte "G1" fails at its first character and so counts as 00, although a valid digit
        // follows.
        QTest::newRow("junk reads as far as hex") << "G1" << 1 << "G1" << "00";
    }
    void columnAdjust()
    {
        QFETCH(QString, line);
        QFETCH(int, y);
        QFETCH(QString, adjusted);
        QFETCH(QString, hex);
        QCOMPARE(NvbiAdjustColumn(line, y), adjusted);
        QCOMPARE(NvbiColumnHex(NvbiAdjustColumn(line, y)), hex);
    }

    // The high bit of the first byte is the top dot. In "8001", 80h sets row 0 and 01h sets the
    // lowest bit of the second byte, row 8 + 7 = 15. Rows outside the column read as not black.
    void columnDots()
    {
        const QString col = QStringLiteral("8001");
        QList<int> black;
        for (int r = 0; r < 16; ++r)
            if (NvbiColumnDot(col, r)) black << r;
        QCOMPARE(black, (QList<int>{0, 15}));
        QVERIFY(!NvbiColumnDot(col, 16));
        QVERIFY(!NvbiColumnDot(col, -1));
    }

    // The file of the layout: 8 x 8 dots with only the top-left dot black.
    void goldenWrite()
    {
        QStringList cols = repeated("00", 8);
        cols[0] = "80";
        const QByteArray expected =
            lines(QStringList{"VELNORIX    Jan.05.2026  09:07", "0101", "80", "00", "00", "00", "00", "00", "00", "00"});
        QCOMPARE(NvbiWriteImage({{1, 1}, cols}, kWhen, kEnglish), expected);
        // Missing columns are written white; each column is exactly 2Y digits.
        const QByteArray two = NvbiWriteImage({{2, 2}, {"FF"}}, kWhen, kEnglish);
        // Size 2 by 2 means 16 columns of four digits: the one given is filled to "FF00" and 15
        // white ones follow.
        QCOMPARE(two, lines(QStringList{"VELNORIX    Jan.05.2026  09:07", "0202", "FF00"} + repeated("0000", 15)));
    }

    // The reader returns just the columns present in the file, each adjusted to the height; unlike
    // the writer, it does not add the missing ones. An error of 0 stands for success.
    void goldenRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QStringList>("columns");
        const QString head = "VELNORIX    Dec.18.2026  10:55";
        QTest::newRow("8x8 top-left") << lines(QStringList{head, "0101", "80"} + repeated("00", 7)) << 0 << 1 << 1
                                      << (QStringList{"80"} + repeated("00", 7));
        QTest::newRow("LF line ends") << lines(QStringList{head, "0101", "FF", "01"}, "\n") << 0 << 1 << 1
                                      << QStringList{"FF", "01"};
        QTest::newRow("CR line ends") << lines(QStringList{head, "0101", "FF", "01"}, "\r") << 0 << 1 << 1
                                      << QStringList{"FF", "01"};
        QTest::newRow("no end on the last line") << QByteArray(lines({head, "0101"}) + "7F") << 0 << 1 << 1
                                                 << QStringList{"7F"};
        QTest::newRow("short file") << lines({head, "0202", "FF"}) << 0 << 2 << 2 << QStringList{"FF00"};
        // X = 1 allows 8 columns, so the last 4 of the 12 are dropped without an error.
        QTest::newRow("extra columns ignored")
            << lines(QStringList{head, "0101"} + repeated("AA", 12)) << 0 << 1 << 1 << repeated("AA", 8);
        QTest::newRow("second tag") << lines({"Quornfield  x", "0101", "01"}) << 0 << 1 << 1 << QStringList{"01"};
        // 4Bh and 33h are 75 and 51, clamped to 72 and 50. The column is then filled to 2 * 50 =
        // 100 digits, "FF" and 98 zeros.
        QTest::newRow("clamped size") << lines({head, "4B33", "FF"}) << 0 << 72 << 50
                                      << QStringList{"FF" + QString(98, '0')};
        QTest::newRow("empty file") << QByteArray() << int(NvbiReadError::Unreadable) << 0 << 0 << QStringList{};
        QTest::newRow("wrong tag") << lines({"VELNORIXDec.18", "0101", "FF"}) << int(NvbiReadError::BadTag) << 0
                                   << 0 << QStringList{};
        QTest::newRow("no size line") << lines({head}) << int(NvbiReadError::BadSize) << 0 << 0 << QStringList{};
        QTest::newRow("size line of 3") << lines({head, "010", "FF"}) << int(NvbiReadError::BadSize) << 0 << 0
                                        << QStringList{};
        // The trailing blank makes five characters; the size line is not trimmed before its length
        // is checked.
        QTest::newRow("size line with blank") << lines({head, "0101 "}) << int(NvbiReadError::BadSize) << 0 << 0
                                              << QStringList{};
        // The explicit length is needed because the data starts with a zero byte. Without it the
        // array would be empty and the row would repeat the empty file case instead of reaching
        // the tag check.
        QTest::newRow("binary") << QByteArray("\x00\xff\x81\x40\r\n\x00\x01", 8) << int(NvbiReadError::BadTag) << 0
                                << 0 << QStringList{};
    }
    void goldenRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, error);
        const NvbiReadResult r = NvbiParseImage(file);
        QCOMPARE(int(r.error), error);
        if (error) {
            QVERIFY(r.image.columns.isEmpty());
            return;
        }
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QStringList, columns);
        QCOMPARE(r.image.size, (NvbiSize{x, y}));
        QCOMPARE(r.image.columns, columns);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("smallest") << 1 << 1;
        QTest::newRow("160 x 80") << 20 << 10;
        QTest::newRow("largest") << 72 << 50;
        QTest::newRow("wide flat") << 72 << 1;
    }
    void roundTrip()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        // Seeding from the size gives each row its own picture and the same one on every run, so a
        // failure can be repeated.
        QRandomGenerator rng(uint(x * 100 + y));
        NvbiImage img{{x, y}, {}};
        for (int c = 0; c < 8 * x; ++c) {
            QByteArray col(y, Qt::Uninitialized);
            for (auto& b : col) b = char(rng.bounded(256));
            img.columns << bytesToHex(col);
        }
        const QByteArray file = NvbiWriteImage(img, kWhen, kEnglish);
        // One line end each for the header, the size line and the 8 * x columns, for example 578
        // at x = 72.
        QCOMPARE(file.count("\r\n"), 2 + 8 * x);
        const NvbiReadResult r = NvbiParseImage(file);
        QVERIFY(r.ok());
        QCOMPARE(r.image.size, img.size);
        QCOMPARE(r.image.columns, img.columns);
        // The image carries no date, so the same moment and locale must be passed again to get
        // identical bytes.
        QCOMPARE(NvbiWriteImage(r.image, kWhen, kEnglish), file);
    }

    // A hostile file: an endless column line and a size that announces more
    // than the file holds. The reader keeps bounded memory and loses nothing
    // of what it can use.
    void hostileLongLines()
    {
        QByteArray file = lines({"VELNORIX", "0102"});
        // Y = 2 leaves room for four digits, so "ABCD" is kept and the millions of 7s must be
        // skipped up to the line end. Were the excess handed out as further lines, "1234" would
        // not come second.
        file += QByteArray("ABCD") + QByteArray(8 * 1024 * 1024, '7') + "\r\n";
        file += "1234\r\n";
        const NvbiReadResult r = NvbiParseImage(file);
        QVERIFY(r.ok());
        QCOMPARE(r.image.columns, (QStringList{"ABCD", "1234"}));

        // A header line of many megabytes with no line end at all.
        QByteArray noEnd = "VELNORIX  " + QByteArray(4 * 1024 * 1024, 'x');
        // The tag is found at the start of the overlong line, so the header passes and the failure
        // comes from the absent size line.
        QCOMPARE(int(NvbiParseImage(noEnd).error), int(NvbiReadError::BadSize));
    }

    void lineReaderCap()
    {
        QByteArray data = QByteArray(10000, 'a') + "\rb\r\n\nc";
        // QBuffer works on the array through its pointer, so data has to outlive it.
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        NvbiLineReader r(buf, 16);
        QByteArray line;
        QStringList got;
        while (r.readLine(&line)) got << QString::fromLatin1(line);
        // The cap of 16 shortens the first line without splitting it. CR LF counts as one end, so
        // the lone LF after it makes one empty line, and "c" is delivered although no line end
        // follows.
        QCOMPARE(got, (QStringList{QString(16, 'a'), "b", "", "c"}));
    }

    void frames()
    {
        QCOMPARE(NvbiHeaderFrame(2), QStringLiteral("0D0A1C7102"));
        QCOMPARE(NvbiHeaderFrame(100), QStringLiteral("0D0A1C7164"));
        // X and Y are sent as two bytes each, low byte first: 72 becomes 4800 and 50 becomes 3200.
        QCOMPARE(NvbiImageHeadFrame(2, 1), QStringLiteral("02000100"));
        QCOMPARE(NvbiImageHeadFrame(72, 50), QStringLiteral("48003200"));
        // The opening 0A appears once, not per image. Each image has its label, 0A, then 1C 70
        // with the number and 00, then two line feeds; four more close the whole frame.
        QCOMPARE(NVImagePrint(2), QStringLiteral("0A") + TextToHex("NV Bit Image = 1") + "0A1C7001000A0A"
                                      + TextToHex("NV Bit Image = 2") + "0A1C7002000A0A" + "0A0A0A0A");
        // The number is decimal in the label but a single byte in the command, so 10 is sent as
        // 0A, the same value as the line feeds around it.
        QCOMPARE(NvbiSinglePrintFrame(10),
                 TextToHex("NVBit Image No.10") + QStringLiteral("0A1C700A000A0A0A0A0A"));
        QVERIFY(NvbiSinglePrintFrame(255).endsWith(QStringLiteral("0A1C70FF000A0A0A0A0A")));
        // The expectations above use TextToHex themselves; this literal checks the conversion
        // independently.
        QCOMPARE(TextToHex("NVBit Image No.10"), QStringLiteral("4E5642697420496D616765204E6F2E3130"));
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestNvbiFile)
#include "tst_nvbi_file.moc"
