/*
 * Cuts a printer's byte stream into commands and runs of print data, however the stream is divided
 * into chunks. push() gathers plain bytes up to a prefix byte, then lets pending_ grow and asks
 * classifyCommand() about it, which answers with a length to wait for or with the final length, a
 * family name and a selecting byte. The classifier keeps no state and starts from the prefix each
 * time, so a rule must ask for a byte before reading it. pending_, need_ and print_ survive
 * between pushes, and held print data goes out ahead of the next command, which preserves stream
 * order.
 */
#include "hrv450/command_splitter.h"

#include <array>

namespace hrv450 {

namespace {

constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;
constexpr char DLE = 0x10;

// DLE is only a candidate: dleRule() may hand it back as an ordinary byte once the next one is
// known.
bool isPrefix(char c) { return c == ESC || c == FS || c == GS || c == DLE; }

// Reads unsigned. Where char is signed, a length byte of 0x80 or more would otherwise enter the
// sums below as a negative number.
quint8 at(const QByteArray& b, qsizetype i) { return static_cast<quint8>(b.at(i)); }

// Fixed-length commands: second byte -> total length. 0 = not in this table.
struct Fixed {
    char second;
    // Counts the prefix and the second byte too, so a command without parameters has 2.
    quint8 length;
};

constexpr Fixed kEscFixed[] = {
    {0x0C, 2}, {0x1E, 2}, {' ', 3}, {'!', 3}, {'$', 4}, {'%', 3}, {'-', 3}, {'2', 2},
    {'3', 3},  {'<', 2},  {'=', 3}, {'?', 3}, {'@', 2}, {'E', 3}, {'G', 3}, {'J', 3},
    {'K', 3},  {'L', 2},  {'M', 3}, {'R', 3}, {'S', 2}, {'T', 3}, {'U', 3}, {'V', 3},
    {'W', 10}, {'\\', 4}, {'a', 3}, {'c', 4}, {'d', 3}, {'e', 3}, {'i', 2}, {'m', 2},
    {'p', 5},  {'r', 3},  {'t', 3}, {'u', 3}, {'v', 2}, {'{', 3},
};

constexpr Fixed kGsFixed[] = {
    {'!', 3}, {'$', 4}, {'/', 3}, {':', 2}, {'B', 3}, {'E', 3}, {'H', 3}, {'I', 3},
    {'L', 4}, {'P', 4}, {'T', 3}, {'W', 4}, {'\\', 4}, {'^', 5}, {'a', 3}, {'b', 3},
    {'c', 2}, {'f', 3}, {'g', 6}, {'h', 3}, {'j', 3}, {'r', 3}, {'w', 3}, {'z', 5},
};

constexpr Fixed kFsFixed[] = {
    {'!', 3}, {'&', 2}, {'-', 3}, {'.', 2}, {'2', 76}, {'C', 3}, {'?', 4}, {'S', 4},
    {'W', 3}, {'p', 4},
};

// Zero can mean "not found" because no table entry is shorter than 2.
template <size_t N>
int fixedLength(const Fixed (&table)[N], char second)
{
    for (const Fixed& f : table)
        if (f.second == second)
            return f.length;
    return 0;
}

QString prefixName(char p)
{
    switch (p) {
    case ESC: return QStringLiteral("ESC");
    case FS: return QStringLiteral("FS");
    case GS: return QStringLiteral("GS");
    default: return QStringLiteral("DLE");
    }
}

// How a second (or third) byte is written in a family name: the character when
// it is printable ASCII, else its ASCII control name or hex.
QString byteName(quint8 c)
{
    // A blank would be invisible at the end of a family name, so it is spelled out.
    if (c == 0x20)
        return QStringLiteral("SP");
    if (c > 0x20 && c < 0x7F)
        return QString(QChar(c));
    // Indexed by the byte itself, so the order and the full 32 entries matter: 0x04 gives EOT.
    static const char* const ctl[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                      "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                      "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                      "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (c < 0x20)
        return QString::fromLatin1(ctl[c]);
    return QStringLiteral("0x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Here n is the total length wanted, counted from the prefix, and not the number of bytes missing.
// It may be just the next point at which the rule can decide, not the end of the command.
LengthRule need(qsizetype n)
{
    LengthRule r;
    r.status = LengthRule::Status::NeedMore;
    r.length = n;
    return r;
}

// An fn of -1 means that the command has no selecting byte to report.
LengthRule complete(qsizetype n, QString family, int fn = -1)
{
    LengthRule r;
    r.status = LengthRule::Status::Complete;
    r.length = n;
    r.family = std::move(family);
    r.fn = fn;
    return r;
}

// A command of the family's fixed-length table, or an unknown one that is
// taken as its two bytes.
template <size_t N>
LengthRule fixedOrUnknown(const Fixed (&table)[N], const QByteArray& b, const QString& family)
{
    if (const int len = fixedLength(table, b.at(1))) {
        if (b.size() < len)
            return need(len);
        return complete(len, family);
    }
    // Only two bytes are taken because the real length is not known; what follows is read afresh
    // as data or as new commands.
    LengthRule r;
    r.status = LengthRule::Status::Unknown;
    r.length = 2;
    r.family = family;
    return r;
}

// prefix ( X pL pH data...: pL pH count the bytes after pH.
LengthRule parenRule(const QByteArray& b)
{
    if (b.size() < 5)
        return need(5);
    const QString family = prefixName(b.at(0)) + QStringLiteral(" ( ") + byteName(at(b, 2));
    // With pL = 2 and pH = 1 the total is 5 + 2 + 256 = 263.
    const qsizetype total = 5 + at(b, 3) + qsizetype(at(b, 4)) * 256;
    if (b.size() < total)
        return need(total);
    // The selecting byte: GS ( A carries n then m, and m names the test print.
    const qsizetype fnPos = (b.at(0) == GS && b.at(2) == 'A') ? 6 : 5;
    // A command too short to hold its selecting byte reports -1. GS ( A with a count of 1 is 6
    // bytes long, so there is nothing at position 6.
    return complete(total, family, total > fnPos ? at(b, fnPos) : -1);
}

// A run of data ended by NUL, at most maxData data bytes (the command then ends
// without its NUL, as the printer takes the rest as ordinary data).
LengthRule nulTerminated(const QByteArray& b, qsizetype start, qsizetype maxData, const QString& family)
{
    for (qsizetype i = start; i < b.size(); ++i)
        if (b.at(i) == 0)
            return complete(i + 1, family);
    if (b.size() - start >= maxData)
        return complete(start + maxData, family);
    // The end cannot be predicted, so this asks for a single byte more. push() then comes back
    // after each byte, which also stops the command exactly at the limit.
    return need(b.size() + 1);
}

LengthRule escRule(const QByteArray& b)
{
    const char s = b.at(1);
    const QString family = QStringLiteral("ESC ") + byteName(quint8(s));
    switch (s) {
    case '(':
        return parenRule(b);
    case 'c': {
        // ESC c 3 n, ESC c 4 n, ESC c 5 n ...: the third byte names the setting.
        if (b.size() < 4)
            return need(4);
        return complete(4, family + QLatin1Char(' ') + byteName(at(b, 2)));
    }
    case 'D':
        return nulTerminated(b, 2, 32, family);
    case '*': {
        if (b.size() < 5)
            return need(5);
        const quint8 m = at(b, 2);
        const qsizetype n = at(b, 3) + qsizetype(at(b, 4)) * 256;
        // Modes 32 and 33 carry three bytes per column, the others one: n = 100 in mode 33 gives
        // 300 data bytes and a length of 305.
        const qsizetype k = (m == 32 || m == 33) ? 3 * n : n;
        if (b.size() < 5 + k)
            return need(5 + k);
        return complete(5 + k, family, m);
    }
    case '&': {
        // ESC & y c1 c2 [x d1 ... d(y*x)] for each code c1..c2
        if (b.size() < 5)
            return need(5);
        const qsizetype y = at(b, 2);
        const int c1 = at(b, 3), c2 = at(b, 4);
        qsizetype pos = 5;
        // The counter is an int on purpose: an 8-bit one would wrap at c2 = 255 and never end the
        // loop. If c1 is above c2 the loop is skipped and the command is its 5 header bytes.
        for (int c = c1; c <= c2; ++c) {
            if (b.size() < pos + 1)
                return need(pos + 1);
            // Each character starts with its own width, which must have arrived before the next
            // position is known. With y = 3 and a width of 12 it takes 1 + 36 = 37 bytes; a width
            // of 0 takes just the one.
            pos += 1 + y * at(b, pos);
            if (b.size() < pos)
                return need(pos);
        }
        return complete(pos, family);
    }
    default:
        break;
    }
    return fixedOrUnknown(kEscFixed, b, family);
}

LengthRule gsRule(const QByteArray& b)
{
    const char s = b.at(1);
    const QString family = QStringLiteral("GS ") + byteName(quint8(s));
    switch (s) {
    case '(':
        return parenRule(b);
    case 'I':
        if (b.size() < 3)
            return need(3);
        return complete(3, family, at(b, 2));
    case 'V': {
        if (b.size() < 3)
            return need(3);
        const quint8 m = at(b, 2);
        // These values of m are followed by one more parameter byte, the others end the command.
        const qsizetype len = (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) ? 4 : 3;
        if (b.size() < len)
            return need(len);
        return complete(len, family, m);
    }
    case '*': {
        if (b.size() < 4)
            return need(4);
        // For x = 2 and y = 3 this is 4 + 2 * 3 * 8 = 52; if either is 0, only the header remains.
        const qsizetype len = 4 + qsizetype(at(b, 2)) * at(b, 3) * 8;
        if (b.size() < len)
            return need(len);
        return complete(len, family);
    }
    case '8': {
        // GS 8 L p1 p2 p3 p4 m fn ...: a 32-bit count of the bytes after p4
        if (b.size() < 7)
            return need(7);
        // Each byte is widened before it is shifted, since a top byte of 128 or more shifted by 24
        // does not fit a 32-bit int.
        const qsizetype p = qsizetype(at(b, 3)) | qsizetype(at(b, 4)) << 8 | qsizetype(at(b, 5)) << 16
                            | qsizetype(at(b, 6)) << 24;
        const QString fam = family + QLatin1Char(' ') + byteName(at(b, 2));
        if (b.size() < 7 + p)
            return need(7 + p);
        return complete(7 + p, fam);
    }
    case 'k': {
        if (b.size() < 3)
            return need(3);
        const quint8 m = at(b, 2);
        // Two forms share this command. Up to 6 the data runs to a NUL and no fn is reported;
        // above that a length byte follows m, so m = 73 with a count of 10 is 14 bytes long.
        if (m <= 6)
            return nulTerminated(b, 3, 255, family);
        if (b.size() < 4)
            return need(4);
        const qsizetype len = 4 + at(b, 3);
        if (b.size() < len)
            return need(len);
        return complete(len, family, m);
    }
    case 'v': {
        // GS v 0 m xL xH yL yH d1...dk, k = x * y
        if (b.size() < 8)
            return need(8);
        const qsizetype x = at(b, 4) + qsizetype(at(b, 5)) * 256;
        const qsizetype y = at(b, 6) + qsizetype(at(b, 7)) * 256;
        const QString fam = family + QLatin1Char(' ') + byteName(at(b, 2));
        // For x = 48 and y = 100 the data is 4800 bytes and the whole command 4808.
        if (b.size() < 8 + x * y)
            return need(8 + x * y);
        return complete(8 + x * y, fam, at(b, 3));
    }
    default:
        break;
    }
    return fixedOrUnknown(kGsFixed, b, family);
}

LengthRule fsRule(const QByteArray& b)
{
    const char s = b.at(1);
    const QString family = QStringLiteral("FS ") + byteName(quint8(s));
    switch (s) {
    case '(':
        return parenRule(b);
    case 'q': {
        // FS q n [xL xH yL yH d1 ... d(x*y*8)] x n
        if (b.size() < 3)
            return need(3);
        const int n = at(b, 2);
        qsizetype pos = 3;
        // The blocks have no common length field, so they are walked one by one from the start on
        // every call. A block with x = 1 and y = 2 takes 4 + 16 = 20 bytes, and n = 0 ends the
        // command at 3.
        for (int i = 0; i < n; ++i) {
            if (b.size() < pos + 4)
                return need(pos + 4);
            const qsizetype x = at(b, pos) + qsizetype(at(b, pos + 1)) * 256;
            const qsizetype y = at(b, pos + 2) + qsizetype(at(b, pos + 3)) * 256;
            pos += 4 + x * y * 8;
            if (b.size() < pos)
                return need(pos);
        }
        return complete(pos, family, n);
    }
    case 'g': {
        // FS g 1 m a1 a2 a3 a4 nL nH d1..dk ; FS g 2 m a1 a2 a3 a4 nL nH
        if (b.size() < 3)
            return need(3);
        const quint8 sel = at(b, 2);
        // Any other selector ends the command after three bytes, so its unknown parameters are not
        // waited for.
        if (sel != 1 && sel != 2)
            return complete(3, family, sel);
        if (b.size() < 10)
            return need(10);
        // Selector 1 is followed by as many data bytes as its count says. For 2 the count does not
        // lengthen the command.
        const qsizetype len = sel == 1 ? 10 + at(b, 8) + qsizetype(at(b, 9)) * 256 : 10;
        if (b.size() < len)
            return need(len);
        return complete(len, family, sel);
    }
    case 'p':
        if (b.size() < 4)
            return need(4);
        return complete(4, family, at(b, 2));
    default:
        break;
    }
    return fixedOrUnknown(kFsFixed, b, family);
}

LengthRule dleRule(const QByteArray& b)
{
    const quint8 s = at(b, 1);
    if (s == 0x04 || s == 0x05) {
        const QString family = QStringLiteral("DLE ") + byteName(s);
        if (b.size() < 3)
            return need(3);
        const quint8 n = at(b, 2);
        const qsizetype len = (s == 0x04 && (n == 7 || n == 8)) ? 4 : 3;
        if (b.size() < len)
            return need(len);
        return complete(len, family, n);
    }
    if (s == 0x14) {
        if (b.size() < 3)
            return need(3);
        const quint8 fn = at(b, 2);
        // Three bytes unless the function is known to take parameters: 5 for 1 to 3, 4 for 7 and
        // 10 for 8.
        qsizetype len = 3;
        if (fn == 1 || fn == 2 || fn == 3)
            len = 5;
        else if (fn == 7)
            len = 4;
        else if (fn == 8)
            len = 10;
        if (b.size() < len)
            return need(len);
        return complete(len, QStringLiteral("DLE DC4"), fn);
    }
    // DLE is an ordinary byte unless a real-time command follows it.
    LengthRule r;
    // The second byte is not consumed, because it may itself begin a command.
    r.status = LengthRule::Status::PrintByte;
    r.length = 1;
    return r;
}

} // namespace

// Expects b to start with a prefix byte: whatever is not ESC, GS or FS is handled as DLE. The
// rules rely on the two bytes ensured here.
LengthRule classifyCommand(const QByteArray& b)
{
    if (b.size() < 2)
        return need(2);
    switch (b.at(0)) {
    case ESC: return escRule(b);
    case GS: return gsRule(b);
    case FS: return fsRule(b);
    default: return dleRule(b);
    }
}

// A limit below 16 is raised, so that the ten header bytes asked for by FS g still fit.
CommandSplitter::CommandSplitter(qsizetype maxPending)
    : maxPending_(maxPending < 16 ? 16 : maxPending)
{
}

// Does nothing when no data is held, so no empty print command is produced.
void CommandSplitter::emitPrint(QList<Command>& out)
{
    if (print_.isEmpty())
        return;
    Command c;
    c.kind = Command::Kind::Print;
    c.family = QStringLiteral("print");
    c.bytes = print_;
    print_.clear();
    out.append(std::move(c));
}

void CommandSplitter::appendPrint(const char* data, qsizetype n, QList<Command>& out)
{
    while (n > 0) {
        // There is room here because a full run is emitted as soon as it fills up. Longer data is
        // spread over several runs by the loop.
        const qsizetype room = kMaxPrintRun - print_.size();
        const qsizetype take = n < room ? n : room;
        print_.append(data, take);
        data += take;
        n -= take;
        if (print_.size() >= kMaxPrintRun)
            emitPrint(out);
    }
}

QList<Command> CommandSplitter::push(const QByteArray& bytes)
{
    QList<Command> out;
    // A working copy, since bytes handed back by the classifier are put in front of it further
    // down.
    QByteArray input = bytes;
    qsizetype i = 0;
    while (i < input.size()) {
        if (pending_.isEmpty()) {
            qsizetype j = i;
            while (j < input.size() && !isPrefix(input.at(j)))
                ++j;
            if (j > i)
                appendPrint(input.constData() + i, j - i, out);
            i = j;
            if (i < input.size()) {
                pending_.append(input.at(i));
                // Two bytes are the least that classifyCommand() can judge.
                need_ = 2;
                ++i;
            }
            continue;
        }
        const qsizetype want = need_ - pending_.size();
        if (want > 0) {
            const qsizetype avail = input.size() - i;
            const qsizetype take = want < avail ? want : avail;
            pending_.append(input.constData() + i, take);
            i += take;
            // The input is used up. pending_ and need_ stay as they are, and the next push() goes
            // on from here.
            if (pending_.size() < need_)
                break;
        }
        const LengthRule r = classifyCommand(pending_);
        switch (r.status) {
        case LengthRule::Status::NeedMore:
            // Stops a declared length from making the splitter hoard data. With a limit of 16, a
            // GS ( header announcing 100 bytes asks for 105, and its five bytes go out as an
            // overflow.
            if (r.length > maxPending_) {
                emitPrint(out);
                Command c;
                c.kind = Command::Kind::Overflow;
                c.family = QStringLiteral("overflow");
                c.bytes = pending_;
                out.append(std::move(c));
                // Resynchronise after the header: what follows is taken afresh.
                pending_.clear();
                need_ = 0;
            } else {
                // need_ must end up above the pending size. Otherwise the next pass would take no
                // input and the loop would repeat itself without end.
                need_ = r.length > pending_.size() ? r.length : pending_.size() + 1;
            }
            break;
        case LengthRule::Status::Complete:
        case LengthRule::Status::Unknown: {
            emitPrint(out);
            Command c;
            c.kind = r.status == LengthRule::Status::Complete ? Command::Kind::Command : Command::Kind::Unknown;
            c.family = r.status == LengthRule::Status::Complete ? r.family : QStringLiteral("unknown");
            c.fn = r.fn;
            c.bytes = pending_.left(r.length);
            out.append(std::move(c));
            // Whatever lies beyond the command's length goes back in front of the unread input.
            const QByteArray rest = pending_.mid(r.length);
            pending_.clear();
            need_ = 0;
            if (!rest.isEmpty()) {
                input = rest + input.mid(i);
                i = 0;
            }
            break;
        }
        case LengthRule::Status::PrintByte: {
            appendPrint(pending_.constData(), 1, out);
            const QByteArray rest = pending_.mid(1);
            pending_.clear();
            need_ = 0;
            // For DLE this is the second byte, which is examined again: in DLE ESC @ the DLE
            // becomes print data and ESC @ is still recognised.
            if (!rest.isEmpty()) {
                input = rest + input.mid(i);
                i = 0;
            }
            break;
        }
        }
    }
    return out;
}

// Gives out held print data only. A half-received command stays pending and can still be completed
// by a later push().
QList<Command> CommandSplitter::flush()
{
    QList<Command> out;
    emitPrint(out);
    return out;
}

// Drops held data without reporting it; call flush() first if the print data is still wanted.
void CommandSplitter::reset()
{
    pending_.clear();
    print_.clear();
    need_ = 0;
}

} // namespace hrv450
