/*
 * Keeps the print settings of the printer and turns them into commands, file lines and list rows.
 * PrintConfigSet takes the state of a setting's controls, stores it in the global PrintConfig and
 * returns the texts and the command; PrintConfigShown goes the other way.
 * ApplyPrintConfigSettingValue fills the same record from a settings file and PrintConfigIniLines
 * writes it back. The PcList functions manage the rows of collected commands, which
 * PcListSendFrame joins for sending. The setting number n is the row in kSettings throughout, so
 * the table and the switch statements must keep the same order.
 */
#include "PrintConfig.h"

#include "link/core/HexCodec.h"
#include "shell/core/Common.h"

#include <QHash>
#include <cmath>

namespace vx {

// The one record behind the setting buttons and the settings file. PrintConfigSet and
// ApplyPrintConfigSettingValue change it directly, without a lock or a notice to the controls.
PrintConfigState PrintConfig;
// The program's own command list. The list functions work on whatever list they are given;
// PrintConfigListLines reads this one.
PcListState PcList;

// Puts back the initial values of the struct. Rows already collected in PcList stay as they are.
void ResetPrintConfigRecord() { PrintConfig = PrintConfigState{}; }

namespace {
// clang-format off
const std::array<PcSettingSpec, kPcSettingCount> kSettings{{
    {"ESC+t",       "Code Page",            "CodePage",           "PCESC__T",  "CboPCCodePage",       nullptr,          0},
    {"ESC+R",       "INChar",               "InternationalChar",  "PCESC_R",   "CboPCINChar",         nullptr,          0},
    {"ESC+M",       "Font",                 "Font",               "PCESC_M",   "CboPCFont",           nullptr,          0},
    {"ESC+%",       "Download Char",        "DownloadChar",       "PCESC_%",   "CboPCDLChar",         nullptr,          0},
    {"ESC+E",       "Bold Char",            "Bold",               "PCESC_E",   "CboPCBold",           nullptr,          1},
    {"ESC+ -",      "Under Line",           "UnderLine",          "PCESC_-",   "CboPCULine",          nullptr,          1},
    {"GS+!",        "Font Size",            "Size",               "PCGS_!",    "CboPCFontSizeX",      "CboPCFontSizeY", 1},
    {"GS+B",        "Reverse Char",         "Reverse",            "PCGS_B",    "CboPCReverse",        nullptr,          1},
    {"GS+b",        "Smooth char",          "Smooth",             "PCGS__B",   "CboPCSmooth",         nullptr,          1},
    {"ESC+sp(20h)", "Right Space",          "RightSpace",         "PCESC_SP",  "CboPCRightSPC",       nullptr,          1},
    {"GS+(+N",      "Print Color",          "PrintColor",         "PCGS_(N",   "CboPCPaperColor",     nullptr,          1},
    {"ESC+2/3",     "LF Pitch",             "LFPitch",            "PCESC_3",   "CboPCLFPitch",        nullptr,          2},
    {"ESC+a",       "Alignment",            "Alignment",          "PCESC__A",  "CboPCAlign",          nullptr,          2},
    {"GS+L",        "Left Margin",          "LeftMargin",         "PCGS_L",    "CboPCLeftMargin",     nullptr,          2},
    {"GS+W",        "Print Area",           "PrintArea",          "PCGS_W",    "CboPCPrintArea",      nullptr,          2},
    {"ESC+T",       "Page Print Direction", "PageDirection",      "PCESC_T",   "CboPCPageDirection",  nullptr,          2},
    {"ESC+D",       "TAB Position",         "TabPosition",        "PCESC_D",   "TxtPCTabPosition",    nullptr,          2},
    {"GS+h",        "Barcode Height",       "BarcodeHeight",      "PCGS__H",   "CboPCBCHeight",       nullptr,          3},
    {"GS+w",        "Barcode Width",        "BarcodeWidth",       "PCGS__W",   "CboPCBCWidth",        nullptr,          3},
    {"GS+H",        "Barcode HRI Position", "BarcodeHRIPosition", "PCGS_H",    "CboPCBCPosition",     nullptr,          3},
    {"GS+f",        "Barcode HRI Font",     "BarcodeHRIFont",     "PCGS__F",   "CboPCBCFont",         nullptr,          3},
    {"FS+C",        "Kanji Code",           "KanjiCode",          "PCFS_C",    "CboPCKnjCode",        nullptr,          4},
    {"FS+ -",       "Kanji Under Line",     "KanjiUnderLine",     "PCFS_-",    "CboPCKnjULine",       nullptr,          4},
    {"FS+S",        "Kanji Space",          "KanjiSpace",         "PCFS_S",    "CboPCKnjSpaceL",      "CboPCKnjSpaceR", 4},
    {"FS+!",        "Kanji Size",           "KanjiSize",          "PCFS_!",    "CboPCKnjSizeX",       "CboPCKnjSizeY",  4},
    {"FS+(+A",      "Kanji Font",           "KanjiFont",          "PCFS_(A",   "CboPCKnjFont",        nullptr,          4},
    {"FS+&",        "Kanji JIS Mode",       "KanjiSetJIS",        "PCFS_&",    "CboPCKnjSetJIS",      nullptr,          4},
    {"GS+P",        "Calc Pitch",           "CalcPitch",          "PCGS_P",    "CboPCCalcPitchX",     "CboPCCalcPitchY", 5},
    {"GS+a",        "ASB",                  "ASB",                "PCGS__A",   "CboPCASB",            nullptr,          5},
    {"ESC+c+3",     "PE signal",            "PESignal",           "PCESC__C3", "CboPCPESignal",       nullptr,          5},
    {"ESC+c+4",     "Print Stop",           "PrintStop",          "PCESC__C4", "CboPCPrintStop",      nullptr,          5},
    {"ESC+c+5",     "Panel Operation",      "PanelOperation",     "PCESC__C5", "CboPCPanelOperation", nullptr,          5},
    {"GS+(+D",      "DLE+DC4 Control",      "DLEDC4Control",      "PCGS_(D1",  "CboPCDLEDC4Control",  nullptr,          5},
    {"ESC+{",       "Invert Char",          "Invert",             "PCESC_{",   "CboPCInvert",         nullptr,          2},
    {"ESC+V",       "90degree Right Turn",  "90DegreeTurn",       "PCESC_V",   "CboPC90Degree",       nullptr,          2},
}};
// clang-format on

QStringList latin(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* s : items) l << QString::fromLatin1(s);
    return l;
}

// Keeps the low eight bits, so a number of two bytes must be split by the caller: 300 alone would
// give "2C".
QString hex2(int b) { return byteToHex(static_cast<quint8>(b & 0xFF)); }
QString dec(int n) { return QString::number(n); }

// The first word of an item: without its leading blank, up to the next blank.
QString firstWord(const QString& item) { return item.mid(1).section(u' ', 0, 0); }

// Gives an empty text for index -1 (nothing chosen) and for controls whose items are not in
// PcFixedItems, such as the generated number lists.
QString itemOf(const char* control, int index)
{
    const QStringList items = PcFixedItems(QString::fromLatin1(control));
    return index >= 0 && index < items.size() ? items[index] : QString();
}

// The leading number of a text, as the file readers take it: an optional
// sign, digits and a decimal part; 0 when the text does not begin with one.
double leadingNumber(const QString& text)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text[i] == u' ') ++i;
    int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i;
    }
    // Stays false when no digit was found, as for "", "-" or ".", and the result is then 0.
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}
// Rounded to the nearest integer, halves to even, as the conversion to a
// setting's width does.
long long roundedValue(const QString& text)
{
    const double v = leadingNumber(text);
    // Limited before the cast, since converting a double that does not fit the integer type is
    // undefined. The limit is still far outside every range takeNumber is asked for.
    if (v > 1e9) return 1000000000LL;
    if (v < -1e9) return -1000000000LL;
    // With the default rounding mode "2.5" gives 2 and "3.5" gives 4.
    return static_cast<long long>(std::nearbyint(v));
}

// "at most `maxChars` characters with a value in lo..hi" (minChars = 1).
bool takeNumber(const QString& v, int maxChars, int lo, int hi, int* out)
{
    // The length counts blanks and signs as well, so " 12" uses up three characters. A text
    // without a leading number has the value 0: it passes where lo is 0 and fails where lo is 1.
    // When the result is false, *out is unchanged.
    if (v.isEmpty() || v.size() > maxChars) return false;
    const long long n = roundedValue(v);
    if (n < lo || n > hi) return false;
    *out = static_cast<int>(n);
    return true;
}

// A value that names one of the listed words (index = value), else -1.
int pick(const QString& v, const QList<QStringList>& forms)
{
    // The comparison is exact, including case, and the first list that holds the word wins. The
    // order of the lists is therefore the meaning of the result.
    for (int i = 0; i < forms.size(); ++i)
        if (forms[i].contains(v)) return i;
    return -1;
}

// A pair "a, b" (kanji space, motion units): each half is taken when it is a
// number of at most three characters of 0..255.
void applyPair(const QString& value, bool secondIs360Zero, quint8* first, quint8* second)
{
    QString v = value;
    if (v.startsWith(u',')) v.prepend(QStringLiteral("0,"));
    // A single number gets zero as its second half: "5" sets the pair to 5 and 0.
    if (!v.contains(u',')) v += QStringLiteral(",0");
    const int comma = static_cast<int>(v.indexOf(u','));
    const QString a = v.left(comma).trimmed();
    QString b = v.mid(comma + 1).trimmed();
    // 360 does not fit a byte and would be refused below. It is the standard vertical unit, which
    // the record and the command express as 0, so "203,360" is stored as 203 and 0.
    if (secondIs360Zero && b == QLatin1String("360")) b = QStringLiteral("0");
    int n = 0;
    // The halves are judged separately: in "5,999" the first field becomes 5 and the second keeps
    // its old value. An empty half changes nothing either.
    if (takeNumber(a, 3, 0, 255, &n)) *first = static_cast<quint8>(n);
    if (takeNumber(b, 3, 0, 255, &n)) *second = static_cast<quint8>(n);
}

// A number as the settings file writes it: one blank (or the minus sign) first.
QString num(int n) { return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n); }
}  // namespace

// A number outside the table is moved to the nearest row, so the reference is good for any n: -1
// gives the first row and 99 the last.
const PcSettingSpec& PcSetting(int n) { return kSettings[static_cast<size_t>(qBound(0, n, kPcSettingCount - 1))]; }

QStringList PcFixedItems(const QString& c)
{
    // Built at the first call and then kept. The position of an item is the number stored in
    // PrintConfig and often the command byte too, so items must not be reordered. Each item starts
    // with a blank, which firstWord relies on.
    static const QHash<QString, QStringList> items = [] {
        QHash<QString, QStringList> h;
        h.insert("CboPCCodePage",
                 latin({" PC437 (USA,EU-std)", " Katakana (Japanese)", " PC858 (Multilingual)", " PC860 (Portuguese)",
                        " PC863 (Canadian-Fr)", " PC865 (Nordic)", " PC852 (Eastern Eur)", " PC866 (Russian)",
                        " PC857 (Turkish)", " Windows code", " Thai 18", " PC864 (Arabic)", " Space (User Font)"}));
        h.insert("CboPCINChar", latin({" U.S.A.", " France", " Germany", " U.K", " Denmark-1", " Sweden", " Italy",
                                       " Spain-1", " Japan", " Norway", " Denmark-2", " Spain-2", " Latin America",
                                       " Korea"}));
        const QStringList fonts = latin({" Font-A", " Font-B", " Font-C"});
        h.insert("CboPCFont", fonts);
        h.insert("CboPCBCFont", fonts);
        const QStringList disEn = latin({" Disable", " Enable"});
        for (const char* n : {"CboPCDLChar", "CboPCDLEDC4Control", "CboPCInvert", "CboPC90Degree"}) h.insert(n, disEn);
        // The reverse of the other enable lists: index 0 is Enable here.
        // ApplyPrintConfigSettingValue follows this by storing 1 for "DISABLE".
        h.insert("CboPCPanelOperation", latin({" Enable", " Disable"}));
        const QStringList invVal = latin({" Invalid", " Valid"});
        for (const char* n : {"CboPCBold", "CboPCReverse", "CboPCSmooth"}) h.insert(n, invVal);
        const QStringList lines = latin({" None", " 1 dot", " 2 dots"});
        h.insert("CboPCULine", lines);
        h.insert("CboPCKnjULine", lines);
        const QStringList x8 = latin({" x 1", " x 2", " x 3", " x 4", " x 5", " x 6", " x 7", " x 8"});
        h.insert("CboPCFontSizeX", x8);
        h.insert("CboPCFontSizeY", x8);
        h.insert("CboPCKnjSizeX", latin({" x 1", " x 2"}));
        h.insert("CboPCKnjSizeY", latin({" x 1", " x 2"}));
        h.insert("CboPCPaperColor", latin({" 1st color", " 2nd color"}));
        h.insert("CboPCAlign", latin({" Left", " Center", " Right"}));
        h.insert("CboPCPageDirection", latin({" Left > Right", " Bottom > Top", " Right > Left", " Top > Bottom"}));
        // The first item is width 2, so index and stored width differ by 2; PrintConfigSet adds it
        // and PrintConfigShown takes it off.
        h.insert("CboPCBCWidth", latin({" 2", " 3", " 4", " 5", " 6"}));
        h.insert("CboPCBCPosition", latin({" None", " Top", " Bottom", " Top/Bottom"}));
        h.insert("CboPCKnjCode", latin({" JIS", " ShiftJIS"}));
        h.insert("CboPCKnjFont", latin({" 24 x 24", " 16 x 16"}));
        h.insert("CboPCKnjSetJIS", latin({" Reset", " Set"}));
        QStringList asb;
        for (int n = 0; n <= 15; ++n) asb << rightAligned(n, 3);
        asb.last() += QLatin1Char(' ');
        h.insert("CboPCASB", asb);
        h.insert("CboPCPESignal", latin({" None", " PNE", " PE", " PNE/PE"}));
        h.insert("CboPCPrintStop", latin({" PE", " PNE"}));
        return h;
    }();
    // A control that is not listed gets an empty list.
    return items.value(c);
}

// These controls hold plain numbers and have no entry in PcFixedItems. PrintConfigSet writes their
// value from the index instead of an item text.
bool PcGeneratedList(const QString& c)
{
    static const QStringList generated{"CboPCRightSPC", "CboPCBCHeight",  "CboPCKnjSpaceL",  "CboPCKnjSpaceR",
                                       "CboPCLFPitch",  "CboPCLeftMargin", "CboPCPrintArea", "CboPCCalcPitchX",
                                       "CboPCCalcPitchY"};
    return generated.contains(c);
}

// ---------------------------------------------------------------- tab positions

PcTabPositions NormaliseTabPositions(const QString& text)
{
    PcTabPositions r;
    QString t = text;
    t.replace(u',', u' ');
    t = t.trimmed();
    int count = 0;
    while (!t.isEmpty()) {
        // The added blank gives the last word an end as well, so indexOf finds one in every round.
        // Trimming the rest afterwards removes it again and lets the loop finish.
        t += u' ';
        const int blank = static_cast<int>(t.indexOf(u' '));
        const QString w = t.left(blank);
        t = t.mid(blank + 1).trimmed();
        // A word of three or more characters is passed over and reading goes on: "7,100,15" gives
        // 7 and 15.
        if (w.size() >= 3) continue;
        // Only leading decimal digits count; a sign or a point makes the word
        // read as zero, like any word that does not begin with a digit.
        int value = 0;
        for (QChar ch : w) {
            if (ch < u'0' || ch > u'9') break;
            value = value * 10 + (ch.unicode() - u'0');
        }
        // A zero ends the reading instead of being passed over: "7,0,15" gives 7 alone. It must
        // not enter the list, because a 00 byte closes the tab command.
        if (value == 0) break;
        ++count;
        // Positions are stored from index 1 on, since index 0 is kept for their number. The stop
        // at kPcTabPositionMax keeps the index inside the array.
        r.list[static_cast<size_t>(count)] = static_cast<quint8>(value);
        if (count >= kPcTabPositionMax) break;
    }
    r.list[0] = static_cast<quint8>(count);
    QStringList parts;
    for (int i = 1; i <= count; ++i) parts << dec(r.list[static_cast<size_t>(i)]);
    // Written anew from the accepted numbers, so text and list agree: "07 15" becomes "7,15".
    r.text = parts.join(u',');
    return r;
}

// For positions 7 and 15 the result is "1B44070F00". An empty list gives "1B4400", which clears
// the printer's tab positions.
QString TabPositionCommand(const std::array<quint8, 31>& list)
{
    QString cmd = QStringLiteral("1B44");
    // The count comes from the data itself, so it is held to the 30 places behind index 0.
    const int count = qMin<int>(list[0], 30);
    for (int i = 1; i <= count; ++i) cmd += hex2(list[static_cast<size_t>(i)]);
    return cmd + QStringLiteral("00");
}

// ---------------------------------------------------------------- setting buttons

PcEntry PrintConfigSet(int n, const PcControls& c)
{
    // Changes the global record as well as returning the entry, so a call is not a mere preview.
    // Adding the entry to a list is left to the caller.
    PrintConfigState& p = PrintConfig;
    // PcSetting limits n but the switch below does not: an n outside the table returns the title
    // and key of the nearest row with an empty command, and the record stays unchanged.
    const PcSettingSpec& s = PcSetting(n);
    PcEntry e;
    e.Title = QString::fromLatin1(s.title);
    e.Key = QString::fromLatin1(s.key);
    const int i = c.index;
    const QString item = itemOf(s.control, i);
    // The common shape: value text and file value are the item, command is
    // the prefix and the index.
    auto plain = [&](quint8& field, const char* prefix) {
        // Used where item index, stored value and command byte are the same number: Bold with
        // index 1 stores 1, shows " Valid" and gives "1B4501". Rows whose file form differs call
        // it first and then replace FileValue.
        field = static_cast<quint8>(i);
        e.ValueText = item;
        e.FileValue = item;
        e.HexCommand = QString::fromLatin1(prefix) + hex2(i);
    };
    switch (n) {
    case 0: {
        p.PcCodePage = static_cast<quint8>(i);
        // The first ten entries equal their index; the last three do not: index 10 sends 1A, 11
        // sends 28 and 12 sends FF. PrintConfigIniLines writes the same three bytes in decimal as
        // 26, 40 and 255.
        static const int table[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x1A, 0x28, 0xFF};
        e.ValueText = item;
        // " PC437 (USA,EU-std)" goes to the file as "PC437", because the reader knows the name
        // without the remark in brackets.
        e.FileValue = firstWord(item);
        e.HexCommand = QStringLiteral("1B74") + hex2(i >= 0 && i < 13 ? table[i] : i);
        break;
    }
    case 1: plain(p.PcInternationalChar, "1B52"); break;
    case 2: plain(p.PcFont, "1B4D"); break;
    case 3: plain(p.PcDownloadChar, "1B25"); break;
    case 4: plain(p.PcBold, "1B45"); break;
    case 5:
        plain(p.PcUnderLine, "1B2D");
        // The item reads " 1 dot", but the file reader takes the bare digit for this setting.
        e.FileValue = dec(i);
        break;
    case 6:
        // The record holds the factor 1 to 8, while the list index starts at 0.
        p.PcSizeX = static_cast<quint8>(c.index + 1);
        p.PcSizeY = static_cast<quint8>(c.index2 + 1);
        e.ValueText = QStringLiteral("H=%1, W=%2").arg(p.PcSizeY).arg(p.PcSizeX);
        // X goes to the high four bits and Y to the low four, both less one: X = 2 and Y = 3 give
        // 16 + 2 = 12h.
        e.HexCommand = QStringLiteral("1D21") + hex2(16 * (p.PcSizeX - 1) + (p.PcSizeY - 1));
        // The X digit comes first, as the reader expects, although the value text names H, which
        // is Y, first.
        e.FileValue = dec(p.PcSizeX) + dec(p.PcSizeY);
        break;
    case 7: plain(p.PcReverse, "1D42"); break;
    case 8: plain(p.PcSmooth, "1D62"); break;
    case 9:
        p.PcRightSpace = static_cast<quint8>(i);
        e.ValueText = e.FileValue = dec(i);
        e.HexCommand = QStringLiteral("1B20") + hex2(i);
        break;
    case 10:
        p.PcPrintColor = static_cast<quint8>(i);
        e.ValueText = item;
        e.FileValue = firstWord(item);
        // The colours are sent as the characters "1" and "2": index 1 gives 32h.
        e.HexCommand = QStringLiteral("1D284E020030") + hex2(0x31 + i);
        break;
    case 11:
        // Index 0 is the 1/6 inch default with a command of its own; from index 1 on the pitch is
        // the index less one, so index 31 gives pitch 30 and "1B331E". Pitch 255 needs index 256,
        // more than a byte holds.
        p.PcLfPitch = static_cast<qint16>(i);
        if (i == 0) {
            e.ValueText = QStringLiteral("1/6 inch");
            e.FileValue = QStringLiteral("1/6Inch");
            e.HexCommand = QStringLiteral("1B32");
        } else {
            e.ValueText = e.FileValue = dec(i - 1);
            e.HexCommand = QStringLiteral("1B33") + hex2(i - 1);
        }
        break;
    case 12: plain(p.PcAlignment, "1B61"); break;
    case 13:
    case 14: {
        qint16& field = n == 13 ? p.PcLeftMargin : p.PcPrintArea;
        field = static_cast<qint16>(i);
        e.ValueText = e.FileValue = dec(i);
        // Two bytes, the low one first: 300 is sent as "2C01".
        e.HexCommand = QString::fromLatin1(n == 13 ? "1D4C" : "1D57") + hex2(i % 256) + hex2(i / 256);
        break;
    }
    case 15: {
        plain(p.PcPageDirection, "1B54");
        // The items have blanks around ">", which the file form leaves out to match the words the
        // reader compares.
        static const char* files[4] = {"Left>Right", "Bottom>Top", "Right>Left", "Top>Bottom"};
        e.FileValue = i >= 0 && i < 4 ? QString::fromLatin1(files[i]) : QString();
        break;
    }
    case 16: {
        const PcTabPositions t = NormaliseTabPositions(c.text);
        // List and text come from one normalised result and are stored together, so the command
        // and the displayed text cannot differ.
        p.PcTabPositionList = t.list;
        p.PcTabPosition = t.text;
        e.ValueText = e.FileValue = t.text;
        e.HexCommand = TabPositionCommand(t.list);
        break;
    }
    case 17:
        p.PcBarcodeHeight = static_cast<quint8>(i);
        e.ValueText = e.FileValue = dec(i);
        e.HexCommand = QStringLiteral("1D68") + hex2(i);
        break;
    case 18:
        // Index 1 is stored, shown and sent as width 3.
        p.PcBarcodeWidth = static_cast<quint8>(i + 2);
        e.ValueText = e.FileValue = dec(i + 2);
        e.HexCommand = QStringLiteral("1D77") + hex2(i + 2);
        break;
    case 19: plain(p.PcBarcodeHriPosition, "1D48"); break;
    case 20: plain(p.PcBarcodeHriFont, "1D66"); break;
    case 21: plain(p.PcKanjiCode, "1C43"); break;
    case 22:
        plain(p.PcKanjiUnderLine, "1C2D");
        e.FileValue = dec(i);
        break;
    case 23:
        p.PcKanjiSpaceL = static_cast<quint8>(c.index);
        p.PcKanjiSpaceR = static_cast<quint8>(c.index2);
        e.ValueText = QStringLiteral("L=%1, R=%2").arg(p.PcKanjiSpaceL).arg(p.PcKanjiSpaceR);
        e.HexCommand = QStringLiteral("1C53") + hex2(p.PcKanjiSpaceL) + hex2(p.PcKanjiSpaceR);
        e.FileValue = QStringLiteral("%1, %2").arg(p.PcKanjiSpaceL).arg(p.PcKanjiSpaceR);
        break;
    case 24: {
        p.PcKanjiSizeX = static_cast<quint8>(c.index + 1);
        p.PcKanjiSizeY = static_cast<quint8>(c.index2 + 1);
        e.ValueText = QStringLiteral("H=%1, W=%2").arg(p.PcKanjiSizeY).arg(p.PcKanjiSizeX);
        if (c.checked) e.ValueText += QStringLiteral(" (+ UndelLine)");
        // Double width is 4, double height 8 and underline 128. All three together give 140, sent
        // as 8Ch.
        const int v = (p.PcKanjiSizeX == 2 ? 4 : 0) + (p.PcKanjiSizeY == 2 ? 8 : 0) + (c.checked ? 128 : 0);
        e.HexCommand = QStringLiteral("1C21") + hex2(v);
        // Height comes first here, unlike the font size row, and the reader splits the two digits
        // in the same order.
        e.FileValue = dec(p.PcKanjiSizeY) + dec(p.PcKanjiSizeX);
        break;
    }
    case 25:
        p.PcKanjiFont = static_cast<quint8>(i);
        e.ValueText = item;
        e.FileValue = i == 0 ? QStringLiteral("24") : QStringLiteral("16");
        // The two fonts are sent as 00 and 02, not as 0 and 1.
        e.HexCommand = QStringLiteral("1C2841020030") + hex2(2 * i);
        break;
    case 26:
        p.PcKanjiSetJis = static_cast<quint8>(i);
        e.ValueText = i == 0 ? QStringLiteral("Invalid") : QStringLiteral("Valid");
        e.FileValue = item;
        // Set and reset are two separate commands without a parameter byte.
        e.HexCommand = i == 0 ? QStringLiteral("1C2E") : QStringLiteral("1C26");
        break;
    case 27:
        p.PcCalcPitchX = static_cast<quint8>(c.index);
        p.PcCalcPitchY = static_cast<quint8>(c.index2);
        // The pair 0 and 0 asks for the printer's standard units, so the text names these instead
        // of the zeros.
        e.ValueText = p.PcCalcPitchX == 0 && p.PcCalcPitchY == 0
                          ? QStringLiteral("Standard (X=203,Y=360)")
                          : QStringLiteral("X=%1, Y=%2").arg(p.PcCalcPitchX).arg(p.PcCalcPitchY);
        e.HexCommand = QStringLiteral("1D50") + hex2(p.PcCalcPitchX) + hex2(p.PcCalcPitchY);
        e.FileValue = QStringLiteral("%1, %2").arg(p.PcCalcPitchX).arg(p.PcCalcPitchY);
        break;
    case 28:
        p.PcAsb = static_cast<quint8>(i);
        // Shown in both number systems: 10 gives "10 (Ah)".
        e.ValueText = dec(i) + QStringLiteral(" (") + QString::number(i, 16).toUpper() + QStringLiteral("h)");
        e.FileValue = dec(i);
        e.HexCommand = QStringLiteral("1D61") + hex2(i);
        break;
    case 29: {
        p.PcPeSignal = static_cast<quint8>(i);
        // PNE takes the two low bits and PE the next two, so both together are 0Fh.
        // ApplyPrintConfigSettingValue sorts the numbers 0 to 15 back by the same bits.
        static const int table[4] = {0x00, 0x03, 0x0C, 0x0F};
        e.ValueText = e.FileValue = item;
        e.HexCommand = QStringLiteral("1B6333") + hex2(i >= 0 && i < 4 ? table[i] : i);
        break;
    }
    case 30: plain(p.PcPrintStop, "1B6334"); break;
    case 31: plain(p.PcPanelOperation, "1B6335"); break;
    case 32: plain(p.PcDleDc4Control, "1D284403001401"); break;
    case 33: plain(p.PcInvert, "1B7B"); break;
    case 34: plain(p.Pc90DegreeTurn, "1B56"); break;
    default: break;
    }
    return e;
}

// Turns the record back into control positions, undoing the offsets PrintConfigSet applied. A new
// setting needs a case in both functions, else its controls show the initial values of PcControls.
PcControls PrintConfigShown(int n)
{
    const PrintConfigState& p = PrintConfig;
    PcControls c;
    switch (n) {
    case 0: c.index = p.PcCodePage; break;
    case 1: c.index = p.PcInternationalChar; break;
    case 2: c.index = p.PcFont; break;
    case 3: c.index = p.PcDownloadChar; break;
    case 4: c.index = p.PcBold; break;
    case 5: c.index = p.PcUnderLine; break;
    // Factor 1 is the first item, so one is taken off each.
    case 6: c.index = p.PcSizeX - 1; c.index2 = p.PcSizeY - 1; break;
    case 7: c.index = p.PcReverse; break;
    case 8: c.index = p.PcSmooth; break;
    case 9: c.index = p.PcRightSpace; break;
    case 10: c.index = p.PcPrintColor; break;
    // Already the list index, with 0 for 1/6 inch; no offset belongs here.
    case 11: c.index = p.PcLfPitch; break;
    case 12: c.index = p.PcAlignment; break;
    case 13: c.index = p.PcLeftMargin; break;
    case 14: c.index = p.PcPrintArea; break;
    case 15: c.index = p.PcPageDirection; break;
    case 16: c.text = p.PcTabPosition; break;
    case 17: c.index = p.PcBarcodeHeight; break;
    // Width 3 selects index 1.
    case 18: c.index = p.PcBarcodeWidth - 2; break;
    case 19: c.index = p.PcBarcodeHriPosition; break;
    case 20: c.index = p.PcBarcodeHriFont; break;
    case 21: c.index = p.PcKanjiCode; break;
    case 22: c.index = p.PcKanjiUnderLine; break;
    case 23: c.index = p.PcKanjiSpaceL; c.index2 = p.PcKanjiSpaceR; break;
    case 24:
        c.index = p.PcKanjiSizeX - 1;
        c.index2 = p.PcKanjiSizeY - 1;
        c.checked = p.PcKanjiSizeUnderLine != 0;
        break;
    case 25: c.index = p.PcKanjiFont; break;
    case 26: c.index = p.PcKanjiSetJis; break;
    case 27: c.index = p.PcCalcPitchX; c.index2 = p.PcCalcPitchY; break;
    case 28: c.index = p.PcAsb; break;
    case 29: c.index = p.PcPeSignal; break;
    case 30: c.index = p.PcPrintStop; break;
    case 31: c.index = p.PcPanelOperation; break;
    case 32: c.index = p.PcDleDc4Control; break;
    case 33: c.index = p.PcInvert; break;
    case 34: c.index = p.Pc90DegreeTurn; break;
    default: break;
    }
    return c;
}

QString PcAsbCaption(int index)
{
    // The index is a sum of bits: 1 drawer, 2 offline, 4 error, 8 PNE/PE. 11 = 8 + 2 + 1 therefore
    // names offline, drawer and PNE/PE.
    static const char* captions[16] = {"Ignore",
                                       "Drawer",
                                       "Offline",
                                       "Offline, Drawer",
                                       "Error",
                                       "Error, Drawer",
                                       "Error, Offline",
                                       "Error, Offline\r\nDrawer",
                                       "PNE/PE",
                                       "PNE/PE, Drawer",
                                       "Offline, PNE/PE",
                                       "Offline, Drawer\r\nPNE/PE",
                                       "Error, PNE/PE",
                                       "Error, Drawer\r\nPNE/PE",
                                       "Offline, Error\r\nPNE/PE",
                                       "Offline, Error\r\nPNE/PE, Drawer"};
    return index >= 0 && index < 16 ? QString::fromLatin1(captions[index]) : QString();
}

// ---------------------------------------------------------------- settings-file keys

int ApplyPrintConfigSettingValue(const QString& Key, const QString& v)
{
    // Each setting answers to two keys, for example "PCCODEPAGE" and "PCESC__T". The keys are
    // upper-case, so the command keys mark a lower-case command letter by a double underscore:
    // "PCESC__T" is ESC t and "PCESC_T" is ESC T. Key and value have to arrive in upper case to be
    // found.
    static const QHash<QString, int> keys = [] {
        QHash<QString, int> h;
        for (int n = 0; n < kPcSettingCount; ++n) {
            h.insert(QStringLiteral("PC") + QString::fromLatin1(kSettings[n].key).toUpper(), n);
            h.insert(QString::fromLatin1(kSettings[n].commandKey), n);
        }
        return h;
    }();
    const auto it = keys.constFind(Key);
    // An unknown key returns -1 and leaves the record alone, so the caller can try the line
    // elsewhere.
    if (it == keys.constEnd()) return -1;
    const int n = it.value();
    PrintConfigState& p = PrintConfig;
    // Skips the -1 of pick, so an unknown word keeps the present value; orZero puts 0 in that
    // case.
    auto set8 = [](quint8& field, int value) {
        if (value >= 0) field = static_cast<quint8>(value);
    };
    // "else 0" rows: the form's index, else 0.
    auto orZero = [&](quint8& field, const QList<QStringList>& forms) {
        const int k = pick(v, forms);
        field = static_cast<quint8>(k < 0 ? 0 : k);
    };
    const QStringList oneValid{"1", "VALID"};
    const QStringList oneValidEnable{"1", "VALID", "ENABLE"};
    int number = 0;
    switch (n) {
    case 0: {
        bool ok = false;
        // A single digit is the list index itself. Longer values are looked up as words, which is
        // how "26", "40" and "255" reach the indexes 10 to 12.
        const int d = v.size() == 1 ? v.toInt(&ok) : -1;
        if (ok && d >= 0 && d <= 9) {
            p.PcCodePage = static_cast<quint8>(d);
            break;
        }
        // The order must be that of the CboPCCodePage items, since the position found is stored as
        // the index.
        const int k = pick(v, {{"PC437"}, {"KATAKANA"}, {"PC850", "PC858"}, {"PC860"}, {"PC863"}, {"PC865"},
                               {"PC852"}, {"PC866"}, {"PC857"}, {"WPC1252", "WINDOWS"}, {"26", "THAI"},
                               {"40", "PC864"}, {"255", "SPACE"}});
        p.PcCodePage = static_cast<quint8>(k < 0 ? 0 : k);
        break;
    }
    case 1: {
        QList<QStringList> forms{{"USA", "EUR", "USA/EUR", "U.S.A."}, {"FRANCE"}, {"GERMANY"}, {"U.K", "UK"},
                                 {"DENMARK-1"}, {"SWEDEN"}, {"ITALY"}, {"SPAIN-1"}, {"JAPAN"}, {"NORWAY"},
                                 {"DENMARK-2"}, {"SPAIN-2"}, {"LATIN AMERICA"}, {"KOREA"}};
        // Adds the index to each country's names, so "8" and "JAPAN" both select index 8.
        for (int k = 0; k < forms.size(); ++k) forms[k] << dec(k);
        orZero(p.PcInternationalChar, forms);
        break;
    }
    case 2: orZero(p.PcFont, {{"0", "FONT-A"}, {"1", "FONT-B"}, {"2", "FONT-C"}}); break;
    case 3: p.PcDownloadChar = oneValidEnable.contains(v) ? 1 : 0; break;
    case 4: p.PcBold = oneValid.contains(v) ? 1 : 0; break;
    case 5: orZero(p.PcUnderLine, {{"0"}, {"1"}, {"2"}}); break;
    case 6: {
        // Any character outside 1 to 8 counts as factor 1, and a value that is not two characters
        // long sets both factors to 1. "23" gives X = 2 and Y = 3.
        auto mult = [](QChar ch) { return ch >= u'1' && ch <= u'8' ? ch.unicode() - u'0' : 1; };
        p.PcSizeX = static_cast<quint8>(v.size() == 2 ? mult(v[0]) : 1);
        p.PcSizeY = static_cast<quint8>(v.size() == 2 ? mult(v[1]) : 1);
        break;
    }
    case 7: p.PcReverse = oneValid.contains(v) ? 1 : 0; break;
    case 8: p.PcSmooth = oneValid.contains(v) ? 1 : 0; break;
    case 9:
        // A refused number leaves the field as it was; the other takeNumber rows do the same.
        if (takeNumber(v, 3, 0, 255, &number)) p.PcRightSpace = static_cast<quint8>(number);
        break;
    case 10: p.PcPrintColor = (v == QLatin1String("2") || v == QLatin1String("2ND")) ? 1 : 0; break;
    case 11:
        // The words stand for index 0, and a number is moved up by one to make room for it: "30"
        // is stored as 31, the index PrintConfigSet would have stored.
        if (v == QLatin1String("1/6INCH") || v == QLatin1String("ESC2"))
            p.PcLfPitch = 0;
        else if (takeNumber(v, 3, 0, 255, &number))
            p.PcLfPitch = static_cast<qint16>(number + 1);
        break;
    case 12: orZero(p.PcAlignment, {{"0", "LEFT"}, {"1", "CENTER"}, {"2", "RIGHT"}}); break;
    case 13:
        // The three-character limit leaves room for the largest value, 576, but not for a blank or
        // a sign in front of it.
        if (takeNumber(v, 3, 0, 576, &number)) p.PcLeftMargin = static_cast<qint16>(number);
        break;
    case 14:
        if (takeNumber(v, 3, 0, 576, &number)) p.PcPrintArea = static_cast<qint16>(number);
        break;
    case 15:
        // An unknown direction keeps the old one, unlike the rows that fall back to 0.
        set8(p.PcPageDirection,
             pick(v, {{"0", "LEFT>RIGHT"}, {"1", "BOTTOM>TOP"}, {"2", "RIGHT>LEFT"}, {"3", "TOP>BOTTOM"}}));
        break;
    case 16: {
        QString t = v;
        t.replace(u',', u' ');
        t = t.trimmed();
        // Both fields are emptied first, so a value without a usable word leaves no tab positions
        // at all.
        p.PcTabPosition.clear();
        p.PcTabPositionList.fill(0);
        int count = 0;
        const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
        for (const QString& w : words) {
            if (count >= kPcTabPositionMax) break;
            int value = 0;
            // An unusable word is passed over and the reading goes on: "7,0,15" gives 7 and 15
            // here, while NormaliseTabPositions stops at the 0.
            if (!takeNumber(w, 2, 1, 99, &value)) continue;
            ++count;
            p.PcTabPositionList[static_cast<size_t>(count)] = static_cast<quint8>(value);
            if (count > 1) p.PcTabPosition += u',';
            // The word is kept as written, so "07" stays "07" in the text while the list holds 7.
            p.PcTabPosition += w;
        }
        p.PcTabPositionList[0] = static_cast<quint8>(count);
        break;
    }
    case 17:
        if (takeNumber(v, 3, 0, 255, &number)) p.PcBarcodeHeight = static_cast<quint8>(number);
        break;
    case 18:
        // A single character outside 2 to 6 gives width 3; a longer value changes nothing.
        if (v.size() == 1) {
            const long long w = roundedValue(v);
            p.PcBarcodeWidth = static_cast<quint8>(w >= 2 && w <= 6 ? w : 3);
        }
        break;
    case 19: orZero(p.PcBarcodeHriPosition, {{"0", "NONE"}, {"1", "TOP"}, {"2", "BOTTOM"}, {"3", "TOP/BOTTOM"}}); break;
    case 20: orZero(p.PcBarcodeHriFont, {{"0", "FONT-A"}, {"1", "FONT-B"}, {"2", "FONT-C"}}); break;
    case 21: orZero(p.PcKanjiCode, {{"0", "JIS"}, {"1", "SHIFTJIS"}}); break;
    case 22: orZero(p.PcKanjiUnderLine, {{"0"}, {"1"}, {"2"}}); break;
    case 23: applyPair(v, false, &p.PcKanjiSpaceL, &p.PcKanjiSpaceR); break;
    case 24:
        if (v.size() == 2) {
            // The first digit is the height, in the order PrintConfigSet writes the pair.
            p.PcKanjiSizeY = v[0] == u'2' ? 2 : 1;
            p.PcKanjiSizeX = v[1] == u'2' ? 2 : 1;
            // The value carries no underline: the size row's box reads unticked.
            // (The kanji underline setting of its own row is left alone.)
            p.PcKanjiSizeUnderLine = 0;
        }
        break;
    case 25: orZero(p.PcKanjiFont, {{"24", "FONT24", "0"}, {"16", "FONT16", "2"}}); break;
    case 26: p.PcKanjiSetJis = (v == QLatin1String("1") || v == QLatin1String("VALID") || v == QLatin1String("SET")) ? 1 : 0; break;
    case 27: applyPair(v, true, &p.PcCalcPitchX, &p.PcCalcPitchY); break;
    case 28:
        if (takeNumber(v, 2, 0, 15, &number)) p.PcAsb = static_cast<quint8>(number);
        break;
    case 29:
        // Bits 1 and 2 belong to PNE, bits 4 and 8 to PE. 6 = 4 + 2 has one of each and so stands
        // for both.
        orZero(p.PcPeSignal, {{"0", "NONE"},
                              {"1", "2", "3", "PNE"},
                              {"4", "8", "12", "PE"},
                              {"5", "6", "7", "9", "10", "11", "13", "14", "15", "PNE/PE"}});
        break;
    // Anything but the two named words gives 1, so a misspelt value ends up as PNE.
    case 30: p.PcPrintStop = (v == QLatin1String("0") || v == QLatin1String("PE")) ? 0 : 1; break;
    case 31: p.PcPanelOperation = QStringList{"1", "INVALID", "DISABLE"}.contains(v) ? 1 : 0; break;
    // Here too an unknown word gives 1, the value PrintConfigIniLines does not write out.
    case 32: p.PcDleDc4Control = QStringList{"0", "INVALID", "DISABLE"}.contains(v) ? 0 : 1; break;
    case 33: p.PcInvert = oneValidEnable.contains(v) ? 1 : 0; break;
    case 34: p.Pc90DegreeTurn = oneValidEnable.contains(v) ? 1 : 0; break;
    default: break;
    }
    // The return value says that the key was known, not that the value was accepted.
    return n;
}

// Writes a setting when it differs from the value its line tests against, so a short result is
// normal and a reader must start from the record's initial values. If such an initial value
// changes, the matching test here has to change with it. The keys contain lower-case letters,
// which must be raised before ApplyPrintConfigSettingValue can find them.
QStringList PrintConfigIniLines()
{
    const PrintConfigState& p = PrintConfig;
    QStringList l;
    // The text is put together before the call even when it is not wanted, so its expression must
    // work for every value of the field.
    auto line = [&](bool when, const QString& text) {
        if (when) l << text;
    };
    // The last three code pages are written as their command byte, because the reader takes a lone
    // digit as an index and 10 to 12 have two digits.
    if (p.PcCodePage >= 10 && p.PcCodePage <= 12)
        l << QStringLiteral("PCESC__t= ") + QString::fromLatin1(p.PcCodePage == 10 ? "26" : p.PcCodePage == 11 ? "40" : "255");
    else if (p.PcCodePage >= 1 && p.PcCodePage <= 9)
        l << QStringLiteral("PCESC__t=") + num(p.PcCodePage);
    line(p.PcInternationalChar != 0, QStringLiteral("PCESC_R=") + num(p.PcInternationalChar));
    line(p.PcFont != 0, QStringLiteral("PCESC_M=") + num(p.PcFont));
    line(p.PcDownloadChar == 1, QStringLiteral("PCESC_%= 1"));
    line(p.PcBold == 1, QStringLiteral("PCESC_E= 1"));
    line(p.PcUnderLine != 0, QStringLiteral("PCESC_-=") + num(p.PcUnderLine));
    // One digit each, X first, which is enough for the factors 1 to 8.
    line(p.PcSizeX != 1 || p.PcSizeY != 1, QStringLiteral("PCGS_!= ") + QString::number(p.PcSizeX, 16).toUpper() +
                                               QString::number(p.PcSizeY, 16).toUpper());
    line(p.PcReverse == 1, QStringLiteral("PCGS_B= 1"));
    line(p.PcSmooth == 1, QStringLiteral("PCGS__b= 1"));
    line(p.PcRightSpace != 0, QStringLiteral("PCESC_sp=") + num(p.PcRightSpace));
    line(p.PcPrintColor == 1, QStringLiteral("PCGS_(N= 2"));
    // Undoes the shift by one: index 31 is written as pitch 30. Index 0 writes no line.
    line(p.PcLfPitch != 0, QStringLiteral("PCESC_3=") + num(p.PcLfPitch - 1));
    if (p.PcAlignment == 1) l << QStringLiteral("PCESC__a= CENTER");
    if (p.PcAlignment == 2) l << QStringLiteral("PCESC__a= RIGHT");
    line(p.PcLeftMargin != 0, QStringLiteral("PCGS_L=") + num(p.PcLeftMargin));
    // 576 is the largest area the reader takes and needs no line; 0 is written like any other
    // value.
    line(p.PcPrintArea != 576, QStringLiteral("PCGS_W=") + num(p.PcPrintArea));
    line(p.PcPageDirection != 0, QStringLiteral("PCESC_T=") + num(p.PcPageDirection));
    // Compared as text, so the same positions in another spelling, such as "07,15,23,31,39", are
    // written out.
    line(!p.PcTabPosition.isEmpty() && p.PcTabPosition != QLatin1String("7,15,23,31,39"),
         QStringLiteral("PCESC_D=") + p.PcTabPosition);
    line(p.PcInvert != 0, QStringLiteral("PCESC_{= 1"));
    line(p.Pc90DegreeTurn != 0, QStringLiteral("PCESC_V= 1"));
    line(p.PcBarcodeHeight != 162, QStringLiteral("PCGS__h=") + num(p.PcBarcodeHeight));
    line(p.PcBarcodeWidth != 3, QStringLiteral("PCGS__w=") + num(p.PcBarcodeWidth));
    line(p.PcBarcodeHriPosition != 0, QStringLiteral("PCGS_H=") + num(p.PcBarcodeHriPosition));
    line(p.PcBarcodeHriFont != 0, QStringLiteral("PCGS__f=") + num(p.PcBarcodeHriFont));
    line(p.PcKanjiCode == 1, QStringLiteral("PCFS_C= 1"));
    line(p.PcKanjiUnderLine != 0, QStringLiteral("PCFS_-=") + num(p.PcKanjiUnderLine));
    line(p.PcKanjiSpaceL != 0 || p.PcKanjiSpaceR != 0,
         QStringLiteral("PCFS_S=") + num(p.PcKanjiSpaceL) + u',' + num(p.PcKanjiSpaceR));
    // Height before width, as the reader splits them.
    line(p.PcKanjiSizeY != 1 || p.PcKanjiSizeX != 1,
         QStringLiteral("PCFS_!= ") + dec(p.PcKanjiSizeY) + dec(p.PcKanjiSizeX));
    line(p.PcKanjiFont != 0, QStringLiteral("PCFS_(A= 2"));
    line(p.PcKanjiSetJis != 0, QStringLiteral("PCFS_&= 1"));
    line(p.PcAsb != 2, QStringLiteral("PCGS__a=") + num(p.PcAsb));
    line(p.PcCalcPitchX != 0 || p.PcCalcPitchY != 0,
         QStringLiteral("PCGS_P=") + num(p.PcCalcPitchX) + u',' + num(p.PcCalcPitchY));
    // Written as bit values, which the reader groups back to the same index: 1 becomes 3 and 2
    // becomes 12. Index 3, both signals, has no line.
    if (p.PcPeSignal <= 2)
        l << QStringLiteral("PCESC__c3= ") + QString::fromLatin1(p.PcPeSignal == 0 ? "0" : p.PcPeSignal == 1 ? "3" : "12");
    line(p.PcPrintStop != 1, QStringLiteral("PCESC__c4= 0"));
    line(p.PcPanelOperation != 0, QStringLiteral("PCESC__C5= 1"));
    line(p.PcDleDc4Control != 1, QStringLiteral("PCGS_(D1= 0"));
    return l;
}

// ---------------------------------------------------------------- the list

QString PcRowText(const QString& title, const QString& valueText)
{
    return QStringLiteral(" ") + title + QStringLiteral(" >> ") + valueText;
}

QString PcFileLine(const QString& key, const QString& fileValue)
{
    // The items start with a blank, which is trimmed so that one stands after the sign: "CodePage"
    // and "PC437" give "PCCodePage= PC437".
    return QStringLiteral("PC") + key + QStringLiteral("= ") + fileValue.trimmed();
}

// The 50 is plain text and does not follow kPcListLimit.
QString PcCountText(int rows) { return QString::number(rows) + QStringLiteral("/50"); }

QString PcCommandPairs(const QString& hex)
{
    QString out;
    // "1B40" becomes "1B 40 ", with a blank at the end; an odd last digit is left out.
    for (qsizetype k = 0; k + 1 < hex.size(); k += 2) out += hex.mid(k, 2) + u' ';
    return out;
}

bool PcListAdd(PcListState& list, const QString& rowText, const QString& command, const QString& line)
{
    // A full list is left untouched, and the caller learns of it by the result.
    if (list.count() >= kPcListLimit) return false;
    // Taken before the row is appended. Row text, command and file line of an entry must share
    // this index, as the other list functions rely on it.
    const int i = list.count();
    list.rows << rowText;
    list.PrnCustomCmd[static_cast<size_t>(i)] = command;
    list.PrnCustomLine[static_cast<size_t>(i)] = line;
    list.selected = i;
    return true;
}

void PcListClear(PcListState& list)
{
    // The three parts are emptied together, and with no row left nothing may stay selected.
    list.rows.clear();
    list.PrnCustomCmd.fill(QString());
    list.PrnCustomLine.fill(QString());
    list.selected = -1;
}

// Both tests are false for a selection of -1, so PcListMove does nothing without a selected row.
bool PcListCanMoveUp(const PcListState& list) { return list.selected > 0 && list.selected < list.count(); }
bool PcListCanMoveDown(const PcListState& list) { return list.selected >= 0 && list.selected < list.count() - 1; }

bool PcListMove(PcListState& list, int Index)
{
    const int i = list.selected;
    int j;
    // Index 0 moves up and 1 moves down; any other number is refused like a move past either end.
    if (Index == 0 && PcListCanMoveUp(list))
        j = i - 1;
    else if (Index == 1 && PcListCanMoveDown(list))
        j = i + 1;
    else
        return false;
    // Command and file line change places along with the row text, else a row would send another
    // row's command.
    std::swap(list.PrnCustomCmd[static_cast<size_t>(i)], list.PrnCustomCmd[static_cast<size_t>(j)]);
    std::swap(list.PrnCustomLine[static_cast<size_t>(i)], list.PrnCustomLine[static_cast<size_t>(j)]);
    // For neighbours, taking the row out and inserting it at j is the same as a swap.
    const QString text = list.rows.takeAt(i);
    list.rows.insert(j, text);
    list.selected = j;
    return true;
}

// Removes the selected row and closes the gap in both arrays. The selection stays on the same
// position, which now holds the following row, and goes back by one when the last row was deleted.
bool PcListDelete(PcListState& list)
{
    const int i = list.selected;
    if (i < 0 || i >= list.count()) return false;
    list.rows.removeAt(i);
    const int n = list.count();
    if (i < n) {
        // n is the count after the removal, so m + 1 reaches the former last entry: deleting row 1
        // of 4 copies entries 2 and 3 down to 1 and 2.
        for (int m = i; m < n; ++m) {
            list.PrnCustomCmd[static_cast<size_t>(m)] = list.PrnCustomCmd[static_cast<size_t>(m + 1)];
            list.PrnCustomLine[static_cast<size_t>(m)] = list.PrnCustomLine[static_cast<size_t>(m + 1)];
        }
        list.selected = i;
    } else {
        // Deleting the only row leaves -1, no selection.
        list.selected = n > 0 ? i - 1 : -1;
    }
    // The entries at and beyond the row count are not part of the list.
    for (int m = n; m <= kPcListLimit; ++m) {
        list.PrnCustomCmd[static_cast<size_t>(m)].clear();
        list.PrnCustomLine[static_cast<size_t>(m)].clear();
    }
    return true;
}

// Joins the commands in row order. The list is not const because rows without a command lose their
// file line on the way.
QString PcListSendFrame(PcListState& list, bool windowsDriver)
{
    QString frame;
    const int n = list.count();
    for (int r = 1; r <= n; ++r) {
        const size_t e = static_cast<size_t>(r - 1);
        // Such a row sends nothing, so its line is emptied and PrintConfigListLines returns an
        // empty text in its place.
        if (list.PrnCustomCmd[e].isEmpty())
            list.PrnCustomLine[e].clear();
        else
            frame += list.PrnCustomCmd[e];
        // Rows are counted whether or not they held a command: seven rows give one line end, after
        // the fifth. It stands between whole commands and never splits one.
        if (windowsDriver && r % 5 == 0) frame += QStringLiteral("0D0A");
    }
    return frame;
}

QStringList PrintConfigListLines()
{
    QStringList l;
    // One entry for each row, empty lines included, so the result keeps the row numbers of the
    // list.
    for (int i = 0; i < PcList.count(); ++i) l << PcList.PrnCustomLine[static_cast<size_t>(i)];
    return l;
}

// The leading LF prints what still waits in the line buffer, which ESC @ would discard. The text
// comes after the reset and is thus printed with the default settings, followed by six LF to feed
// the paper.
QString PrinterResetFrame()
{
    return QStringLiteral("0A1B40") + TextToHex(QStringLiteral("Printer Initialization")) +
           QStringLiteral("0A0A0A0A0A0A");
}

}  // namespace vx
