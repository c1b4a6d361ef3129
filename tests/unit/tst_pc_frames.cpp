// The printing configuration without windows: the command, value text and
// file value of every setting, the tab-position normaliser, the settings-file
// keys and lines (and that both file forms read back), the list operations.
#include "settings/core/PrintConfig.h"

#include <QtTest>

using namespace vx;

namespace {
// Stands for one state of a setting's row of controls: first list index, second list index, check
// box, typed text. The settings with one list need only the first argument; the tab positions
// (setting 16) need only the last.
PcControls ctl(int index, int index2 = 0, bool checked = false, const QString& text = {})
{
    return PcControls{index, index2, checked, text};
}
QString upper(const QString& s) { return s.toUpper(); }
}  // namespace

// The functions under test work on two globals, PrintConfig (the current record) and PcList (the
// rows to send). The tests read and write both directly, so each one depends on init() having put
// them back. Settings are addressed by number, 0 to kPcSettingCount - 1, and 16, the tab
// positions, is handled apart throughout because it is typed text and not a list.
class TestPcFrames : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the record or list left by the one before. Tests such as iniLinesDefaultsEmpty() and moves()
    // start from this state without setting it up themselves.
    void init()
    {
        ResetPrintConfigRecord();
        PcListClear(PcList);
    }

    // ---------------------------------------------------------- the 35 buttons
    void settingCommands_data()
    {
        // Each row gives a control state and the three texts it must yield: the command as hex
        // digits, the text shown to the user, and the value written to the file. The last two
        // often differ in blanks or wording, so neither can be derived from the other.
        QTest::addColumn<int>("n");
        QTest::addColumn<PcControls>("controls");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<QString>("fileValue");
        auto row = [](const char* name, int n, PcControls c, const char* hex, const QString& value,
                      const QString& file) { QTest::newRow(name) << n << c << QString(hex) << value << file; };
        row("code page 0", 0, ctl(0), "1B7400", " PC437 (USA,EU-std)", "PC437");
        row("code page windows", 0, ctl(9), "1B7409", " Windows code", "Windows");
        // From here the list index is no longer the byte sent: index 10 sends 1A (26), 11 sends 28
        // (40) and 12 sends FF. The file reader makes the same step backwards, "26" giving index
        // 10 in fileKeys_data().
        row("code page thai", 0, ctl(10), "1B741A", " Thai 18", "Thai");
        row("code page arabic", 0, ctl(11), "1B7428", " PC864 (Arabic)", "PC864");
        row("code page space", 0, ctl(12), "1B74FF", " Space (User Font)", "Space");
        row("international korea", 1, ctl(13), "1B520D", " Korea", " Korea");
        row("font C", 2, ctl(2), "1B4D02", " Font-C", " Font-C");
        row("download on", 3, ctl(1), "1B2501", " Enable", " Enable");
        row("bold on", 4, ctl(1), "1B4501", " Valid", " Valid");
        row("underline 2", 5, ctl(2), "1B2D02", " 2 dots", "2");
        // Both sizes share one byte, width less one in the high half and height less one in the
        // low half: width 3, height 2 gives 21 hex. The shown text names the height first, but the
        // file value "32" puts the width first.
        row("size w3 h2", 6, ctl(2, 1), "1D2121", "H=2, W=3", "32");
        row("size w8 h8", 6, ctl(7, 7), "1D2177", "H=8, W=8", "88");
        row("reverse", 7, ctl(1), "1D4201", " Valid", " Valid");
        row("smooth", 8, ctl(1), "1D6201", " Valid", " Valid");
        row("right space 255", 9, ctl(255), "1B20FF", "255", "255");
        row("print colour 2nd", 10, ctl(1), "1D284E02003032", " 2nd color", "2nd");
        row("print colour 1st", 10, ctl(0), "1D284E02003031", " 1st color", "1st");
        // Index 0 has a command of its own without a parameter. Every later index sends its number
        // less one, so item 31 sends 1E (30) and item 256 sends FF (255), which is why this list
        // has 257 entries.
        row("lf 1/6", 11, ctl(0), "1B32", "1/6 inch", "1/6Inch");
        row("lf item 31", 11, ctl(31), "1B331E", "30", "30");
        row("lf item 256", 11, ctl(256), "1B33FF", "255", "255");
        row("align right", 12, ctl(2), "1B6102", " Right", " Right");
        // Two-byte values go low byte first: 300 is 012C hex and is sent as 2C01, and 576 is 0240
        // hex and is sent as 4002.
        row("left margin 300", 13, ctl(300), "1D4C2C01", "300", "300");
        row("print area 576", 14, ctl(576), "1D574002", "576", "576");
        row("print area 0", 14, ctl(0), "1D570000", "0", "0");
        row("page dir top", 15, ctl(3), "1B5403", " Top > Bottom", "Top>Bottom");
        row("page dir bottom", 15, ctl(1), "1B5401", " Bottom > Top", "Bottom>Top");
        // One byte for each position, then 00 to close the list: 7, 15, 23, 31, 39 become 07 0F 17
        // 1F 27 00. With no positions the closing 00 is still sent, as the next row shows.
        row("tab default", 16, ctl(0, 0, false, "7,15,23,31,39"), "1B44070F171F2700", "7,15,23,31,39",
            "7,15,23,31,39");
        row("tab empty", 16, ctl(0, 0, false, ""), "1B4400", "", "");
        row("bc height 0", 17, ctl(0), "1D6800", "0", "0");
        // The first entry of this list means width 2, so the value is the index plus 2: index 4
        // sends 06.
        row("bc width 6", 18, ctl(4), "1D7706", "6", "6");
        row("bc width 2", 18, ctl(0), "1D7702", "2", "2");
        row("hri both", 19, ctl(3), "1D4803", " Top/Bottom", " Top/Bottom");
        row("hri font B", 20, ctl(1), "1D6601", " Font-B", " Font-B");
        row("kanji sjis", 21, ctl(1), "1C4301", " ShiftJIS", " ShiftJIS");
        row("kanji underline 1", 22, ctl(1), "1C2D01", " 1 dot", "1");
        row("kanji space", 23, ctl(3, 200), "1C5303C8", "L=3, R=200", "3, 200");
        // The byte is a sum: 80 hex for the ticked box, 08 for double height, 04 for double width,
        // together 8C. The box shows in the command and the text, but the file value "22" has no
        // place for it.
        row("kanji size all", 24, ctl(1, 1, true), "1C218C", "H=2, W=2 (+ UndelLine)", "22");
        // Here the file value puts the height first, "12" for height 1 and width 2, the reverse of
        // setting 6. Swapping the two orders would still pass with equal sizes, so the rows with
        // unequal ones matter.
        row("kanji size width", 24, ctl(1, 0), "1C2104", "H=1, W=2", "12");
        row("kanji size height", 24, ctl(0, 1), "1C2108", "H=2, W=1", "21");
        row("kanji size plain ticked", 24, ctl(0, 0, true), "1C2180", "H=1, W=1 (+ UndelLine)", "11");
        // Index 1 sends 02 and not 01. The file key accepts that number too: "2" reads back as
        // index 1.
        row("kanji font 16", 25, ctl(1), "1C2841020030" "02", " 16 x 16", "16");
        row("kanji font 24", 25, ctl(0), "1C2841020030" "00", " 24 x 24", "24");
        // The two states are two different commands, not one command with a parameter, and these
        // value texts have no leading blank although the file values do.
        row("kanji jis off", 26, ctl(0), "1C2E", "Invalid", " Reset");
        row("kanji jis on", 26, ctl(1), "1C26", "Valid", " Set");
        // Only the pair 0, 0 is shown as the standard pitch; as soon as one of the two is set,
        // both numbers are shown, as in the next row.
        row("pitch standard", 27, ctl(0, 0), "1D500000", "Standard (X=203,Y=360)", "0, 0");
        row("pitch y 5", 27, ctl(0, 5), "1D500005", "X=0, Y=5", "0, 5");
        row("asb 10", 28, ctl(10), "1D610A", "10 (Ah)", "10");
        row("asb 0", 28, ctl(0), "1D6100", "0 (0h)", "0");
        row("asb 15", 28, ctl(15), "1D610F", "15 (Fh)", "15");
        // The four indexes send 00, 03, 0C and 0F: index 3 is the bits of index 1 and index 2
        // together.
        row("pe signal none", 29, ctl(0), "1B633300", " None", " None");
        row("pe signal pne", 29, ctl(1), "1B633303", " PNE", " PNE");
        row("pe signal pe", 29, ctl(2), "1B63330C", " PE", " PE");
        row("pe signal default", 29, ctl(3), "1B63330F", " PNE/PE", " PNE/PE");
        row("print stop pne", 30, ctl(1), "1B633401", " PNE", " PNE");
        row("panel disable", 31, ctl(1), "1B633501", " Disable", " Disable");
        row("dle default", 32, ctl(1), "1D28440300140101", " Enable", " Enable");
        row("dle off", 32, ctl(0), "1D28440300140100", " Disable", " Disable");
        row("invert on", 33, ctl(1), "1B7B01", " Enable", " Enable");
        row("90 degree on", 34, ctl(1), "1B5601", " Enable", " Enable");
    }
    void settingCommands()
    {
        QFETCH(int, n);
        QFETCH(PcControls, controls);
        QFETCH(QString, hex);
        QFETCH(QString, valueText);
        QFETCH(QString, fileValue);
        // PrintConfigSet() does two things: it returns the texts for the list row and stores the
        // choice in PrintConfig. The first comparisons cover the returned entry, the last one the
        // stored record through PrintConfigShown().
        const PcEntry e = PrintConfigSet(n, controls);
        QCOMPARE(e.HexCommand, hex);
        QCOMPARE(e.ValueText, valueText);
        QCOMPARE(e.FileValue, fileValue);
        QCOMPARE(e.Title, QString::fromLatin1(PcSetting(n).title));
        QCOMPARE(e.Key, QString::fromLatin1(PcSetting(n).key));
        // The record now draws back to the same controls (the check box of the
        // kanji-size row is read, never stored).
        PcControls shown = PrintConfigShown(n);
        // The expected controls are the ones passed in, less what the record cannot give back: the
        // box of setting 24, the raw typing of setting 16 (the normalised text comes back
        // instead), and a second index where the setting has no second list.
        PcControls expected = controls;
        if (n == 24) expected.checked = false;
        if (n == 16) expected = ctl(0, 0, false, valueText);
        if (!PcSetting(n).control2 && n != 16) expected.index2 = 0;
        QCOMPARE(shown, expected);
    }

    // Every setting, every index of its fixed list: the list line of the row
    // reads back through the file keys to the same record.
    void listLinesReadBack()
    {
        // Goes the whole way round for each choice: controls to record, record to file line, file
        // line through the key reader, and back to a record that must equal the first.
        for (int n = 0; n < kPcSettingCount; ++n) {
            const PcSettingSpec& s = PcSetting(n);
            if (n == 16) continue;  // the tab positions have their own table
            const QString name = QString::fromLatin1(s.control);
            // A generated list has no fixed items to count, so its length is given here: 577 for 0
            // to 576, 257 for the line pitch with its extra first entry, 256 for 0 to 255. A
            // change to one of those ranges must be made here and in iniLinesReadBack() too.
            int count = PcFixedItems(name).size();
            if (PcGeneratedList(name)) count = name == "CboPCLeftMargin" || name == "CboPCPrintArea" ? 577
                                               : name == "CboPCLFPitch" ? 257 : 256;
            const int count2 = s.control2 ? (PcGeneratedList(QString::fromLatin1(s.control2))
                                                  ? 256 : PcFixedItems(QString::fromLatin1(s.control2)).size())
                                          : 1;
            for (int i = 0; i < count; ++i) {
                // A second list of up to 8 entries is tried in full. A longer one is sampled in
                // steps of 37, so 256 entries give the seven indexes 0, 37, 74, 111, 148, 185 and
                // 222.
                for (int j = 0; j < count2; j += (count2 > 8 ? 37 : 1)) {
                    ResetPrintConfigRecord();
                    const PcEntry e = PrintConfigSet(n, ctl(i, j));
                    // A copy, because PrintConfig itself is reset and filled again from the line
                    // below.
                    const PrintConfigState set = PrintConfig;
                    const QString line = PcFileLine(e.Key, e.FileValue);
                    // What the customization-file reader hands on: key and value
                    // upper-cased and trimmed.
                    const qsizetype eq = line.indexOf(u'=');
                    // Back to the defaults, so that the line alone has to restore the choice. If
                    // the reader dropped the value, the default would stay and differ from the
                    // copy for every index but the default one.
                    ResetPrintConfigRecord();
                    PrintConfig.PcKanjiSizeUnderLine = 0;
                    const int got = ApplyPrintConfigSettingValue(upper(line.left(eq).trimmed()),
                                                                 upper(line.mid(eq + 1).trimmed()));
                    QCOMPARE(got, n);
                    // Motion units and left margin: three characters at most in the file.
                    if ((n == 13 || n == 14) && i > 576) continue;
                    QVERIFY2(PrintConfig == set, qPrintable(QStringLiteral("%1 %2 %3").arg(line).arg(i).arg(j)));
                }
            }
        }
    }

    // ---------------------------------------------------------- tab positions
    void tabPositions_data()
    {
        // The rules for typed positions: blanks and commas separate, empty pieces and pieces of
        // three or more characters are skipped, the others are read by their leading digits, a
        // piece that reads as 0 ends the list, and 29 positions at most are kept. Order and
        // repeats stay as typed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("default") << "7,15,23,31,39" << "7,15,23,31,39" << "1B44070F171F2700";
        // The length is tested before the value. "ab" has two characters, reads as 0 and ends the
        // list, so 20 is lost; "abc" in the next row is too long, is skipped, and 20 is kept.
        QTest::newRow("word ends list") << "5, 10, ab, 20" << "5,10" << "1B44050A00";
        QTest::newRow("long word skipped") << "5, 10, abc, 20" << "5,10,20" << "1B44050A1400";
        QTest::newRow("three digits skipped") << "7 100 9" << "7,9" << "1B44070900";
        QTest::newRow("order kept") << "20,10" << "20,10" << "1B44140A00";
        QTest::newRow("zero ends") << "4 0 8" << "4" << "1B440400";
        QTest::newRow("leading digits") << "7a 9" << "7,9" << "1B44070900";
        // A sign or a point is not a leading digit, so "-3" and ".5" read as 0 and end the list.
        // In the next row that happens at the first piece, which leaves no positions at all.
        QTest::newRow("sign reads zero") << "5 -3 8" << "5" << "1B440500";
        QTest::newRow("point reads zero") << ".5 8" << "" << "1B4400";
        QTest::newRow("blanks and commas") << "  3 ,, 4  " << "3,4" << "1B44030400";
        QTest::newRow("empty") << "" << "" << "1B4400";
        QTest::newRow("repeats kept") << "9,9" << "9,9" << "1B44090900";
        // Builds 35 positions and the result expected from them: the texts 1 to 29 and the bytes
        // 01 to 1D, with the closing 00 added in the row itself.
        QString many, first29, hex29 = "1B44";
        for (int i = 1; i <= 35; ++i) {
            many += QString::number(i) + ",";
            if (i <= 29) {
                first29 += (i > 1 ? "," : "") + QString::number(i);
                hex29 += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
            }
        }
        QTest::newRow("35 give 29") << many << first29 << hex29 + "00";
    }
    void tabPositions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, hex);
        const PcEntry e = PrintConfigSet(16, ctl(0, 0, false, typed));
        QCOMPARE(e.ValueText, text);
        QCOMPARE(e.FileValue, text);
        QCOMPARE(e.HexCommand, hex);
        QCOMPARE(PrintConfig.PcTabPosition, text);
        // Slot 0 of the list holds the number of positions, which is one more than the commas in
        // the text. An empty text has no commas either, so it needs its own case.
        QCOMPARE(int(PrintConfig.PcTabPositionList[0]), text.isEmpty() ? 0 : int(text.count(',') + 1));
    }

    // ---------------------------------------------------------- file keys
    void fileKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        // In order: row name, key, value, the setting number the reader must return (-1 if the key
        // is not one of its own), the field to look at, and the number that field must then hold.
        auto row = [](const char* name, const char* k, const char* v, int r, const char* f, int e) {
            QTest::newRow(name) << QString(k) << QString(v) << r << QString(f) << e;
        };
        // Keys arrive in upper case, so case cannot tell two commands apart; the doubled
        // underscore does. PCESC__T is setting 0 and PCESC_T is setting 15, and likewise PCGS__H
        // and PCGS_H are settings 17 and 19. Most settings here also answer to a long key such as
        // PCCODEPAGE.
        row("code page digit", "PCESC__T", "7", 0, "PcCodePage", 7);
        row("code page 26", "PCCODEPAGE", "26", 0, "PcCodePage", 10);
        row("code page wpc1252", "PCCODEPAGE", "WPC1252", 0, "PcCodePage", 9);
        row("code page pc850", "PCCODEPAGE", "PC850", 0, "PcCodePage", 2);
        // An unknown code page sets index 0. That differs from many other settings, where a bad
        // value leaves the field alone, such as the page direction "UP" below, which stays at 7.
        row("code page junk", "PCCODEPAGE", "XYZ", 0, "PcCodePage", 0);
        row("inchar 13", "PCESC_R", "13", 1, "PcInternationalChar", 13);
        row("inchar uk", "PCINTERNATIONALCHAR", "UK", 1, "PcInternationalChar", 3);
        row("inchar usa/eur", "PCINTERNATIONALCHAR", "USA/EUR", 1, "PcInternationalChar", 0);
        // The two digits are judged one by one: 2 is taken as the width although 9 is no height. A
        // value of one character sets no size.
        row("size 29", "PCSIZE", "29", 6, "PcSizeX", 2);
        row("size 29 height", "PCSIZE", "29", 6, "PcSizeY", 1);
        row("size one char", "PCGS_!", "3", 6, "PcSizeX", 1);
        row("right space 4 chars", "PCRIGHTSPACE", "1000", 9, "PcRightSpace", 7);
        row("right space 256", "PCESC_SP", "256", 9, "PcRightSpace", 7);
        row("lf esc2", "PCESC_3", "ESC2", 11, "PcLfPitch", 0);
        row("lf 30", "PCLFPITCH", "30", 11, "PcLfPitch", 31);
        // "30" is stored as index 31, one up for the extra first entry, so 255 is the highest
        // number with an index. 256 is refused and the field keeps its starting 5.
        row("lf 256 unchanged", "PCLFPITCH", "256", 11, "PcLfPitch", 5);
        row("align center", "PCESC__A", "CENTER", 12, "PcAlignment", 1);
        row("left margin 577", "PCGS_L", "577", 13, "PcLeftMargin", 7);
        row("left margin 576", "PCGS_L", "576", 13, "PcLeftMargin", 576);
        row("area 360", "PCPRINTAREA", "360", 14, "PcPrintArea", 360);
        row("page dir junk", "PCESC_T", "UP", 15, "PcPageDirection", 7);
        // A single digit outside the range falls back to 3, while a value of two characters is
        // ignored and the field stays at 7.
        row("bc width 9", "PCGS__W", "9", 18, "PcBarcodeWidth", 3);
        row("bc width 10", "PCBARCODEWIDTH", "10", 18, "PcBarcodeWidth", 7);
        row("bc width 5", "PCBARCODEWIDTH", "5", 18, "PcBarcodeWidth", 5);
        row("bc height 4 chars", "PCGS__H", "0100", 17, "PcBarcodeHeight", 7);
        row("hri top/bottom", "PCGS_H", "TOP/BOTTOM", 19, "PcBarcodeHriPosition", 3);
        row("kanji size 21 height", "PCKANJISIZE", "21", 24, "PcKanjiSizeY", 2);
        row("kanji size 21 width", "PCKANJISIZE", "21", 24, "PcKanjiSizeX", 1);
        // Two fields with similar names: reading a size clears PcKanjiSizeUnderLine, the box of
        // setting 24, but must not touch PcKanjiUnderLine, which belongs to setting 22.
        row("kanji size keeps underline", "PCFS_!", "21", 24, "PcKanjiUnderLine", 7);
        row("kanji size box", "PCFS_!", "21", 24, "PcKanjiSizeUnderLine", 0);
        row("kanji size 3 chars", "PCFS_!", "212", 24, "PcKanjiSizeY", 7);
        row("kanji font 2", "PCFS_(A", "2", 25, "PcKanjiFont", 1);
        row("kanji font font16", "PCKANJIFONT", "FONT16", 25, "PcKanjiFont", 1);
        row("kanji jis set", "PCFS_&", "SET", 26, "PcKanjiSetJis", 1);
        // In the pitch pair a second number of 360 is stored as 0, while 120 is stored as it is.
        // Without a second number the second field becomes 0 and does not keep its old value.
        row("pitch 360 second", "PCCALCPITCH", "120, 360", 27, "PcCalcPitchY", 0);
        row("pitch 120 first", "PCCALCPITCH", "120, 360", 27, "PcCalcPitchX", 120);
        row("pitch alone", "PCGS_P", "5", 27, "PcCalcPitchX", 5);
        row("pitch alone second", "PCGS_P", "5", 27, "PcCalcPitchY", 0);
        row("pitch leading comma", "PCGS_P", ",5", 27, "PcCalcPitchY", 0);
        // The halves are independent: "1000" has too many characters and leaves the first field at
        // 7, yet 9 still reaches the second.
        row("pitch bad first", "PCGS_P", "1000, 9", 27, "PcCalcPitchX", 7);
        row("pitch bad first second", "PCGS_P", "1000, 9", 27, "PcCalcPitchY", 9);
        row("kanji space writer form", "PCFS_S", "5, 3", 23, "PcKanjiSpaceR", 3);
        row("kanji space blanks", "PCKANJISPACE", " 5, 3", 23, "PcKanjiSpaceL", 5);
        // Unlike the pitch pair, 360 has no special reading here: it is too large for the field,
        // which stays at 7.
        row("kanji space 360 is 360", "PCKANJISPACE", "1, 360", 23, "PcKanjiSpaceR", 7);
        row("asb 15", "PCGS__A", "15", 28, "PcAsb", 15);
        row("asb 16", "PCASB", "16", 28, "PcAsb", 7);
        row("asb 3 chars", "PCASB", "015", 28, "PcAsb", 7);
        // The number in the file is the byte sent, not the index: 12 (0C hex) gives index 2. A
        // number such as 7, which none of the indexes sends, gives 3, and a value that is no
        // number gives 0.
        row("pe 12", "PCESC__C3", "12", 29, "PcPeSignal", 2);
        row("pe 7", "PCPESIGNAL", "7", 29, "PcPeSignal", 3);
        row("pe junk", "PCPESIGNAL", "X", 29, "PcPeSignal", 0);
        row("print stop pne", "PCPRINTSTOP", "PNE", 30, "PcPrintStop", 1);
        // These on/off settings take any unknown word as on; here only "0" switches off, and for
        // setting 32 "DISABLE" does.
        row("print stop word", "PCESC__C4", "ANY", 30, "PcPrintStop", 1);
        row("print stop 0", "PCESC__C4", "0", 30, "PcPrintStop", 0);
        row("panel invalid", "PCPANELOPERATION", "INVALID", 31, "PcPanelOperation", 1);
        row("dle disable", "PCGS_(D1", "DISABLE", 32, "PcDleDc4Control", 0);
        row("dle word", "PCDLEDC4CONTROL", "YES", 32, "PcDleDc4Control", 1);
        row("invert enable", "PCESC_{", "ENABLE", 33, "PcInvert", 1);
        row("90 valid", "PC90DEGREETURN", "VALID", 34, "Pc90DegreeTurn", 1);
        // A key that belongs to no setting returns -1 and leaves the record as it was. Keys of
        // other parts of the same file, such as MEMSW1, must come through here without effect.
        row("not a pc key", "PCNOTHING", "1", -1, "PcAsb", 7);
        row("memory switch key", "MEMSW1", "11111111", -1, "PcAsb", 7);
    }
    void fileKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(QString, field);
        QFETCH(int, expected);
        // 7 marks "unchanged": every field starts at 7 where it can hold it.
        PrintConfigState seven;
        // Fields not listed here keep the value of a new PrintConfigState, so a row about one of
        // them cannot use 7 to mean "unchanged". PcLeftMargin is set apart because it must hold up
        // to 576, which a quint8 cannot.
        for (quint8* f : {&seven.PcCodePage, &seven.PcInternationalChar, &seven.PcRightSpace, &seven.PcPageDirection,
                          &seven.PcBarcodeHeight, &seven.PcBarcodeWidth, &seven.PcKanjiUnderLine, &seven.PcKanjiSizeX,
                          &seven.PcKanjiSizeY, &seven.PcKanjiSizeUnderLine, &seven.PcKanjiSpaceL, &seven.PcKanjiSpaceR,
                          &seven.PcCalcPitchX, &seven.PcCalcPitchY, &seven.PcAsb})
            *f = 7;
        seven.PcLfPitch = 5;
        seven.PcLeftMargin = 7;
        PrintConfig = seven;
        QCOMPARE(ApplyPrintConfigSettingValue(key, value), result);
        const PrintConfigState& p = PrintConfig;
        // The map copies the numbers, so it has to be built after the value is applied.
        const QMap<QString, int> fields{
            {"PcCodePage", p.PcCodePage},         {"PcInternationalChar", p.PcInternationalChar},
            {"PcSizeX", p.PcSizeX},               {"PcSizeY", p.PcSizeY},
            {"PcRightSpace", p.PcRightSpace},     {"PcLfPitch", p.PcLfPitch},
            {"PcAlignment", p.PcAlignment},       {"PcLeftMargin", p.PcLeftMargin},
            {"PcPrintArea", p.PcPrintArea},       {"PcPageDirection", p.PcPageDirection},
            {"PcBarcodeWidth", p.PcBarcodeWidth}, {"PcBarcodeHeight", p.PcBarcodeHeight},
            {"PcBarcodeHriPosition", p.PcBarcodeHriPosition},
            {"PcKanjiSizeX", p.PcKanjiSizeX},     {"PcKanjiSizeY", p.PcKanjiSizeY},
            {"PcKanjiUnderLine", p.PcKanjiUnderLine}, {"PcKanjiSizeUnderLine", p.PcKanjiSizeUnderLine},
            {"PcKanjiFont", p.PcKanjiFont},       {"PcKanjiSetJis", p.PcKanjiSetJis},
            {"PcCalcPitchX", p.PcCalcPitchX},     {"PcCalcPitchY", p.PcCalcPitchY},
            {"PcKanjiSpaceL", p.PcKanjiSpaceL},   {"PcKanjiSpaceR", p.PcKanjiSpaceR},
            {"PcAsb", p.PcAsb},                   {"PcPeSignal", p.PcPeSignal},
            {"PcPrintStop", p.PcPrintStop},       {"PcPanelOperation", p.PcPanelOperation},
            {"PcDleDc4Control", p.PcDleDc4Control}, {"PcInvert", p.PcInvert},
            {"Pc90DegreeTurn", p.Pc90DegreeTurn}};
        // QMap::value() gives 0 for a missing name, so a misspelt field would pass in every row
        // that expects 0.
        QVERIFY(fields.contains(field));
        QCOMPARE(fields.value(field), expected);
    }

    void tabPositionKey_data()
    {
        // The file key is read by other rules than the typed text: a zero or a word is skipped and
        // does not end the list, and the text keeps the digits as written.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("skips") << "8,16,,24,X,100" << "8,16,24" << QList<int>{8, 16, 24};
        // The text stays "07" while the list holds the number 7; typed positions are compared only
        // in their plain form.
        QTest::newRow("as written") << "07,15" << "07,15" << QList<int>{7, 15};
        QTest::newRow("zero skipped") << "0 5" << "5" << QList<int>{5};
        QTest::newRow("descending") << "30 20" << "30,20" << QList<int>{30, 20};
        QString many;
        QList<int> first;
        for (int i = 1; i <= 40; ++i) {
            many += QString::number(i) + " ";
            if (i <= 29) first << i;
        }
        QStringList t;
        for (int i : first) t << QString::number(i);
        QTest::newRow("29 at most") << many.trimmed() << t.join(',') << first;
    }
    void tabPositionKey()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QList<int>, positions);
        QCOMPARE(ApplyPrintConfigSettingValue("PCESC_D", value), 16);
        QCOMPARE(PrintConfig.PcTabPosition, text);
        QCOMPARE(int(PrintConfig.PcTabPositionList[0]), positions.size());
        for (int i = 0; i < positions.size(); ++i) QCOMPARE(int(PrintConfig.PcTabPositionList[i + 1]), positions[i]);
        // The list has 31 slots: the count and up to 30 positions, of which 29 at most are used.
        // Those behind the last position must be 0, so nothing of the default five positions may
        // remain.
        for (int i = positions.size() + 1; i <= 30; ++i) QCOMPARE(int(PrintConfig.PcTabPositionList[i]), 0);
    }

    // ---------------------------------------------------------- settings-file lines
    void iniLinesDefaultsEmpty()
    {
        // Only settings that differ from the defaults are written. An empty tab text writes no
        // line either, although the default text is not empty.
        QVERIFY(PrintConfigIniLines().isEmpty());
        PrintConfig.PcTabPosition.clear();
        QVERIFY(PrintConfigIniLines().isEmpty());
    }

    void iniLines()
    {
        PrintConfigState& p = PrintConfig;
        p.PcCodePage = 11;
        p.PcSizeX = 2;
        p.PcAlignment = 2;
        p.PcLfPitch = 31;
        p.PcPrintArea = 360;
        p.PcKanjiSpaceL = 5;
        p.PcKanjiSpaceR = 3;
        p.PcKanjiSizeY = 2;
        p.PcCalcPitchX = 120;
        p.PcPeSignal = 0;
        p.PcPrintStop = 0;
        p.PcDleDc4Control = 0;
        p.PcTabPosition = QStringLiteral("8,16");
        // The lines come in the order of the setting numbers, not of the assignments above: the
        // pitch (11) stands before the alignment (12). "21" appears twice with opposite meanings,
        // width 2 for PCGS_! and height 2 for PCFS_!. The tab line is the one without a blank
        // after the equals sign.
        QCOMPARE(PrintConfigIniLines(),
                 (QStringList{"PCESC__t= 40", "PCGS_!= 21", "PCESC_3= 30", "PCESC__a= RIGHT", "PCGS_W= 360",
                              "PCESC_D=8,16", "PCFS_S= 5, 3", "PCFS_!= 21", "PCGS_P= 120, 0", "PCESC__c3= 0",
                              "PCESC__c4= 0", "PCGS_(D1= 0"}));
    }

    // Any record the buttons can make survives the settings file.
    void iniLinesReadBack()
    {
        for (int n = 0; n < kPcSettingCount; ++n) {
            // A sample of indexes: the low ones reach into the short fixed lists, 255 and 576 into
            // the generated ones. Those past the end of a list are passed over below.
            for (int i : {0, 1, 2, 3, 5, 9, 12, 13, 15, 255, 576}) {
                ResetPrintConfigRecord();
                const QString name = QString::fromLatin1(PcSetting(n).control);
                int count = PcFixedItems(name).size();
                if (PcGeneratedList(name)) count = name == "CboPCLeftMargin" || name == "CboPCPrintArea" ? 577
                                                   : name == "CboPCLFPitch" ? 257 : 256;
                if (n != 16 && i >= count) continue;
                // (i * 7) % 2 picks second index 0 or 1 by whether i is odd. The tab text stays
                // within two digits, as longer pieces would be skipped: i = 576 gives 576 % 99 + 1
                // = 82, so "82,3".
                PrintConfigSet(n, ctl(i, PcSetting(n).control2 ? (i * 7) % 2 : 0, false,
                                      QStringLiteral("%1,%2").arg(i % 99 + 1).arg(3)));
                const PrintConfigState set = PrintConfig;
                const QStringList lines = PrintConfigIniLines();
                ResetPrintConfigRecord();
                for (const QString& line : lines) {
                    const qsizetype eq = line.indexOf(u'=');
                    // Each line must lead back to the setting that was changed, so a line for any
                    // other setting fails here. When the choice is the default there are no lines,
                    // and the reset record must already be equal.
                    QCOMPARE(ApplyPrintConfigSettingValue(upper(line.left(eq).trimmed()), upper(line.mid(eq + 1).trimmed())),
                             n);
                }
                QVERIFY2(PrintConfig == set, qPrintable(lines.join(" | ") + QStringLiteral(" n=%1 i=%2").arg(n).arg(i)));
            }
        }
    }

    // ---------------------------------------------------------- ASB label
    void asbCaptions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::newRow("0") << 0 << "Ignore";
        QTest::newRow("2") << 2 << "Offline";
        // The index is a sum of bits: 2 is Offline, 10 adds 8 for PNE/PE, and 7 is 1 + 2 + 4 with
        // three names. The order of the names is not fixed, Error first for 7 and Offline first
        // for 15, so a caption cannot be put together bit by bit.
        QTest::newRow("7") << 7 << "Error, Offline\r\nDrawer";
        QTest::newRow("10") << 10 << "Offline, PNE/PE";
        QTest::newRow("15") << 15 << "Offline, Error\r\nPNE/PE, Drawer";
        // An index outside 0 to 15, including the -1 of a list with nothing selected, gives an
        // empty caption.
        QTest::newRow("none") << -1 << "";
        QTest::newRow("16") << 16 << "";
    }
    void asbCaptions()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QCOMPARE(PcAsbCaption(index), caption);
    }

    void fixedItems()
    {
        QCOMPARE(PcFixedItems("CboPCASB").size(), 16);
        QCOMPARE(PcFixedItems("CboPCASB").first(), QStringLiteral("  0"));
        QCOMPARE(PcFixedItems("CboPCASB").last(), QStringLiteral(" 15 "));
        QCOMPARE(PcFixedItems("CboPCCodePage").size(), 13);
        QCOMPARE(PcFixedItems("CboPCINChar").size(), 14);
        QCOMPARE(PcFixedItems("CboPCPanelOperation"), (QStringList{" Enable", " Disable"}));
        for (int n = 0; n < kPcSettingCount; ++n) {
            const QString c = QString::fromLatin1(PcSetting(n).control);
            if (n == 16) continue;
            // The two sides being unequal means exactly one holds: a list is either generated or
            // has fixed items, never both and never neither. The loops above that count entries
            // rely on this.
            QVERIFY2(PcGeneratedList(c) != !PcFixedItems(c).isEmpty(), qPrintable(c));
            for (const QString& item : PcFixedItems(c)) QVERIFY2(item.startsWith(u' '), qPrintable(item));
        }
    }

    // ---------------------------------------------------------- the list
    void listLimit()
    {
        // The commands alternate between 1B4500 and 1B4501. Adding a row also selects it, so after
        // 50 rows the selection is 49.
        for (int i = 0; i < kPcListLimit; ++i)
            QVERIFY(PcListAdd(PcList, QStringLiteral("r%1").arg(i), QStringLiteral("1B45%1").arg(i % 2, 2, 10, QLatin1Char('0')),
                              QStringLiteral("PCBold= %1").arg(i)));
        QCOMPARE(PcList.count(), 50);
        QCOMPARE(PcList.selected, 49);
        QCOMPARE(PcCountText(PcList.count()), QStringLiteral("50/50"));
        // The 51st row is refused and nothing may change. The arrays do have a slot 50, and it
        // must stay empty.
        QVERIFY(!PcListAdd(PcList, "r50", "1B4500", "x"));
        QCOMPARE(PcList.count(), 50);
        QVERIFY(PcList.PrnCustomCmd[50].isEmpty());
        QVERIFY(PcList.PrnCustomLine[50].isEmpty());
        QCOMPARE(PcList.PrnCustomLine[49], QStringLiteral("PCBold= 49"));
        QCOMPARE(PrintConfigListLines().size(), 50);
        PcListClear(PcList);
        QCOMPARE(PcList.count(), 0);
        QCOMPARE(PcList.selected, -1);
        QVERIFY(PcList.PrnCustomCmd[0].isEmpty());
        QCOMPARE(PcCountText(0), QStringLiteral("0/50"));
    }

    void rowAndLineTexts()
    {
        // The two blanks after the arrows are one from the row text and one brought by the value
        // itself. The file line trims its value and puts its own blank after the equals sign.
        QCOMPARE(PcRowText("Code Page", " PC437 (USA,EU-std)"), QStringLiteral(" Code Page >>  PC437 (USA,EU-std)"));
        QCOMPARE(PcFileLine("CodePage", " PC437 "), QStringLiteral("PCCodePage= PC437"));
        QCOMPARE(PcCommandPairs("1B4501"), QStringLiteral("1B 45 01 "));
        QCOMPARE(PcCommandPairs(""), QString());
    }

    void moves_data()
    {
        // Index 0 moves the selected row up and 1 moves it down; another index does nothing. The
        // selection goes with the row, and a refused move leaves both order and selection as they
        // were.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("row 0 down") << 3 << 0 << 1 << true << "BAC" << 1;
        QTest::newRow("row 0 up refused") << 3 << 0 << 0 << false << "ABC" << 0;
        QTest::newRow("last down refused") << 3 << 2 << 1 << false << "ABC" << 2;
        QTest::newRow("last up") << 3 << 2 << 0 << true << "ACB" << 1;
        QTest::newRow("nothing selected") << 3 << -1 << 1 << false << "ABC" << -1;
        QTest::newRow("other index") << 3 << 1 << 2 << false << "ABC" << 1;
        QTest::newRow("two rows down") << 2 << 0 << 1 << true << "BA" << 1;
    }
    void moves()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(int, index);
        QFETCH(bool, moved);
        QFETCH(QString, order);
        QFETCH(int, selectedAfter);
        const QString names = QStringLiteral("ABC").left(rows);
        for (QChar c : names) PcListAdd(PcList, c, QStringLiteral("C") + c, QStringLiteral("L") + c);
        // Set after the rows are added, because each PcListAdd() moves the selection to the new
        // row.
        PcList.selected = selected;
        QCOMPARE(PcListMove(PcList, index), moved);
        QCOMPARE(PcList.rows.join(QString()), order);
        // A row is spread over three places: rows, PrnCustomCmd and PrnCustomLine. The prefixes C
        // and L show at once if one of them is left behind in the swap.
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(PcList.PrnCustomCmd[i], QStringLiteral("C") + order[i]);
            QCOMPARE(PcList.PrnCustomLine[i], QStringLiteral("L") + order[i]);
        }
        QCOMPARE(PcList.selected, selectedAfter);
    }

    void moveButtons()
    {
        for (QChar c : QStringLiteral("AB")) PcListAdd(PcList, c, c, c);
        PcList.selected = 0;
        PcListMove(PcList, 1);
        // The moved row is now selected as the last of two, so the buttons must follow the new
        // position and not the old one.
        QVERIFY(PcListCanMoveUp(PcList));
        QVERIFY(!PcListCanMoveDown(PcList));
    }

    void deletes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("order");
        // After a delete the same index stays selected, now the following row; if the last row
        // went, the one before it is selected, and -1 if no row is left.
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("last of three") << 3 << 2 << "AB" << 1;
        QTest::newRow("first of three") << 3 << 0 << "BC" << 0;
        QTest::newRow("middle") << 3 << 1 << "AC" << 1;
        QTest::newRow("only row") << 1 << 0 << "" << -1;
    }
    void deletes()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(QString, order);
        QFETCH(int, selectedAfter);
        for (QChar c : QStringLiteral("ABC").left(rows)) PcListAdd(PcList, c, QStringLiteral("C") + c, QStringLiteral("L") + c);
        PcList.selected = selected;
        QVERIFY(PcListDelete(PcList));
        QCOMPARE(PcList.rows.join(QString()), order);
        QCOMPARE(PcList.selected, selectedAfter);
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(PcList.PrnCustomCmd[i], QStringLiteral("C") + order[i]);
            QCOMPARE(PcList.PrnCustomLine[i], QStringLiteral("L") + order[i]);
        }
        // The rows behind the deleted one move up, and the slots this frees must be emptied up to
        // slot 50, or an old command would remain behind the end of the list.
        for (int i = order.size(); i <= 50; ++i) {
            QVERIFY(PcList.PrnCustomCmd[i].isEmpty());
            QVERIFY(PcList.PrnCustomLine[i].isEmpty());
        }
        PcList.selected = -1;
        QVERIFY(!PcListDelete(PcList));
    }

    void sendFrame_data()
    {
        // For the driver a 0D0A follows every fifth row, counted from the start. Seven rows
        // therefore get one after the fifth and none at the end, and ten rows get two. The serial
        // form gets none.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("frame");
        QTest::newRow("serial seven") << 7 << false << "01020304050607";
        QTest::newRow("driver seven") << 7 << true << "01020304050D0A0607";
        QTest::newRow("driver five") << 5 << true << "01020304050D0A";
        QTest::newRow("driver ten") << 10 << true << "01020304050D0A06070809100D0A";
        QTest::newRow("empty") << 0 << true << "";
    }
    void sendFrame()
    {
        QFETCH(int, rows);
        QFETCH(bool, driver);
        QFETCH(QString, frame);
        // Row 10 uses the hex digits "10", not 0A, so that it cannot be taken for part of the line
        // ends.
        for (int i = 1; i <= rows; ++i)
            PcListAdd(PcList, "r", i == 10 ? QStringLiteral("10") : QStringLiteral("0%1").arg(i), QStringLiteral("L%1").arg(i));
        QCOMPARE(PcListSendFrame(PcList, driver), frame);
    }

    void sendFrameEmptyCommand()
    {
        PcListAdd(PcList, "a", "1B4501", "PCBold= Valid");
        PcListAdd(PcList, "b", "", "PCNothing= x");
        PcListAdd(PcList, "c", "1B4500", "PCBold= Invalid");
        // A row without a command adds nothing to the frame and gives an empty file line in place
        // of its own text, but it still counts as a row and keeps its place in the order.
        QCOMPARE(PcListSendFrame(PcList, false), QStringLiteral("1B45011B4500"));
        QCOMPARE(PrintConfigListLines(), (QStringList{"PCBold= Valid", "", "PCBold= Invalid"}));
        QCOMPARE(PcList.count(), 3);
        // All rows empty: nothing to send.
        PcListClear(PcList);
        PcListAdd(PcList, "b", "", "x");
        QVERIFY(PcListSendFrame(PcList, true).isEmpty());
    }

    void fixedFrames()
    {
        QCOMPARE(QString(kPcRegistSetFrame), QStringLiteral("1D284D020001011D284D020003011B40"));
        QCOMPARE(QString(kPcRegistInitFrame), QStringLiteral("1D284D020003001B40"));
        QCOMPARE(PrinterResetFrame(), QStringLiteral("0A1B40") + QString::fromLatin1(QByteArray("Printer Initialization").toHex().toUpper()) +
                                          QStringLiteral("0A0A0A0A0A0A"));
    }

    void defaults()
    {
        // Two fields are spoilt first, so that the values below must come from the reset and not
        // from an untouched record.
        PrintConfig.PcAsb = 9;
        PrintConfig.PcTabPositionList.fill(1);
        ResetPrintConfigRecord();
        const PrintConfigState& p = PrintConfig;
        QCOMPARE(int(p.PcPrintArea), 576);
        QCOMPARE(int(p.PcBarcodeHeight), 162);
        QCOMPARE(int(p.PcBarcodeWidth), 3);
        QCOMPARE(int(p.PcAsb), 2);
        QCOMPARE(int(p.PcPeSignal), 3);
        QCOMPARE(int(p.PcPrintStop), 1);
        QCOMPARE(int(p.PcDleDc4Control), 1);
        // The product of the four positive sizes is 1 only if each of them is 1.
        QCOMPARE(int(p.PcSizeX) * p.PcSizeY * p.PcKanjiSizeX * p.PcKanjiSizeY, 1);
        QCOMPARE(p.PcTabPosition, QStringLiteral("7,15,23,31,39"));
        // Slot 0 is the count, 5, and the 25 slots not listed are 0. As the list was filled with 1
        // before, a reset that wrote only the first six slots would fail here.
        const std::array<quint8, 31> tabs{5, 7, 15, 23, 31, 39};
        QCOMPARE(p.PcTabPositionList, tabs);
    }
};

QTEST_MAIN(TestPcFrames)
#include "tst_pc_frames.moc"
