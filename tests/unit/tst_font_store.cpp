// The user-font store: defaults, the glyph text <-> dots rules, the grid
// operations and the registration frame.
#include "graphics/core/FontStore.h"
#include "link/core/HexCodec.h"

#include <QtTest>

using namespace vx;

namespace {
// Tests start from a cleared grid so that the result does not depend on what a newly declared
// EditGrid holds.
EditGrid emptyGrid()
{
    EditGrid g;
    ClearGrid(g);
    return g;
}
// Each pair is column first, then row, the same order in which the grid is indexed.
EditGrid gridWith(std::initializer_list<std::pair<int, int>> dots)
{
    EditGrid g = emptyGrid();
    for (auto [c, r] : dots) g[c][r] = kDotOn;
    return g;
}
// Dots are listed column by column and from the top down, so two grids give equal lists exactly
// when the same cells are on. The whole grid is walked, including cells outside the current font's
// area.
QList<QPoint> dotsOf(const EditGrid& g)
{
    QList<QPoint> out;
    for (int c = 0; c < kGridColumns; ++c)
        for (int r = 0; r < kGridRows; ++r)
            if (g[c][r] == kDotOn) out << QPoint(c, r);
    return out;
}
using Op = void (*)(EditGrid&, int, int);
}  // namespace

// Qt Test keeps column values by meta type, so EditGrid must be declared before addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(EditGrid)

class TestFontStore : public QObject {
    Q_OBJECT
private slots:
    void fontTable_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bytesPerColumn");
        QTest::addColumn<int>("glyphLength");
        QTest::addColumn<QString>("selector");
        // The length is width times bytes per column times two digits: 12 * 3 * 2 = 72. Columns
        // are whole bytes, so font B's 17 rows still take 3 bytes, and 9 * 3 * 2 = 54.
        QTest::newRow("A") << 0 << 12 << 24 << 3 << 72 << " Font-A (12 x 24)";
        QTest::newRow("B") << 1 << 9 << 17 << 3 << 54 << " Font-B ( 9 x 17)";
        QTest::newRow("C") << 2 << 8 << 16 << 2 << 32 << " Font-C ( 8 x 16)";
    }
    void fontTable()
    {
        QFETCH(int, font);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bytesPerColumn);
        QFETCH(int, glyphLength);
        QFETCH(QString, selector);
        QCOMPARE(FontSpecOf(font).width, width);
        QCOMPARE(FontSpecOf(font).height, height);
        QCOMPARE(FontBytesPerColumn(font), bytesPerColumn);
        QCOMPARE(FontGlyphLength(font), glyphLength);
        QCOMPARE(FontSelectorTexts().at(font), selector);
        QCOMPARE(FontLetter(font), QChar(u'A' + font));
    }

    void resetGivesBlankUnchangedGlyphs()
    {
        // Everything the reset must undo is changed first: a glyph of the wrong length, a mark,
        // the clipboard and the font being edited.
        Fonts.FontData[5][1] = QStringLiteral("FF");
        Fonts.FontStat[5][1] = 3;
        Fonts.FontClipboard = QStringLiteral("80");
        SelectEditFont(Fonts, 2);
        ResetFontStore();
        for (int i = 0; i < kFontCodes; ++i)
            for (int f = 0; f < kFontCount; ++f) {
                // A blank glyph is a full-length run of zeros and not an empty text, so each font
                // has its own blank.
                QCOMPARE(Fonts.FontData[i][f], QString(FontGlyphLength(f), QLatin1Char('0')));
                QCOMPARE(Fonts.FontStat[i][f], quint8(0));
            }
        QCOMPARE(Fonts.EditFont, quint8(0));
        // The reset goes back to font A, and the width and height follow it: 12 by 24.
        QCOMPARE(Fonts.FontWidth, quint8(12));
        QCOMPARE(Fonts.FontHeight, quint8(24));
        QVERIFY(Fonts.FontClipboard.isEmpty());
        QCOMPARE(dotsOf(Fonts.EditBits), QList<QPoint>{});
    }

    void encode_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<EditGrid>("grid");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("A empty") << 0 << emptyGrid() << QString(72, u'0');
        // The top row of each byte is its highest bit, so a dot in row 0 gives 80.
        QTest::newRow("A dot 0,0") << 0 << gridWith({{0, 0}}) << QStringLiteral("80") + QString(70, u'0');
        // Row 23 is the lowest bit of the column's third byte, which gives 00 00 01.
        QTest::newRow("A dot 0,23") << 0 << gridWith({{0, 23}}) << QStringLiteral("000001") + QString(66, u'0');
        // Eleven columns of 6 digits come first, hence 66 zeros. Row 8 then opens the second byte
        // of column 11: 00 80 00.
        QTest::newRow("A dot 11,8") << 0 << gridWith({{11, 8}}) << QString(66, u'0') + QStringLiteral("008000");
        QTest::newRow("B dot 0,16") << 1 << gridWith({{0, 16}}) << QStringLiteral("000080") + QString(48, u'0');
        // Seventeen dots fill two bytes and the top bit of the third: FF FF 80. The 7 bits left
        // over stay 0.
        QTest::newRow("B column 8 full")
            << 1
            << gridWith({{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 6}, {8, 7}, {8, 8}, {8, 9}, {8, 10},
                         {8, 11}, {8, 12}, {8, 13}, {8, 14}, {8, 15}, {8, 16}})
            << QString(48, u'0') + QStringLiteral("FFFF80");
        // Rows 0 and 7 share a byte, 80 + 01 = 81. Column 7 ends in 00 01 for row 15, and the six
        // empty columns between take 24 digits.
        QTest::newRow("C dots 0,0 0,7 7,15") << 2 << gridWith({{0, 0}, {0, 7}, {7, 15}})
                                          << QStringLiteral("8100") + QString(24, u'0') + QStringLiteral("0001");
    }
    void encode()
    {
        QFETCH(int, font);
        QFETCH(EditGrid, grid);
        QFETCH(QString, glyph);
        QCOMPARE(EncodeGlyph(grid, font), glyph);
        // Decoding gives back the same dots.
        EditGrid back = emptyGrid();
        // GlyphDots yields only the dots that are on, so they are set into a cleared grid before
        // comparing.
        for (auto [c, r] : GlyphDots(glyph, font)) back[c][r] = kDotOn;
        QCOMPARE(dotsOf(back), dotsOf(grid));
    }

    void decodeIsLenient_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QList<QPoint>>("dots");
        // The text holds one byte of the 36 that font A needs; everything missing counts as 0.
        QTest::newRow("81 at top of column 0") << 0 << QStringLiteral("81") << QList<QPoint>{{0, 0}, {0, 7}};
        QTest::newRow("missing pairs count 0") << 2 << QStringLiteral("0") << QList<QPoint>{};
        // The unreadable pair still takes up its place: 80 stays the second byte of column 0 and
        // so gives row 8, not row 0.
        QTest::newRow("not hex counts 0") << 2 << QStringLiteral("ZZ80") << QList<QPoint>{{0, 8}};
        QTest::newRow("lower-case digits") << 2 << QStringLiteral("0080") << QList<QPoint>{{0, 8}};
        // Font B: bits of rows 17 to 23 are decoded too.
        QTest::newRow("B low bits of third byte") << 1 << QStringLiteral("000001") << QList<QPoint>{{0, 23}};
    }
    void decodeIsLenient()
    {
        QFETCH(int, font);
        QFETCH(QString, glyph);
        QFETCH(QList<QPoint>, dots);
        QList<QPoint> got;
        for (auto [c, r] : GlyphDots(glyph, font)) got << QPoint(c, r);
        // The lists are compared in order, so this also fixes the order in which GlyphDots reports
        // the dots: from the top of a column down.
        QCOMPARE(got, dots);
    }

    void gridOperations_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("op");  // 0 rotate, 1 vflip, 2 hflip, 3.. slide index + 3
        QTest::addColumn<EditGrid>("before");
        QTest::addColumn<EditGrid>("after");
        QTest::newRow("rotate B middle row") << 1 << 0 << gridWith({{0, 8}}) << gridWith({{8, 8}});
        // A half turn sends column c to w - 1 - c and row r to h - 1 - r. In the 9 by 17 area of
        // font B, 0,0 becomes 8,16, and the centre 4,8 would stay where it is.
        QTest::newRow("rotate B corner") << 1 << 0 << gridWith({{0, 0}}) << gridWith({{8, 16}});
        QTest::newRow("rotate A") << 0 << 0 << gridWith({{2, 3}, {11, 23}}) << gridWith({{9, 20}, {0, 0}});
        QTest::newRow("vflip A") << 0 << 1 << gridWith({{3, 0}}) << gridWith({{3, 23}});
        // With 17 rows the middle one, row 8, is its own mirror image: 16 - 8 = 8.
        QTest::newRow("vflip B middle stays") << 1 << 1 << gridWith({{4, 8}}) << gridWith({{4, 8}});
        QTest::newRow("hflip C") << 2 << 2 << gridWith({{0, 5}}) << gridWith({{7, 5}});
        QTest::newRow("hflip B middle stays") << 1 << 2 << gridWith({{4, 1}}) << gridWith({{4, 1}});
        EditGrid col0 = emptyGrid(), col11 = emptyGrid(), row0 = emptyGrid(), row23 = emptyGrid();
        // The chained assignment draws both columns at once, 0 in col0 and 11 in col11; the next
        // loop does the same for the first and last row.
        for (int r = 0; r < 24; ++r) col0[0][r] = col11[11][r] = kDotOn;
        for (int c = 0; c < 12; ++c) row0[c][0] = row23[c][23] = kDotOn;
        QTest::newRow("slide L wraps") << 0 << 3 << col0 << col11;
        QTest::newRow("slide R wraps") << 0 << 4 << col11 << col0;
        QTest::newRow("slide U wraps") << 0 << 5 << row0 << row23;
        QTest::newRow("slide D wraps") << 0 << 6 << row23 << row0;
        // The wrap is at the font's own width: from column 7 the dot goes to column 0, not on to
        // column 8 of the larger grid.
        QTest::newRow("slide R C") << 2 << 4 << gridWith({{7, 3}}) << gridWith({{0, 3}});
        QTest::newRow("slide D B") << 1 << 6 << gridWith({{2, 16}}) << gridWith({{2, 0}});
        // Op 9 asks for slide index 6. Only 0 to 3 are directions (left, right, up, down), and any
        // other index here must leave the grid alone.
        QTest::newRow("slide other index") << 0 << 9 << gridWith({{1, 1}}) << gridWith({{1, 1}});
    }
    void gridOperations()
    {
        QFETCH(int, font);
        QFETCH(int, op);
        QFETCH(EditGrid, before);
        QFETCH(EditGrid, after);
        // The operations are given the size of the font area, since the grid itself is as large as
        // the largest font.
        const int w = FontSpecOf(font).width, h = FontSpecOf(font).height;
        EditGrid g = before;
        if (op == 0) RotateGrid180(g, w, h);
        else if (op == 1) FlipGridVertical(g, w, h);
        else if (op == 2) FlipGridHorizontal(g, w, h);
        else SlideGrid(g, w, h, op - 3);
        QCOMPARE(dotsOf(g), dotsOf(after));
    }

    void operationsKeepOutsideArea_data()
    {
        QTest::addColumn<int>("which");
        for (int i = 0; i < 8; ++i) QTest::addRow("op %d", i) << i;
    }
    void operationsKeepOutsideArea()
    {
        // Font C: columns 8..11 and rows 16..23 are outside and keep their values.
        QFETCH(int, which);
        // The dot at 10,2 lies right of the 8 columns and the one at 1,20 below the 16 rows. The
        // dot at 3,3 is inside, so the operations have something to move.
        EditGrid g = gridWith({{10, 2}, {1, 20}, {3, 3}});
        switch (which) {
        case 0: ReverseGrid(g, 8, 16); break;
        case 1: RotateGrid180(g, 8, 16); break;
        case 2: FlipGridVertical(g, 8, 16); break;
        case 3: FlipGridHorizontal(g, 8, 16); break;
        // The values 4 to 7 become slide indexes 0 to 3, so every direction is tried.
        default: SlideGrid(g, 8, 16, which - 4); break;
        }
        QCOMPARE(g[10][2], kDotOn);
        QCOMPARE(g[1][20], kDotOn);
        // This corner was off before. It catches a reverse that runs over the whole grid, which
        // would switch it on.
        QCOMPARE(g[11][23], kDotOff);
    }

    void reverseTwiceIsIdentity()
    {
        const EditGrid start = gridWith({{0, 0}, {5, 9}, {8, 16}});
        EditGrid g = start;
        ReverseGrid(g, 9, 17);
        // All 153 cells of the area change, so the 3 that were on go off and 150 remain.
        QCOMPARE(dotsOf(g).size(), 9 * 17 - 3);
        QCOMPARE(g[0][0], kDotOff);
        ReverseGrid(g, 9, 17);
        QCOMPARE(dotsOf(g), dotsOf(start));
    }

    void frameAllOfFontCExcluded()
    {
        ResetFontStore();
        // Marks 2 and 3 alternate over the codes, because either of them keeps a code out of the
        // frame.
        for (int i = 0; i < kFontCodes; ++i) Fonts.FontStat[i][2] = static_cast<quint8>(2 + (i % 2));
        QString leftOut;
        const QString frame = UserFontFrame(Fonts, 2, false, &leftOut);
        // With no code left to define, the surrounding commands are still sent. In each one the
        // two bytes after 1D2845 give the number of bytes that follow, low byte first: 0300 before
        // three bytes, 0400 before four.
        QCOMPARE(frame, QStringLiteral("1D2845030001494E"
                                       "1D2845040007111F1E"
                                       "1D2845040007111E1F"
                                       "1D28450400024F5554"));
        QStringList codes;
        for (int c = 0x80; c <= 0xFF; ++c) codes << QString::number(c, 16).toUpper() + QLatin1Char('h');
        // The codes left out are listed in code order, joined by a comma and a blank, with nothing
        // after the last one.
        QCOMPARE(leftOut, codes.join(QStringLiteral(", ")));
    }

    void frameDefinitions_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("definition");
        // The length byte 29h is 41, the 5 bytes that end this text plus 36 glyph bytes. The last
        // four are the bytes per column (03), the code twice (80 80) and the width (0C, 12).
        QTest::newRow("A 80h") << 0 << 0 << QStringLiteral("1D28452900080380800C");
        QTest::newRow("B 81h") << 1 << 1 << QStringLiteral("1D284520000803818109");
        QTest::newRow("C FFh") << 2 << 127 << QStringLiteral("1D284515000802FFFF08");
    }
    void frameDefinitions()
    {
        QFETCH(int, font);
        QFETCH(int, code);
        QFETCH(QString, definition);
        ResetFontStore();
        QString glyph;
        // The glyph bytes count up 01, 02, 03 and so on, so a dropped or swapped byte cannot go
        // unnoticed.
        for (int k = 0; k < FontGlyphLength(font) / 2; ++k) glyph += QStringLiteral("%1").arg(k + 1, 2, 16, QLatin1Char('0')).toUpper();
        Fonts.FontData[code][font] = glyph;
        // The text is filled beforehand so that a frame without omissions must clear it; leaving
        // it untouched would fail.
        QString leftOut = QStringLiteral("x");
        const QString frame = UserFontFrame(Fonts, font, false, &leftOut);
        QVERIFY(leftOut.isEmpty());
        QVERIFY2(frame.contains(definition + glyph), qPrintable(frame.left(200)));
        // Every byte after pH is counted by pL.
        const QByteArray bytes = hexToBytes(frame);
        const QByteArray head = QByteArray::fromHex(definition.toLatin1());
        // The search runs on bytes, not on hex digits, so it cannot match half a byte off. The
        // position must be above 0 because the opening commands come first.
        const int at = bytes.indexOf(head);
        QVERIFY(at > 0);
        QCOMPARE(static_cast<int>(static_cast<quint8>(head[3])), 5 + FontGlyphLength(font) / 2);
        // 128 definitions, the parameter byte a on both copy commands.
        QCOMPARE(frame.count(QStringLiteral("1D2845") + definition.mid(6, 8)), 128);
        // The two copy commands differ only in their last two bytes, 1F 1E at the start and 1E 1F
        // at the end, and both carry this parameter.
        const QString a = QStringLiteral("%1").arg(UserFontRegistrationOf(font).a, 2, 16, QLatin1Char('0')).toUpper();
        QVERIFY(frame.startsWith(QStringLiteral("1D2845030001494E1D2845040007") + a + QStringLiteral("1F1E")));
        QVERIFY(frame.endsWith(QStringLiteral("1D2845040007") + a + QStringLiteral("1E1F1D28450400024F5554")));
    }

    void frameDriverLink()
    {
        ResetFontStore();
        Fonts.FontStat[3][0] = 2;
        Fonts.FontStat[0x1F][0] = 3;
        QString leftOut;
        int calls = 0;
        // The callback runs once for every index in ascending order, including the codes left out,
        // so it can serve as a progress count up to 128.
        const QString frame = UserFontFrame(Fonts, 0, true, &leftOut, [&](int i) { QCOMPARE(i, calls++); });
        QCOMPARE(calls, 128);
        // Of 128 codes two are left out, which leaves 126 definitions, each directly after a line
        // end.
        QCOMPARE(frame.count(QStringLiteral("0D0A1D2845290008")), 126);
        QCOMPARE(leftOut, QStringLiteral("83h, 9Fh"));
        // Two line ends stand together where the code was left out.
        QCOMPARE(frame.count(QStringLiteral("0D0A0D0A")), 2);
        // Pairs are counted at byte boundaries only.
        int pairs = 0;
        // Stepping by two digits matters: the bytes 10 D0 A0 contain the digits 0D0A across their
        // boundaries, and a plain text search would count them.
        for (int k = 0; k + 4 <= frame.size(); k += 2)
            if (frame.mid(k, 4) == QLatin1String("0D0A")) ++pairs;
        // There is one line end per code, whether its definition was sent or left out.
        QCOMPARE(pairs, 128);
    }
};

// The store and grid functions work on plain data, so here too no application object is created.
QTEST_APPLESS_MAIN(TestFontStore)
#include "tst_font_store.moc"
