// The font data file: the written layout against a golden file built from
// the documented layout, round trips through the reader, the reader's line
// rules and hostile files.
#include "graphics/core/FontFile.h"
#include "graphics/core/FontStore.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtTest>

using namespace vx;

namespace {
// The two blanks between date and time are part of the stamp. goldenFile spells the same text out
// by hand in its fourth line, so a change here must be made there too.
const QString kStamp = QStringLiteral("Dec/18/2026  09:05");

QString hexCode(int c) { return QString::number(c, 16).toUpper(); }

// The file as the layout describes it, line by line, independent of the writer.
QByteArray goldenFile(int font, const std::function<QString(int)>& glyph)
{
    // The result has 150 lines: 6 of heading, then 8 groups of 18, each an empty line, a group
    // title and 16 data lines.
    QByteArray out;
    // Every line gets CR LF, including the empty ones and the last one, so the number of line ends
    // equals the number of lines.
    auto line = [&](const QString& s) { out += s.toLatin1() + "\r\n"; };
    line(QStringLiteral("; VELNORIX"));
    line(QStringLiteral(";**********************************************************"));
    line(QStringLiteral(";      Font Data for Printer Custimization of HRV-450"));
    line(QStringLiteral(";         Dec/18/2026  09:05"));
    line(QStringLiteral(";          Font%1  (80h-FFh)").arg(QChar(u'A' + font)));
    line(QStringLiteral(";**********************************************************"));
    for (int g = 0; g < 8; ++g) {
        line(QString());
        // Group 0 gives "80h - 8Fh"; group 7 adds 112 to both bounds and gives "F0h - FFh".
        line(QStringLiteral("; ===== %1h - %2h =====").arg(hexCode(0x80 + 16 * g), hexCode(0x8F + 16 * g)));
        for (int k = 0; k < 16; ++k) {
            // The glyph index is the character code less 80h, so group 1, place 2 is index 18 and
            // is labelled 92h.
            const int i = 16 * g + k;
            line(QStringLiteral("HD ") + glyph(i) + QStringLiteral(" ; ") + hexCode(0x80 + i) + QLatin1Char('h'));
        }
    }
    return out;
}

// A glyph of the font that differs for every code.
QString patternGlyph(int font, int i)
{
    QString g;
    // FontGlyphLength counts hex digits, two to a byte: 72, 54 and 32 digits give 36, 27 and 16
    // bytes.
    const int bytes = FontGlyphLength(font) / 2;
    // Byte k of glyph i is i * 7 + k * 13 modulo 256, so glyph 1 starts 07 14 21. The first byte
    // alone tells the 128 glyphs apart, because 7 is odd and its multiples do not repeat within
    // 256 steps. Digits are upper case, since the tests compare text and the reader hands out
    // upper case.
    for (int k = 0; k < bytes; ++k) g += QStringLiteral("%1").arg((i * 7 + k * 13) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return g;
}

QByteArray dataLines(const QStringList& lines)
{
    // Each line is closed with CR LF, the last one too, so a test built on this never exercises a
    // final line without an end.
    QByteArray out;
    for (const QString& l : lines) out += l.toLatin1() + "\r\n";
    return out;
}
}  // namespace

class TestFontFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again before each data row. The tests write
    // into the global Fonts, so without this reset one row's glyphs and marks would show up in the
    // next.
    void init() { ResetFontStore(); }

    void writerMatchesGolden_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<bool>("blank");
        for (int f = 0; f < 3; ++f) {
            QTest::addRow("font %c blank", 'A' + f) << f << true;
            QTest::addRow("font %c pattern", 'A' + f) << f << false;
        }
    }
    void writerMatchesGolden()
    {
        QFETCH(int, font);
        QFETCH(bool, blank);
        // Only the column of the chosen font is filled. The other two fonts keep their reset
        // glyphs, which differ in length, so a writer that took the wrong column would not match.
        for (int i = 0; i < kFontCodes; ++i) Fonts.FontData[i][font] = blank ? BlankGlyph(font) : patternGlyph(font, i);
        const QByteArray bytes = FontFileBytes(Fonts, font, kStamp);
        // The golden side takes its glyphs from the function and not from Fonts, so a damaged
        // store cannot make both sides wrong in the same way.
        const QByteArray golden =
            goldenFile(font, [&](int i) { return blank ? BlankGlyph(font) : patternGlyph(font, i); });
        QCOMPARE(bytes, golden);
        QCOMPARE(bytes.count("\r\n"), 150);
        // With as many LF as CR LF pairs, no line feed stands without its carriage return.
        QCOMPARE(bytes.count('\n'), 150);
    }

    void blankFontCDataLine()
    {
        const QStringList lines = FontFileLines(Fonts, 2, kStamp);
        QCOMPARE(lines.size(), 150);
        QCOMPARE(lines[8], QStringLiteral("HD ") + QString(32, u'0') + QStringLiteral(" ; 80h"));
        QCOMPARE(lines[7], QStringLiteral("; ===== 80h - 8Fh ====="));
        QCOMPARE(lines[149], QStringLiteral("HD ") + QString(32, u'0') + QStringLiteral(" ; FFh"));
    }

    void stamp()
    {
        // The month name is handed in as text while day, year and time come from the date. Day and
        // hour are padded to two digits: the 3rd becomes "03".
        QCOMPARE(FontFileStamp(QDateTime(QDate(2027, 1, 3), QTime(23, 7)), QStringLiteral("Jan")),
                 QStringLiteral("Jan/03/2027  23:07"));
        // The system's month name may be any text in the code page.
        const QByteArray line = FontFileBytesLine(QStringLiteral(";         ") +
                                                  FontFileStamp(QDateTime(QDate(2027, 1, 3), QTime(0, 0)),
                                                                QStringLiteral("1月")));
        // The month character becomes the two bytes 8C 8E, so the line must pass through the code
        // page and not through Latin-1 as in goldenFile. The slash also ends the hex escape in
        // this literal; a hex digit in its place would be read as part of it.
        QCOMPARE(line, QByteArray(";         1\x8c\x8e/03/2027  00:00\r\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("font");
        for (int f = 0; f < 3; ++f) QTest::addRow("font %c", 'A' + f) << f;
    }
    void roundTrip()
    {
        QFETCH(int, font);
        for (int i = 0; i < kFontCodes; ++i) {
            Fonts.FontData[i][font] = patternGlyph(font, i);
            // The marks run through 0, 1, 2, 3 so that three quarters of the codes carry a value
            // the file does not hold. After reading, all must be 0.
            Fonts.FontStat[i][font] = static_cast<quint8>(i % 4);
        }
        const QByteArray bytes = FontFileBytes(Fonts, font, kStamp);
        const FontFileRead read = ReadFontFileBytes(bytes, font);
        QCOMPARE(read.error, FontFileRead::None);
        QCOMPARE(read.glyphs.size(), 128);
        // The glyphs go into a second store, so the comparison is not of Fonts with itself.
        UserFontStore other;
        ApplyFontFileGlyphs(other, font, read.glyphs);
        for (int i = 0; i < kFontCodes; ++i) {
            QCOMPARE(other.FontData[i][font], Fonts.FontData[i][font]);
            QCOMPARE(other.FontStat[i][font], quint8(0));  // marks are not stored
        }
        // Reading twice gives the same store.
        ApplyFontFileGlyphs(other, font, ReadFontFileBytes(FontFileBytes(other, font, kStamp), font).glyphs);
        for (int i = 0; i < kFontCodes; ++i) QCOMPARE(other.FontData[i][font], Fonts.FontData[i][font]);
    }

    void lineRules_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("glyph");
        const QByteArray c32 = QByteArray("0123456789ABCDEF0123456789ABCDEF");
        QTest::newRow("plain") << 2 << "HD " + c32 + " ; 80h" << true << c32;
        // The line is passed with its CR LF still on it, so the line end must not count as part of
        // the text behind the glyph.
        QTest::newRow("tab after HD") << 2 << "HD\t" + c32 + "\t; 80h\r\n" << true << c32;
        QTest::newRow("leading blanks") << 2 << "   HD " + c32 << true << c32;
        // Only the "HD" mark is case-sensitive; the digits may be lower case, as
        // lowerCaseDigitsAreStoredUpperCase shows.
        QTest::newRow("lower-case hd") << 2 << "hd " + c32 << false << QByteArray();
        QTest::newRow("short") << 2 << QByteArray("HD 1234") << false << QByteArray();
        // 3 + 31 characters make 34, one below the 35 that font C needs.
        QTest::newRow("one digit short") << 2 << "HD " + c32.left(31) << false << QByteArray();
        QTest::newRow("commented out") << 2 << "; HD " + c32 << false << QByteArray();
        // The extra "0" brings this line to exactly 35 characters, so it is long enough and only
        // the missing blank can refuse it.
        QTest::newRow("no blank after HD") << 2 << "HD" + c32 + "0" << false << QByteArray();
        // Longer lines count when everything past L is "0".
        QTest::newRow("font A line into C, zeros") << 2 << "HD " + c32 + QByteArray(40, '0') << true << c32;
        // The only digit that is not zero is the very last of the 40, so the reader must look at
        // the whole tail and not just at its start.
        QTest::newRow("font A line into C, not zeros") << 2 << "HD " + c32 + QByteArray(39, '0') + "1" << false
                                                       << QByteArray();
        QTest::newRow("font C line into A") << 0 << "HD " + c32 << false << QByteArray();
    }
    void lineRules()
    {
        QFETCH(int, font);
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, glyph);
        QByteArray got;
        // The glyph is looked at only for accepted lines. What a refused line leaves in the output
        // is not laid down here.
        QCOMPARE(FontFileDataGlyph(line, FontFileLineLength(font), &got), accepted);
        if (accepted) QCOMPARE(got, glyph);
    }

    void lineLengths()
    {
        // A length is "HD " plus the glyph digits: 3 + 72, 3 + 54 and 3 + 32.
        QCOMPARE(FontFileLineLength(0), 75);
        QCOMPARE(FontFileLineLength(1), 57);
        QCOMPARE(FontFileLineLength(2), 35);
    }

    // Files from other tools end their lines in LF or CR alone; every form
    // reads the same 128 glyphs.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
        // In this order the pair may be seen as one end or as two. An extra empty line does no
        // harm, since empty lines are not data lines.
        QTest::newRow("LF CR") << QByteArray("\n\r");
    }
    void lineEnds()
    {
        QFETCH(QByteArray, end);
        for (int font = 0; font < 3; ++font) {
            // The input comes from goldenFile, not from the writer, so the reader is tested
            // against the layout itself.
            QByteArray bytes = goldenFile(font, [font](int i) { return patternGlyph(font, i); });
            bytes.replace("\r\n", end);
            const FontFileRead read = ReadFontFileBytes(bytes, font);
            QCOMPARE(read.error, FontFileRead::None);
            QCOMPARE(read.glyphs.size(), kFontCodes);
            for (int i = 0; i < kFontCodes; ++i) QCOMPARE(read.glyphs[i], patternGlyph(font, i));
        }
    }

    // A file in which no line is a data line of the selected font is refused
    // whole: the caller keeps the font instead of zero-filling it.
    void noDataLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("font");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("comments only") << QByteArray("; VELNORIX\r\n;\r\n; ===== 80h - 8Fh =====\r\n") << 1;
        QTest::newRow("short data lines") << QByteArray("HD 1234\r\nHD 00\r\n") << 2;
        // The 40 digits past the font C glyph are 20 bytes in steps of 13, so they are never all
        // zeros and every line fails the tail rule.
        QTest::newRow("font A file into font C") << goldenFile(0, [](int i) { return patternGlyph(0, i + 1); }) << 2;
        // With 3 + 72 characters the line has the right length for font A, so it is the prefix
        // alone that refuses it.
        QTest::newRow("no HD prefix") << ("XX " + QByteArray(72, '0') + "\r\n") << 0;
    }
    void noDataLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, font);
        const FontFileRead read = ReadFontFileBytes(bytes, font);
        QCOMPARE(read.error, FontFileRead::NoData);
        QVERIFY(read.glyphs.isEmpty());
    }

    void fontAFileIntoFontC()
    {
        // Only the font A lines whose last 40 characters are zeros are taken.
        for (int i = 0; i < kFontCodes; ++i)
            Fonts.FontData[i][0] = (i % 3 == 0) ? patternGlyph(2, i) + QString(40, u'0') : patternGlyph(0, i + 1);
        // A font A file is read as font C. A line passes when its 72 digits are a 32-digit glyph
        // followed by 40 zeros, which the loop arranged for every third code.
        const FontFileRead read = ReadFontFileBytes(FontFileBytes(Fonts, 0, kStamp), 2);
        QCOMPARE(read.error, FontFileRead::None);
        // The codes 0, 3, up to 126 make 43 glyphs. They are packed in reading order without gaps,
        // so the second entry belongs to index 3.
        QCOMPARE(read.glyphs.size(), 43);
        QCOMPARE(read.glyphs[1], patternGlyph(2, 3));
    }

    void shortFileFillsTheRest()
    {
        QStringList lines{QStringLiteral("; a few lines")};
        for (int i = 0; i < 10; ++i) lines << QStringLiteral("HD ") + patternGlyph(1, i);
        // Too short for font B's 57 characters, this line is skipped without an error and does not
        // count as an eleventh glyph.
        lines << QStringLiteral("HD 1234");
        const FontFileRead read = ReadFontFileBytes(dataLines(lines), 1);
        QCOMPARE(read.error, FontFileRead::None);
        QCOMPARE(read.glyphs.size(), 10);
        Fonts.FontStat[3][1] = 3;
        Fonts.FontStat[50][1] = 2;
        // Ten glyphs fill codes 0 to 9 and get mark 0, even where the mark was 3 before. Codes 10
        // to 127 are overwritten with zeros and get mark 1, whatever they held, as the 2 at code
        // 50 shows.
        ApplyFontFileGlyphs(Fonts, 1, read.glyphs);
        QCOMPARE(Fonts.FontData[9][1], patternGlyph(1, 9));
        QCOMPARE(Fonts.FontStat[3][1], quint8(0));
        QCOMPARE(Fonts.FontData[10][1], QString(54, u'0'));
        QCOMPARE(Fonts.FontStat[10][1], quint8(1));
        QCOMPARE(Fonts.FontStat[50][1], quint8(1));
        // The same code in font A must keep its mark: applying a file touches one font only.
        QCOMPARE(Fonts.FontStat[3][0], quint8(0));
    }

    void stopsAfter128()
    {
        QStringList lines;
        for (int i = 0; i < 200; ++i) lines << QStringLiteral("HD ") + patternGlyph(2, i);
        const FontFileRead read = ReadFontFileBytes(dataLines(lines), 2);
        // Lines after the 128th glyph are ignored; they neither raise an error nor replace earlier
        // glyphs.
        QCOMPARE(read.glyphs.size(), 128);
        QCOMPARE(read.glyphs.last(), patternGlyph(2, 127));
    }

    void lowerCaseDigitsAreStoredUpperCase()
    {
        const FontFileRead read = ReadFontFileBytes("HD " + QByteArray(30, '0') + "ff\n", 2);
        QCOMPARE(read.error, FontFileRead::None);
        QCOMPARE(read.glyphs, QStringList{QString(30, u'0') + QStringLiteral("FF")});
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("errorLine");
        const QByteArray good = "HD " + QByteArray(32, '0') + "\r\n";
        QTest::newRow("binary") << good + QByteArray("\x00\x01\x02HD", 5) << int(FontFileRead::NotText) << 2;
        QTest::newRow("not hex digits") << good + good + "HD " + QByteArray(31, '0') + "G\r\n"
                                        << int(FontFileRead::BadDigits) << 3;
        // The two bytes take the last two of the 32 digit places, so the line has full length and
        // fails on its digits. The same bytes behind a semicolon are accepted.
        QTest::newRow("double-byte in glyph") << "HD " + QByteArray(30, '0') + "\x82\xa0\r\n"
                                              << int(FontFileRead::BadDigits) << 1;
        QTest::newRow("too large") << QByteArray(kFontFileMaxBytes + 10, ' ') << int(FontFileRead::TooLarge) << 0;
        // The limit must hold for endless empty lines as well as for one endless line, since
        // neither ever yields a glyph.
        QTest::newRow("too large, empty lines") << QByteArray(kFontFileMaxBytes + 10, '\r') << int(FontFileRead::TooLarge)
                                                << 0;
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        QFETCH(int, errorLine);
        const FontFileRead read = ReadFontFileBytes(bytes, 2);
        QCOMPARE(int(read.error), error);
        QVERIFY(read.glyphs.isEmpty());  // nothing is handed on to the store
        // An errorLine of 0 in the data means that the line number is not checked.
        if (errorLine) QCOMPARE(read.errorLine, errorLine);
    }

    void overlongLineIsSkipped()
    {
        // A line of a megabyte is skipped in pieces; the lines after it count.
        QByteArray bytes = "HD " + QByteArray(1024 * 1024, '0') + "\r\n";
        bytes += "HD " + QByteArray(31, '0') + "1\r\n";
        const FontFileRead read = ReadFontFileBytes(bytes, 2);
        QCOMPARE(read.error, FontFileRead::None);
        // Past its glyph the long line holds nothing but zeros, so the tail rule would accept it.
        // That just one glyph comes back shows that its length rules it out first.
        QCOMPARE(read.glyphs, QStringList{QString(31, u'0') + QStringLiteral("1")});
    }

    void emptyAndJapaneseComments()
    {
        QByteArray bytes = "; \x83\x74\x83\x48\x83\x93\x83\x67\r\n";  // "フォント" in the code page
        bytes += "HD " + QByteArray(32, 'A') + " ; \x82\xa0\r\n";
        const FontFileRead read = ReadFontFileBytes(bytes, 2);
        QCOMPARE(read.error, FontFileRead::None);
        QCOMPARE(read.glyphs, QStringList{QString(32, u'A')});
    }

    void unreadableDevice()
    {
        // The buffer is never opened, so reading from it fails. That must be told apart from an
        // empty file, which gives NoData.
        QBuffer closed;
        const FontFileRead read = ReadFontFile(closed, 0);
        QCOMPARE(read.error, FontFileRead::CannotRead);
    }
};

// This main creates no application object; the tests need neither events nor widgets.
QTEST_APPLESS_MAIN(TestFontFile)
#include "tst_font_file.moc"
