/*
 * Translates between the customized values of the record and the hexadecimal text exchanged with
 * the printer. For reading, CvReadFrame asks for a group's codes, and ParseCvReply cuts the answer
 * into pieces, turns each into a record value and lists the codes still missing for the report.
 * For writing, CvRegisterCommands converts record values to the printer's numbers and chains one
 * command per value, which CvRegisterFrame wraps in a user-setting session. The record's numbers
 * often differ from the printer's, so CvAcceptReplyValue and CvWriteValue must be changed
 * together.
 */
#include "CvFrames.h"

#include "MemSwFrames.h"
#include "link/core/HexCodec.h"

namespace vx {
namespace {

// Plain literals: other units' static tables may build frames before this
// unit's statics are constructed.
constexpr QLatin1String kFn6Head("1D2845020006");
constexpr QLatin1String kFn12Head("1D284502000C");
constexpr QLatin1String kLineEnd("0D0A");

// The characters of a reply value, when every byte is a decimal digit.
std::optional<QString> digitsOf(const QString& hex)
{
    // Two hexadecimal digits make one character, so an odd length cannot be a value. "3132" gives
    // "12"; an empty text gives nullopt, not an empty result.
    if (hex.isEmpty() || hex.size() % 2 != 0) return std::nullopt;
    QString out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        if (hex[i] != QLatin1Char('3')) return std::nullopt;
        const QChar d = hex[i + 1];
        if (d < QLatin1Char('0') || d > QLatin1Char('9')) return std::nullopt;
        out += d;
    }
    return out;
}

// A single digit in [lo, hi].
std::optional<int> oneDigit(const QString& digits, int lo, int hi)
{
    // The length test comes first, so "05" is refused rather than read as 5, and digits[0] is not
    // read from an empty text.
    if (digits.size() != 1) return std::nullopt;
    const int v = digits[0].digitValue();
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// The position of text in a list of accepted texts.
std::optional<int> positionIn(const QString& digits, std::initializer_list<const char*> list)
{
    // The result counts from 0: "9600" in the baud list gives 2. Callers whose record values start
    // at 1 add one themselves.
    int k = 0;
    for (const char* s : list) {
        if (digits == QLatin1String(s)) return k;
        ++k;
    }
    return std::nullopt;
}

// Indexed by the record value of the baud rate, so the order must agree with the texts in
// CvAcceptReplyValue and with the item list in CvItems.
const char* const kBaudTexts[] = {"2400", "4800", "9600", "19200", "38400"};

}  // namespace

QString CustomValueReadCommand(quint8 a) { return QString(kFn6Head) + byteToHex(a); }

QString SerialConfigReadCommand(quint8 a) { return QString(kFn12Head) + byteToHex(a); }

// The order of asking is separate from the report order in CvGroupCodes. A code added here must
// also be added there, or its reply is rejected as foreign to the group and the rest of the buffer
// is dropped.
QString CvReadFrame(CvGroup group, bool driverLineEnds)
{
    QString f;
    auto add = [&f](std::initializer_list<quint8> codes, QLatin1String head) {
        for (quint8 a : codes) f += head + byteToHex(a);
    };
    switch (group) {
    case CvGroup::User:
        add({5, 6, 116, 97, 117}, kFn6Head);
        if (driverLineEnds) f += kLineEnd;
        add({207, 201, 202}, kFn6Head);
        break;
    case CvGroup::SerialIf:
        add({1, 2, 3, 4}, kFn12Head);
        break;
    case CvGroup::Management:
        add({206, 203}, kFn6Head);
        if (driverLineEnds) f += kLineEnd;
        add({208, 204, 205, 210, 211}, kFn6Head);
        break;
    }
    return f;
}

// Twelve digits are six bytes, the shortest single reply: two header bytes, one code digit, 1F,
// one value digit and the closing 00.
int CvReplyMinimumDigits(CvGroup group) { return group == CvGroup::Management ? 14 : 12; }

// ParseCvReply excludes the first management entry by position, so 209 must stay at the front. The
// vectors are static, so the returned reference stays valid after the call.
const std::vector<quint8>& CvGroupCodes(CvGroup group)
{
    static const std::vector<quint8> user{5, 6, 116, 201, 202, 207, 97, 117};
    static const std::vector<quint8> serial{1, 2, 3, 4};
    static const std::vector<quint8> management{209, 203, 204, 205, 206, 208, 210, 211};
    switch (group) {
    case CvGroup::User: return user;
    case CvGroup::SerialIf: return serial;
    case CvGroup::Management: break;
    }
    return management;
}

// Membership in the group is tested before the table is searched, so a code known to another group
// still gives -1.
int CvIndexOfCode(CvGroup group, quint8 a)
{
    bool ours = false;
    for (quint8 c : CvGroupCodes(group)) ours = ours || c == a;
    if (!ours) return -1;
    const bool serial = group == CvGroup::SerialIf;
    for (const CvSpec& s : CvSpecs()) {
        if (s.code != a) continue;
        // Serial codes must belong to function 11 and the others must not. Code 209 has function 0
        // and so passes as a management code.
        if (serial == (s.function == 11)) return s.index;
    }
    return -1;
}

std::optional<quint8> CvAcceptReplyValue(CvGroup group, quint8 a, const QString& valueHex)
{
    const std::optional<QString> d = digitsOf(valueHex);
    if (!d) return std::nullopt;
    const QString& t = *d;
    std::optional<int> v;
    if (group == CvGroup::SerialIf) {
        switch (a) {
        case 1: v = positionIn(t, {"2400", "4800", "9600", "19200", "38400"}); break;
        case 2: v = oneDigit(t, 0, 2); break;
        case 3: v = oneDigit(t, 0, 1); break;
        // Both the bit count and a 0/1 form are taken, and both end as the record value 7 or 8.
        case 4:
            if (t == QLatin1String("7") || t == QLatin1String("0")) v = 7;
            if (t == QLatin1String("8") || t == QLatin1String("1")) v = 8;
            break;
        default: break;
        }
    } else if (group == CvGroup::User) {
        switch (a) {
        // Density is a signed step around 100%, with negative steps arriving as 16-bit numbers.
        // "65533" (-3) becomes 3, "0" becomes 6 and "8" becomes 14, which gives the continuous
        // range 0 to 14.
        case 5:
            if (t.size() == 5 && t.startsWith(QLatin1String("6553")) && t[4] <= QLatin1Char('5'))
                v = t[4].digitValue();
            else if (const auto k = oneDigit(t, 0, 8))
                v = *k + 6;
            break;
        case 6: v = oneDigit(t, 1, 9); break;
        case 116:
            if (t == QLatin1String("1")) v = 1;
            if (t == QLatin1String("2") || t == QLatin1String("257")) v = 2;
            break;
        case 201: v = oneDigit(t, 1, 3); break;
        case 202: v = oneDigit(t, 1, 4); break;
        // Takes either the level or the time in milliseconds: "3" and "150" both give 3. The time
        // texts have at least two digits, so the two forms cannot be confused.
        case 207:
            v = oneDigit(t, 1, 6);
            if (!v) {
                if (const auto k = positionIn(t, {"50", "100", "150", "200", "300", "500"})) v = *k + 1;
            }
            break;
        case 97:
            if (t == QLatin1String("2")) v = 0;
            if (t == QLatin1String("4")) v = 1;
            break;
        // The limits are the 26 widths from 58 to 83 that the record's table allows for the paper
        // width.
        case 117:
            if (t.size() == 2 && t[0] >= QLatin1Char('5') && t[0] <= QLatin1Char('8')) {
                const int w = t.toInt();
                if (w >= 58 && w <= 83) v = w;
            }
            break;
        default: break;
        }
    } else {
        switch (a) {
        case 209: v = oneDigit(t, 2, 6); break;
        // The temperature is stored as its list position: "60" gives 0 and "35" gives 5.
        case 206: v = positionIn(t, {"60", "55", "50", "45", "40", "35"}); break;
        case 203:
        case 204:
        case 205:
        case 208:
        case 210:
        case 211:
            // At most three characters (six hexadecimal digits), in dots or
            // 0.14 V steps as the lists show them.
            if (valueHex.size() < 7) {
                const int n = t.toInt();
                if (n >= 0 && n <= 255) v = n;
            }
            break;
        default: break;
        }
    }
    if (!v) return std::nullopt;
    return static_cast<quint8>(*v);
}

// Pieces are used in order until one cannot be recognized. A recognized piece with an unacceptable
// value does not stop the walk; its code just stays among the missing ones. The caller gets the
// values in the result, as the record itself is not changed here.
CvReplyResult ParseCvReply(CvGroup group, const QString& receiveBuffer)
{
    CvReplyResult r;
    const std::vector<quint8>& codes = CvGroupCodes(group);
    std::vector<bool> marks(codes.size(), true);
    // The second colour density is never asked for.
    if (group == CvGroup::Management) marks[0] = false;
    auto clearMark = [&](quint8 a) {
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == a) marks[i] = false;
    };
    // Used at both exits, so a reply refused as a whole also reports every code the group asked
    // for.
    auto finish = [&] {
        for (size_t i = 0; i < codes.size(); ++i)
            if (marks[i]) r.missing.push_back(codes[i]);
        return r;
    };

    if (!receiveBuffer.endsWith(QLatin1String("00")) || receiveBuffer.size() < CvReplyMinimumDigits(group)) {
        r.rejected = true;
        r.refusedWhole = true;
        r.rest = receiveBuffer;
        return finish();
    }

    // Every reply ends in 00; with a "3" behind the last one each piece is
    // followed by "003" (the 00 and the first digit of the next 37h). The
    // pieces are walked by position, so a long reply is not copied over and
    // over.
    const QString buf = receiveBuffer + QLatin1Char('3');
    // Searching for a plain "00" would cut too early after a zero digit: "30" followed by "00"
    // reads "3000", where "00" already matches one place too soon. With the 3 behind it, the match
    // falls on the real end.
    const QLatin1String sep("003");
    const bool fn12 = group == CvGroup::SerialIf;
    qsizetype cur = 0;
    const qsizetype end = buf.size();
    while (cur < end) {
        const qsizetype p = buf.indexOf(sep, cur);
        if (p < 0) {  // cannot happen for a buffer ending in "003"; nothing usable left
            r.rejected = true;
            break;
        }
        const QString piece = buf.mid(cur, p - cur);
        // Steps over the 00 but keeps the 3, which is the first digit of the next piece's 37h.
        cur = p + 2;
        while (cur < end && buf[cur].isSpace()) ++cur;
        // A lone 3 at the end is the one appended above, not the start of another reply.
        if (end - cur == 1 && buf[cur] == QLatin1Char('3')) cur = end;

        QString codeHex, valueHex;
        bool usable = false;
        if (fn12) {
            // Serial codes have one digit, so the 1F separator must stand at position 6 and the
            // value starts at 8.
            usable = piece.startsWith(QLatin1String("3733")) && piece.indexOf(QLatin1String("1F")) == 6;
            if (usable) {
                codeHex = piece.mid(4, 2);
                valueHex = piece.mid(8);
            }
        } else {
            // These codes have one to three digits, so the separator's place decides their length.
            // In "37273131361F31" it is at 10, which gives the code "116" and the value "1".
            const qsizetype f = piece.indexOf(QLatin1String("1F"));
            usable = piece.startsWith(QLatin1String("3727")) && f >= 6;
            if (usable) {
                codeHex = piece.mid(4, f - 4);
                valueHex = piece.mid(f + 2);
            }
        }
        int a = -1;
        if (usable) {
            const std::optional<QString> code = digitsOf(codeHex);
            // At most three digits and no leading zero: "006" is not taken for 6, and the
            // conversion cannot overflow.
            if (code && code->size() <= 3 && !code->startsWith(QLatin1Char('0'))) {
                const int n = code->toInt();
                if (n >= 0 && n <= 255 && CvIndexOfCode(group, quint8(n)) >= 0) a = n;
            }
        }
        if (a < 0) {
            // The rest of the reply is dropped; what was taken stays.
            r.rejected = true;
            break;
        }
        // If a code arrives twice, both accepted values are stored in order. A refused repeat does
        // not bring the code back among the missing ones.
        if (const std::optional<quint8> v = CvAcceptReplyValue(group, quint8(a), valueHex)) {
            r.taken.emplace_back(CvIndexOfCode(group, quint8(a)), *v);
            clearMark(quint8(a));
        }
    }
    return finish();
}

bool CvReportNeeded(const CvReplyResult& result) { return result.rejected || !result.missing.empty(); }

// One line per missing code, such as "Data Error fn=6,a=  5". In special mode the raw reply
// follows; it is empty unless the reply was refused as a whole.
QString CvReportText(CvGroup group, const CvReplyResult& result, bool japanese, bool specialMode)
{
    QString text;
    const QString head = japanese ? QStringLiteral("データエラー ") : QStringLiteral("Data Error ");
    for (quint8 a : result.missing) {
        text += head;
        if (group == CvGroup::SerialIf)
            text += QStringLiteral("fn=12,a=") + QString::number(a);
        else
            text += QStringLiteral("fn=6,a=") + QString::number(a).rightJustified(3, QLatin1Char(' '));
        text += QLatin1String("\r\n");
    }
    if (specialMode) text += result.rest;
    return text;
}

QString CvReportTitle(CvGroup group)
{
    return group == CvGroup::SerialIf ? QStringLiteral("Serial I/F Condition") : QStringLiteral("Customized value");
}

// Goes from the record's numbering to the printer's. Density 3 becomes 65533 and density 7 becomes
// 1, which reverses the reading in CvAcceptReplyValue.
quint16 CvWriteValue(int index, int value)
{
    switch (index) {
    case CvDensity: return value >= 6 ? quint16(value - 6) : quint16(65530 + value);
    case CvPaperColor: return value == 2 ? 257 : 1;
    case CvHeadDivision: return value == 1 ? 4 : 2;
    case CvHeadOverHeatRecovery: return quint16(value + 1);
    case CvLfPower:
    case CvLfCover:
    // Dots are halved with integer division: 8 gives 4 and 19 gives 9. Values outside 1 to 19 give
    // 0.
    case CvLfCut: return value >= 1 && value <= 19 ? quint16(value / 2) : 0;
    // Steps of four dots: 8 to 11 give 1, 12 to 15 give 2 and 16 gives 3; other values give 0.
    case CvLfStart: return value >= 8 && value <= 16 ? quint16(value / 4 - 1) : 0;
    // The recorded voltage is reduced to one of three levels, so the default 201 is sent as 2.
    case CvHighVoltage: return value < 200 ? 1 : value <= 202 ? 2 : 3;
    case CvLowVoltage: return value < 122 ? 1 : value <= 124 ? 2 : 3;
    default: return quint16(value);
    }
}

// The low byte goes first: density 3, sent as 65533 (FFFDh), ends in FD FF.
QString CustomValueWriteCommand(quint8 a, quint16 n)
{
    return QStringLiteral("1D2845040005") + byteToHex(a) + byteToHex(quint8(n & 0xFF)) + byteToHex(quint8(n >> 8));
}

QString SerialConfigWriteCommand(int index, int value)
{
    const quint8 a = CvSpecOf(index).code;
    QString data;
    // The baud rate is sent as its decimal text, the other values as a single ASCII digit. Both
    // are clamped, so an out-of-range record value cannot read past the table or produce a second
    // digit.
    if (index == CvBaud)
        data = TextToHex(QLatin1String(kBaudTexts[qBound(0, value, 4)]));
    else
        data = QLatin1Char('3') + QString::number(qBound(0, value, 15), 16).toUpper();
    // The length counts the function and code bytes besides the data: "9600" gives 4 + 2 = 6, and
    // a single digit gives 3.
    const int pL = int(data.size() / 2) + 2;
    return QStringLiteral("1D2845") + byteToHex(quint8(pL)) + QStringLiteral("000B") + byteToHex(a) + data;
}

// The sending order differs from the record order, so each list names its values. The second
// colour density is in none of them and is never written. With no group chosen the result is
// empty.
QString CvRegisterCommands(const std::array<quint8, kCvCount>& values, CvRegisterGroups groups, bool driverLineEnds)
{
    QString f;
    auto fn5 = [&](CvIndex i) { f += CustomValueWriteCommand(CvSpecOf(i).code, CvWriteValue(i, values[i])); };
    auto fn11 = [&](CvIndex i) { f += SerialConfigWriteCommand(i, values[i]); };
    auto lineEnd = [&] {
        if (driverLineEnds) f += kLineEnd;
    };
    if (groups.user) {
        for (CvIndex i : {CvDensity, CvSpeed, CvPaperColor, CvAckPosition}) fn5(i);
        lineEnd();
        for (CvIndex i : {CvInputBufferBusy, CvPneSensitivity, CvHeadDivision, CvPaperWidth}) fn5(i);
        lineEnd();
    }
    if (groups.serialIf) {
        for (CvIndex i : {CvBaud, CvParity, CvFlow, CvBitLength}) fn11(i);
        lineEnd();
    }
    if (groups.management) {
        for (CvIndex i : {CvHeadOverHeatRecovery, CvLfPower, CvLfStart}) fn5(i);
        lineEnd();
        for (CvIndex i : {CvLfCover, CvLfCut, CvHighVoltage, CvLowVoltage}) fn5(i);
    }
    return f;
}

QString CvRegisterFrame(const std::array<quint8, kCvCount>& values, CvRegisterGroups groups, bool driverLineEnds)
{
    // This session carries its own line ends where the printer needs them.
    return UserSettingSession(CvRegisterCommands(values, groups, driverLineEnds), false);
}

}  // namespace vx
