/*
 * Carries out parsed printer commands on an in-memory printer state and tells the caller what
 * became of each one. execute() picks a handler by command family; the handler checks its bytes,
 * changes or reads state_ and returns an Outcome with a status text, a note, reply bytes and a
 * restart flag. GS ( E commands go through a second table, which ties most functions to the
 * user-setting mode: fnEnter() opens it, and fnLeave() closes it and starts a simulated restart.
 * Handlers that take several records build the result in a copy and store it only when the whole
 * command is valid.
 */
#include "hrv450/printer_model.h"

#include <QSet>

namespace hrv450 {

namespace {

// Goes through quint8 so that bytes from 80h up do not turn negative where char is signed. i must
// be a valid index, as QByteArray::at() requires.
quint8 u8(const QByteArray& b, qsizetype i) { return static_cast<quint8>(b.at(i)); }

Outcome applied(QString note = {})
{
    return {QStringLiteral("applied"), std::move(note), {}, false};
}
Outcome answered(QByteArray reply, QString note = {})
{
    return {QStringLiteral("answered"), std::move(note), std::move(reply), false};
}
// The reason becomes part of the status text and the note stays empty, which lets gsE() put the
// function name there.
Outcome refused(const QString& reason)
{
    return {QStringLiteral("refused: ") + reason, {}, {}, false};
}
Outcome ignored(const QString& reason)
{
    return {QStringLiteral("ignored: ") + reason, {}, {}, false};
}
Outcome printed(QString note = {})
{
    return {QStringLiteral("printed"), std::move(note), {}, false};
}

// Numbers in replies are ASCII digits without padding: 206 becomes the three bytes "206".
QByteArray decimal(quint32 v) { return QByteArray::number(v); }

// GS I n replies: one byte (n = 1, 2, 3) or a block 5Fh, data, 00h.
QByteArray infoBlock(const QByteArray& data) { return QByteArray(1, '\x5F') + data + QByteArray(1, '\0'); }

// Printing-configuration commands: the setting each one changes. Commands not
// listed have no simulated effect beyond the log.
const QMap<QString, QString>& settingKeys()
{
    // The value is the key under which execute() files the command in printSettings. ESC 2 and ESC
    // 3 share one key, as do FS & and FS ., so the later command of a pair replaces the earlier
    // instead of standing beside it.
    static const QMap<QString, QString> keys = [] {
        QMap<QString, QString> m;
        for (const char* f : {"ESC t", "ESC R", "ESC M", "ESC %", "ESC E", "ESC -", "ESC !", "ESC G",
                              "GS !", "GS B", "GS b", "ESC SP", "GS ( N", "ESC a", "GS L", "GS W",
                              "ESC T", "ESC D", "GS h", "GS w", "GS H", "GS f", "FS C", "FS -",
                              "FS S", "FS !", "FS ( A", "GS P", "GS a", "ESC c 3", "ESC c 4",
                              "ESC c 5", "GS ( D", "ESC {", "ESC V"})
            m.insert(QString::fromLatin1(f), QString::fromLatin1(f));
        m.insert(QStringLiteral("ESC 2"), QStringLiteral("ESC 2/3"));
        m.insert(QStringLiteral("ESC 3"), QStringLiteral("ESC 2/3"));
        m.insert(QStringLiteral("FS &"), QStringLiteral("FS &/."));
        m.insert(QStringLiteral("FS ."), QStringLiteral("FS &/."));
        return m;
    }();
    return keys;
}

// Mechanical actions: logged and recorded in state().actions.
const QMap<QString, QString>& actionNames()
{
    // The three cut commands share one name, so state().actions does not tell them apart. The
    // parameters, such as the feed amount, are not recorded there either.
    static const QMap<QString, QString> names = {
        {QStringLiteral("ESC RS"), QStringLiteral("buzzer")},
        {QStringLiteral("ESC p"), QStringLiteral("drawer pulse")},
        {QStringLiteral("GS V"), QStringLiteral("cut")},
        {QStringLiteral("ESC i"), QStringLiteral("cut")},
        {QStringLiteral("ESC m"), QStringLiteral("cut")},
        {QStringLiteral("ESC d"), QStringLiteral("feed")},
        {QStringLiteral("ESC J"), QStringLiteral("feed")},
    };
    return names;
}

// Tested by gsE(). Always runs in either mode, Write needs user-setting mode, and Read needs it
// only while readsNeedUserMode_ is set.
enum class Access { Always, Read, Write };

// One row of the GS ( E dispatch table. The handler gets only the bytes after the function byte,
// and name serves as the note when the handler leaves its own empty.
struct GsEFunction {
    int fn;
    const char* name;
    Access access;
    Outcome (PrinterModel::*run)(const QByteArray& data);
};

const QList<GsEFunction>& gsEFunctions()
{
    // Entering has to be Always, since with Write the mode could not be reached from outside.
    // Leaving is Write, so a stray leave command is refused and starts no restart.
    static const QList<GsEFunction> table = {
        {0x01, "enter user-setting mode", Access::Always, &PrinterModel::fnEnter},
        {0x02, "leave user-setting mode", Access::Write, &PrinterModel::fnLeave},
        {0x03, "set memory switches", Access::Write, &PrinterModel::fnSetMemSwitches},
        {0x04, "read memory switch", Access::Read, &PrinterModel::fnReadMemSwitch},
        {0x05, "set customized values", Access::Write, &PrinterModel::fnSetCustomValues},
        {0x06, "read customized value", Access::Read, &PrinterModel::fnReadCustomValue},
        {0x07, "copy user-defined characters", Access::Write, &PrinterModel::fnCopyUserChars},
        {0x08, "define user-defined characters", Access::Write, &PrinterModel::fnDefineUserChars},
        {0x0B, "set serial interface", Access::Write, &PrinterModel::fnSetSerialIf},
        {0x0C, "read serial interface", Access::Read, &PrinterModel::fnReadSerialIf},
        {0xF0, "set serial number", Access::Write, &PrinterModel::fnSetSerialNumber},
        {0xFF, "restore shipment values", Access::Write, &PrinterModel::fnRestoreShipment},
    };
    return table;
}

} // namespace

// Each row holds the code, name, shipment value, range test and report conversion. Print density
// also takes 65530 to 65535, which are -6 to -1 as signed 16-bit numbers, and reports them
// unsigned. report() counts on a value that valid() accepts: for head heat recovery, n = 14 would
// give 65 - 70 = -5 and wrap to a huge quint32.
const QList<CustomValueSpec>& customValueSpecs()
{
    // n is what GS ( E fn 5 wrote; report() is the number fn 6 answers. The
    // head temperature, line feeds and voltages are written as levels or
    // halved/quartered amounts but reported in degrees, dots and 0.14 V steps.
    static const QList<CustomValueSpec> table = {
        {5, "print density", 0,
         [](quint16 n) { return n <= 8 || n >= 65530; }, [](quint16 n) { return quint32(n); }},
        {6, "print speed", 9, [](quint16 n) { return n >= 1 && n <= 9; }, [](quint16 n) { return quint32(n); }},
        {116, "print paper", 1, [](quint16 n) { return n == 1 || n == 2 || n == 257; },
         [](quint16 n) { return quint32(n); }},
        {207, "paper-near-end sensitivity", 4, [](quint16 n) { return n >= 1 && n <= 6; },
         [](quint16 n) { return quint32(n); }},
        {201, "ACK position", 1, [](quint16 n) { return n >= 1 && n <= 3; }, [](quint16 n) { return quint32(n); }},
        {202, "input buffer busy level", 1, [](quint16 n) { return n >= 1 && n <= 4; },
         [](quint16 n) { return quint32(n); }},
        {97, "head division", 2, [](quint16 n) { return n == 2 || n == 4; }, [](quint16 n) { return quint32(n); }},
        {117, "paper width", 80, [](quint16 n) { return n >= 58 && n <= 83; }, [](quint16 n) { return quint32(n); }},
        {206, "head heat recovery", 1, [](quint16 n) { return n >= 1 && n <= 6; },
         [](quint16 n) { return quint32(65 - 5 * n); }},  // level 1..6 -> 60..35 degrees
        {203, "LF at power-on", 4, [](quint16 n) { return n <= 9; }, [](quint16 n) { return quint32(2 * n); }},
        {208, "LF at print start", 0, [](quint16 n) { return n <= 3; },
         [](quint16 n) { return n == 0 ? 0u : quint32(4 * (n + 1)); }},  // 0, 8, 12, 16 dots
        {204, "LF after cover close", 4, [](quint16 n) { return n <= 9; }, [](quint16 n) { return quint32(2 * n); }},
        {205, "LF after auto cut", 0, [](quint16 n) { return n <= 9; }, [](quint16 n) { return quint32(2 * n); }},
        {210, "high voltage", 2, [](quint16 n) { return n >= 1 && n <= 3; },
         [](quint16 n) { return quint32(195 + 3 * n); }},  // 198, 201, 204
        {211, "low voltage", 2, [](quint16 n) { return n >= 1 && n <= 3; },
         [](quint16 n) { return quint32(117 + 3 * n); }},  // 120, 123, 126
    };
    return table;
}

// The result points into the static table, so it stays valid and must not be freed. An unlisted
// code gives nullptr, which callers have to test.
const CustomValueSpec* findCustomValue(quint8 a)
{
    for (const CustomValueSpec& s : customValueSpecs())
        if (s.a == a)
            return &s;
    return nullptr;
}

// Values are texts compared byte for byte, so "9600" is accepted for the speed but "09600" is not.
// The third column is what fnReadSerialIf() reports when nothing is stored.
const QList<SerialIfSpec>& serialIfSpecs()
{
    static const QList<SerialIfSpec> table = {
        {1, "transmission speed", "19200", {"2400", "4800", "9600", "19200", "38400"}},
        {2, "parity", "0", {"0", "1", "2"}},
        {3, "flow control", "0", {"0", "1"}},
        {4, "data bits", "8", {"7", "8"}},
    };
    return table;
}

// The numbers after the name are the bytes per dot column and the widest glyph in columns. Font A
// has 24 dots, thus 3 bytes per column, and a full glyph takes 12 * 3 = 36 bytes. Font B also uses
// 3 bytes, because 17 dots do not fit into 2.
const QList<UserFontSpec>& userFontSpecs()
{
    static const QList<UserFontSpec> table = {
        {0x0C, "font A 12 x 24", 3, 12},
        {0x0A, "font B 9 x 17", 3, 9},
        {0x11, "font C 8 x 16", 2, 8},
    };
    return table;
}

PrinterModel::PrinterModel()
    : state_(PrinterState::shipped())
{
}

// Used by ESC @ and by the restart in fnLeave(). An empty map stands for the factory values, so
// working settings that were not saved with GS ( M are lost here.
void PrinterModel::initializePrintSettings()
{
    state_.printSettings = state_.initFromStorage ? state_.storedPrintSettings : QMap<QString, QByteArray>{};
}

Outcome PrinterModel::execute(const Command& c)
{
    // This test comes before any dispatch, so during a restart even printing and real-time status
    // requests are dropped without a reply.
    if (isRestarting())
        return ignored(QStringLiteral("restarting"));
    restarting_ = false;

    switch (c.kind) {
    case Command::Kind::Print:
        return printed();
    case Command::Kind::Unknown:
        return {QStringLiteral("unknown"), {}, {}, false};
    case Command::Kind::Overflow:
        return {QStringLiteral("overflow"),
                QStringLiteral("announced length exceeds the pending-command cap; bytes dropped"), {}, false};
    case Command::Kind::Command:
        break;
    }

    const QString& f = c.family;
    if (f == QLatin1String("GS ( E"))
        return gsE(c);
    if (f == QLatin1String("GS ( M"))
        return gsM(c);
    if (f == QLatin1String("GS ( A"))
        return gsA(c);
    if (f == QLatin1String("GS I"))
        return gsI(c);
    if (f == QLatin1String("FS q"))
        return fsQ(c);
    if (f == QLatin1String("FS p"))
        return fsP(c);
    if (f == QLatin1String("DLE EOT"))
        return dleEot(c);
    if (f == QLatin1String("GS r"))
        return gsR(c);
    // Only the print settings are reset. User-setting mode, the character work area and the stored
    // values stay as they are.
    if (f == QLatin1String("ESC @")) {
        initializePrintSettings();
        return applied(QStringLiteral("initialized"));
    }
    if (const auto it = settingKeys().constFind(f); it != settingKeys().constEnd()) {
        // The whole command is kept, not a decoded value, and it replaces the last one under that
        // key. Parameters are not checked here.
        state_.printSettings.insert(it.value(), c.bytes);
        return applied();
    }
    if (const auto it = actionNames().constFind(f); it != actionNames().constEnd()) {
        state_.actions.append(it.value());
        return applied(it.value());
    }
    return ignored(QStringLiteral("not simulated"));
}

// ---------------------------------------------------------------- GS ( E

Outcome PrinterModel::gsE(const Command& c)
{
    // The function byte is at index 5, after the three command bytes and the two length bytes.
    // With exactly 6 bytes the data is empty, and the handler decides whether that is allowed.
    if (c.bytes.size() < 6)
        return refused(QStringLiteral("malformed: no function byte"));
    const int fn = u8(c.bytes, 5);
    const QByteArray data = c.bytes.mid(6);
    for (const GsEFunction& g : gsEFunctions()) {
        if (g.fn != fn)
            continue;
        // The mode is checked before the handler sees the data, so outside the mode a malformed
        // write is refused for the mode and not for its form.
        if (!state_.userSettingMode) {
            if (g.access == Access::Write || (g.access == Access::Read && readsNeedUserMode_))
                return refused(QStringLiteral("outside user-setting mode"));
        }
        Outcome o = (this->*g.run)(data);
        // Refusals from a handler have no note either, so the log still names the function that
        // was refused.
        if (o.note.isEmpty())
            o.note = QString::fromLatin1(g.name);
        return o;
    }
    // Outside the mode an unknown function gets the same answer as a write; "unsupported function"
    // appears only inside it.
    if (!state_.userSettingMode)
        return refused(QStringLiteral("outside user-setting mode"));
    return refused(QStringLiteral("unsupported function"));
}

// The data must be exactly the two letters. Entering again while the mode is on is accepted and
// changes nothing further. With replyToEnter_ set, the status remains "applied" although reply
// bytes go out.
Outcome PrinterModel::fnEnter(const QByteArray& data)
{
    if (data != "IN")
        return refused(QStringLiteral("malformed: expected \"IN\""));
    state_.userSettingMode = true;
    if (replyToEnter_)
        return {QStringLiteral("applied"), QStringLiteral("entered user-setting mode"), kEnterReply, false};
    return applied(QStringLiteral("entered user-setting mode"));
}

Outcome PrinterModel::fnLeave(const QByteArray& data)
{
    if (data != "OUT")
        return refused(QStringLiteral("malformed: expected \"OUT\""));
    state_.userSettingMode = false;
    // The restart: the work areas go, the stored settings stay.
    state_.userCharsWork.clear();
    // -1 matches no font code, so defining or saving characters is refused until fnCopyUserChars()
    // has loaded a font again.
    state_.userCharsWorkFont = -1;
    initializePrintSettings();
    // With restartMs_ at 0 there is no waiting time and the next command runs at once, yet
    // restartBegan is still reported.
    restarting_ = restartMs_ > 0;
    restartUntil_ = QDeadlineTimer(restartMs_);
    Outcome o = applied(QStringLiteral("left user-setting mode; restarting for %1 ms").arg(restartMs_));
    o.restartBegan = true;
    return o;
}

Outcome PrinterModel::fnSetMemSwitches(const QByteArray& data)
{
    // [a b8 b7 ... b1] repeated; b = '0' off, '1' on, '2' unchanged.
    if (data.isEmpty() || data.size() % 9 != 0)
        return refused(QStringLiteral("malformed: data is not a multiple of 9 bytes"));
    // Changes go into a copy, so a bad byte in a later record leaves all the switches as they
    // were. If a switch appears twice, the second record works on the result of the first.
    std::array<quint8, 4> sw = state_.memSwitches;
    for (qsizetype i = 0; i < data.size(); i += 9) {
        const int a = u8(data, i);
        if (a < 1 || a > 4)
            return refused(QStringLiteral("malformed: no memory switch %1").arg(a));
        for (int j = 0; j < 8; ++j) {
            // Byte 01h, then seven '2' and a '1', changes only bit 1 of switch 1: the last digit
            // has j = 7, so bit is 0 and the mask is 01h.
            const int bit = 7 - j;  // the first byte is bit 8
            const char b = data.at(i + 1 + j);
            if (b == '0')
                sw[a - 1] &= quint8(~(1u << bit));
            else if (b == '1')
                sw[a - 1] |= quint8(1u << bit);
            else if (b != '2')
                return refused(QStringLiteral("malformed: bit byte %1h").arg(u8(data, i + 1 + j), 2, 16, QLatin1Char('0')));
        }
    }
    state_.memSwitches = sw;
    return applied();
}

Outcome PrinterModel::fnReadMemSwitch(const QByteArray& data)
{
    if (data.size() != 1)
        return refused(QStringLiteral("malformed: expected one switch number"));
    const int a = u8(data, 0);
    if (a < 1 || a > 4)
        return refused(QStringLiteral("no memory switch %1").arg(a));
    // The reply is always 11 bytes: two header bytes, eight digits with bit 8 first, and 00h. A
    // switch holding 05h is sent as "00000101".
    QByteArray r("\x37\x21", 2);
    for (int bit = 7; bit >= 0; --bit)
        r.append((state_.memSwitches[a - 1] >> bit) & 1 ? '1' : '0');
    r.append('\0');
    return answered(r, QStringLiteral("memory switch %1").arg(a));
}

Outcome PrinterModel::fnSetCustomValues(const QByteArray& data)
{
    // [a nL nH] repeated
    if (data.isEmpty() || data.size() % 3 != 0)
        return refused(QStringLiteral("malformed: data is not a multiple of 3 bytes"));
    // Works on a copy for the same reason as fnSetMemSwitches(): either every triple is stored or
    // none.
    QMap<quint8, quint16> values = state_.customValues;
    for (qsizetype i = 0; i < data.size(); i += 3) {
        const quint8 a = u8(data, i);
        // Low byte first: 74h 01h 01h sets code 116 to 1 + 256 = 257, one of the three values
        // print paper accepts.
        const quint16 n = quint16(u8(data, i + 1) | (u8(data, i + 2) << 8));
        const CustomValueSpec* row = findCustomValue(a);
        if (!row)
            return refused(QStringLiteral("unknown customized value a=%1").arg(a));
        if (!row->valid(n))
            return refused(QStringLiteral("value %1 out of range for a=%2").arg(n).arg(a));
        values.insert(a, n);
    }
    state_.customValues = values;
    return applied();
}

Outcome PrinterModel::fnReadCustomValue(const QByteArray& data)
{
    if (data.size() != 1)
        return refused(QStringLiteral("malformed: expected one code"));
    const quint8 a = u8(data, 0);
    const CustomValueSpec* row = findCustomValue(a);
    if (!row)
        return refused(QStringLiteral("unknown customized value a=%1").arg(a));
    // A code without a stored value falls back to the shipment value in the table.
    const quint16 n = state_.customValues.value(a, row->shipment);
    QByteArray r("\x37\x27", 2);
    r += decimal(a);
    r += '\x1F';
    // Sends the converted number, not the stored one. Code 206 at level 1 answers 37h 27h, "206",
    // 1Fh, "60", 00h, since 65 - 5 * 1 = 60.
    r += decimal(row->report(n));
    r += '\0';
    return answered(r, QString::fromLatin1(row->name));
}

// Editing a font takes a load (1Fh 1Eh), fnDefineUserChars() and a save (1Eh 1Fh), all before
// fnLeave(), which empties the work area.
Outcome PrinterModel::fnCopyUserChars(const QByteArray& data)
{
    if (data.size() != 3)
        return refused(QStringLiteral("malformed: expected a d1 d2"));
    const quint8 a = u8(data, 0);
    const UserFontSpec* font = nullptr;
    for (const UserFontSpec& s : userFontSpecs())
        if (s.a == a)
            font = &s;
    if (!font)
        return refused(QStringLiteral("unknown font a=%1h").arg(a, 2, 16, QLatin1Char('0')));
    const quint8 d1 = u8(data, 1), d2 = u8(data, 2);
    if (d1 == 0x1F && d2 == 0x1E) {
        // Replaces whatever was in the work area, including glyphs not yet saved. A font with
        // nothing stored loads as an empty set and can then be defined from scratch.
        state_.userCharsWork = state_.userChars.value(a);
        state_.userCharsWorkFont = a;
        return applied(QStringLiteral("loaded %1 into the work area").arg(QString::fromLatin1(font->name)));
    }
    if (d1 == 0x1E && d2 == 0x1F) {
        // Glyph sizes depend on the font, so the work area may only be saved under the font it was
        // loaded for.
        if (state_.userCharsWorkFont != a)
            return refused(QStringLiteral("the work area does not hold %1").arg(QString::fromLatin1(font->name)));
        // The stored set is replaced as a whole, not merged with the work area.
        state_.userChars.insert(a, state_.userCharsWork);
        return applied(QStringLiteral("saved the work area as %1").arg(QString::fromLatin1(font->name)));
    }
    return refused(QStringLiteral("malformed: d1 d2 = %1h %2h")
                       .arg(d1, 2, 16, QLatin1Char('0'))
                       .arg(d2, 2, 16, QLatin1Char('0')));
}

Outcome PrinterModel::fnDefineUserChars(const QByteArray& data)
{
    // y c1 c2 [x d1 ... d(y*x)] for each code c1..c2
    if (state_.userCharsWorkFont < 0)
        return refused(QStringLiteral("no font loaded into the work area"));
    // font is used below without a null test, so the work font has to be a code from this table,
    // which is what fnCopyUserChars() stores.
    const UserFontSpec* font = nullptr;
    for (const UserFontSpec& s : userFontSpecs())
        if (s.a == state_.userCharsWorkFont)
            font = &s;
    if (data.size() < 3)
        return refused(QStringLiteral("malformed: expected y c1 c2"));
    const quint8 y = u8(data, 0), c1 = u8(data, 1), c2 = u8(data, 2);
    // y must match the font exactly, while x may be any width up to maxX.
    if (y != font->y)
        return refused(QStringLiteral("y=%1 does not fit %2").arg(y).arg(QString::fromLatin1(font->name)));
    if (c1 < 0x80 || c2 < c1)
        return refused(QStringLiteral("malformed: codes %1h..%2h")
                           .arg(c1, 2, 16, QLatin1Char('0'))
                           .arg(c2, 2, 16, QLatin1Char('0')));
    // Glyphs are added to a copy of the work area, so codes outside c1..c2 are kept and a refusal
    // halfway changes nothing.
    QMap<quint8, Glyph> work = state_.userCharsWork;
    qsizetype pos = 3;
    // code is an int because a quint8 counter would wrap from FFh to 0 and not end the loop when
    // c2 is FFh.
    for (int code = c1; code <= c2; ++code) {
        if (pos >= data.size())
            return refused(QStringLiteral("malformed: data ends before code %1h").arg(code, 2, 16, QLatin1Char('0')));
        const quint8 x = u8(data, pos);
        if (x > font->maxX)
            return refused(QStringLiteral("x=%1 does not fit %2").arg(x).arg(QString::fromLatin1(font->name)));
        // For 03h 80h 80h 02h and six data bytes, y = 3 and x = 2 give len = 6, and pos goes from
        // 3 to 10, the data size. x = 0 is allowed and defines a glyph without data.
        const qsizetype len = qsizetype(x) * y;
        if (pos + 1 + len > data.size())
            return refused(QStringLiteral("malformed: data ends inside code %1h").arg(code, 2, 16, QLatin1Char('0')));
        work.insert(quint8(code), Glyph{y, x, data.mid(pos + 1, len)});
        pos += 1 + len;
    }
    // Leftover bytes mean that the code range and the data disagree, so the whole definition is
    // refused.
    if (pos != data.size())
        return refused(QStringLiteral("malformed: %1 bytes after the last code").arg(data.size() - pos));
    state_.userCharsWork = work;
    return applied(c1 == c2 ? QStringLiteral("defined %1h").arg(c1, 2, 16, QLatin1Char('0'))
                            : QStringLiteral("defined %1h..%2h").arg(c1, 2, 16, QLatin1Char('0')).arg(c2, 2, 16, QLatin1Char('0')));
}

// The code is a binary byte and the value is ASCII text, so 01h followed by "9600" sets the speed.
// The value is only stored in state_.
Outcome PrinterModel::fnSetSerialIf(const QByteArray& data)
{
    if (data.size() < 2)
        return refused(QStringLiteral("malformed: expected a and data"));
    const quint8 a = u8(data, 0);
    const QByteArray value = data.mid(1);
    for (const SerialIfSpec& s : serialIfSpecs()) {
        if (s.a != a)
            continue;
        if (!s.accepted.contains(value))
            return refused(QStringLiteral("value \"%1\" not accepted for %2")
                               .arg(QString::fromLatin1(value), QString::fromLatin1(s.name)));
        state_.serialIf.insert(a, value);
        return applied(QString::fromLatin1(s.name));
    }
    return refused(QStringLiteral("unknown serial-interface setting a=%1").arg(a));
}

Outcome PrinterModel::fnReadSerialIf(const QByteArray& data)
{
    if (data.size() != 1)
        return refused(QStringLiteral("malformed: expected one code"));
    const quint8 a = u8(data, 0);
    for (const SerialIfSpec& s : serialIfSpecs()) {
        if (s.a != a)
            continue;
        QByteArray r("\x37\x33", 2);
        // One digit is enough because a has matched a table row, and those codes run from 1 to 4.
        // A speed of 19200 answers 37h 33h, "1", 1Fh, "19200", 00h.
        r += char('0' + a);
        r += '\x1F';
        r += state_.serialIf.value(a, QByteArray(s.shipment));
        r += '\0';
        return answered(r, QString::fromLatin1(s.name));
    }
    return refused(QStringLiteral("unknown serial-interface setting a=%1").arg(a));
}

Outcome PrinterModel::fnSetSerialNumber(const QByteArray& data)
{
    // Only the length is checked; the bytes are stored as they come and go out again through GS I
    // 68.
    if (data.size() != 10)
        return refused(QStringLiteral("malformed: expected 10 bytes, got %1").arg(data.size()));
    state_.serialNumber = data;
    return applied();
}

Outcome PrinterModel::fnRestoreShipment(const QByteArray& data)
{
    if (data.size() != 1)
        return refused(QStringLiteral("malformed: expected one group byte"));
    // The values come from the shipment record in the state and not from the spec tables, so the
    // two can differ.
    const ShipmentValues& ship = state_.shipment;
    switch (u8(data, 0)) {
    case 0x03:
        state_.memSwitches = ship.memSwitches;
        return applied(QStringLiteral("memory switches restored"));
    case 0x05:
        state_.customValues = ship.customValues;
        return applied(QStringLiteral("customized values restored"));
    case 0x0B:
        state_.serialIf = ship.serialIf;
        return applied(QStringLiteral("serial-interface values restored"));
    // Resets the three setting groups and the print-settings storage. The serial number,
    // user-defined characters and NV images stay, and the working print settings last until the
    // next initialization, which then gives the factory values.
    case 0xFF:
        state_.memSwitches = ship.memSwitches;
        state_.customValues = ship.customValues;
        state_.serialIf = ship.serialIf;
        state_.storedPrintSettings.clear();
        state_.initFromStorage = false;
        return applied(QStringLiteral("all settings restored"));
    default:
        return refused(QStringLiteral("unknown group %1h").arg(u8(data, 0), 2, 16, QLatin1Char('0')));
    }
}

// ---------------------------------------------------------------- other families

Outcome PrinterModel::gsM(const Command& c)
{
    if (c.bytes.size() != 7)
        return refused(QStringLiteral("malformed: expected fn m"));
    const quint8 fn = u8(c.bytes, 5), m = u8(c.bytes, 6);
    // Each parameter is accepted as a number or as its ASCII digit, so 1 and 49 mean the same. The
    // function byte below is treated alike.
    const bool factory = m == 0 || m == 48;
    const bool storage = m == 1 || m == 49;
    if (!factory && !storage)
        return refused(QStringLiteral("malformed: m=%1").arg(m));
    switch (fn) {
    case 1:
    case 49:
        // Saving makes sense only towards the storage area, so m = 0 or 48 is refused here
        // although functions 2 and 3 accept it.
        if (!storage)
            return refused(QStringLiteral("malformed: m=%1").arg(m));
        state_.storedPrintSettings = state_.printSettings;
        return applied(QStringLiteral("working settings saved to the storage area"));
    case 2:
    case 50:
        // Takes effect on the working settings at once, whereas function 3 only chooses which set
        // initializePrintSettings() uses later.
        state_.printSettings = storage ? state_.storedPrintSettings : QMap<QString, QByteArray>{};
        return applied(storage ? QStringLiteral("loaded from the storage area") : QStringLiteral("loaded factory values"));
    case 3:
    case 51:
        state_.initFromStorage = storage;
        return applied(storage ? QStringLiteral("initialize from the storage area")
                               : QStringLiteral("initialize from the factory values"));
    default:
        return refused(QStringLiteral("unsupported function"));
    }
}

Outcome PrinterModel::gsA(const Command& c)
{
    if (c.bytes.size() != 7)
        return refused(QStringLiteral("malformed: expected n m"));
    const quint8 n = u8(c.bytes, 5), m = u8(c.bytes, 6);
    if (n != 0 && n != 48)
        return refused(QStringLiteral("malformed: n=%1").arg(n));
    QString what;
    switch (m) {
    case 1: case 49: what = QStringLiteral("hexadecimal dump mode"); break;
    case 2: case 50: what = QStringLiteral("self test"); break;
    case 3: case 51: what = QStringLiteral("memory switch print"); break;
    default: return refused(QStringLiteral("malformed: m=%1").arg(m));
    }
    // Nothing is rendered; the action list and the "printed" status are the only traces of the
    // request.
    state_.actions.append(what);
    return printed(what);
}

Outcome PrinterModel::gsI(const Command& c)
{
    // The first three requests answer with bare bytes, the others with an infoBlock(). A number
    // not listed is ignored without a reply, not refused.
    const int n = c.fn;
    switch (n) {
    case 1: case 49: return answered(state_.modelId, QStringLiteral("model id"));
    case 2: case 50: return answered(QByteArray(1, char(state_.typeId)), QStringLiteral("type id"));
    case 3: case 51: return answered(QByteArray(1, char(state_.firmwareId)), QStringLiteral("firmware version id"));
    case 65: return answered(infoBlock(state_.firmwareVersion), QStringLiteral("firmware version"));
    case 66: return answered(infoBlock(state_.manufacturer), QStringLiteral("manufacturer"));
    case 67: return answered(infoBlock(state_.modelName), QStringLiteral("model name"));
    case 68: return answered(infoBlock(state_.serialNumber), QStringLiteral("serial number"));
    case 69: return answered(infoBlock(state_.fontInfo), QStringLiteral("font information"));
    case 112: return answered(infoBlock(QByteArray(1, char(state_.dipSwitch))), QStringLiteral("DIP switch"));
    case 250: return answered(infoBlock(state_.checkSum), QStringLiteral("check sum"));
    default: return ignored(QStringLiteral("no information %1").arg(n));
    }
}

Outcome PrinterModel::fsQ(const Command& c)
{
    const int n = u8(c.bytes, 2);
    if (n < 1)
        return refused(QStringLiteral("malformed: no images"));
    // The new list replaces all earlier images on success. If any image has a bad size, the
    // command is refused and the earlier ones stay.
    QList<NvImage> images;
    qsizetype pos = 3;
    for (int i = 0; i < n; ++i) {
        NvImage img;
        img.x = quint16(u8(c.bytes, pos) | u8(c.bytes, pos + 1) << 8);
        img.y = quint16(u8(c.bytes, pos + 2) | u8(c.bytes, pos + 3) << 8);
        // x and y both count units of 8 dots, hence x * y * 8 bytes. Size bytes 02h 00h 01h 00h
        // give 2 * 1 * 8 = 16 data bytes, and pos goes from 3 to 23. The cast widens the product,
        // which is formed before the range check.
        const qsizetype len = qsizetype(img.x) * img.y * 8;
        if (img.x < 1 || img.x > 1023 || img.y < 1 || img.y > 288)
            return refused(QStringLiteral("image %1 has size %2 x %3").arg(i + 1).arg(img.x).arg(img.y));
        img.data = c.bytes.mid(pos + 4, len);
        images.append(img);
        pos += 4 + len;
    }
    state_.nvImages = images;
    return applied(QStringLiteral("%1 NV bit image(s) defined").arg(n));
}

Outcome PrinterModel::fsP(const Command& c)
{
    const int n = u8(c.bytes, 2), m = u8(c.bytes, 3);
    if (!(m <= 3 || (m >= 48 && m <= 51)))
        return refused(QStringLiteral("malformed: m=%1").arg(m));
    // Image numbers start at 1, so n = 0 is refused and n equal to the list size is the last
    // image.
    if (n < 1 || n > state_.nvImages.size())
        return refused(QStringLiteral("NV bit image %1 not defined").arg(n));
    state_.actions.append(QStringLiteral("NV bit image %1").arg(n));
    return printed(QStringLiteral("NV bit image %1").arg(n));
}

Outcome PrinterModel::dleEot(const Command& c)
{
    // Real-time status: on line, no error, paper present.
    switch (c.fn) {
    case 1: return answered(QByteArray(1, '\x16'), QStringLiteral("printer status"));
    case 2: return answered(QByteArray(1, '\x12'), QStringLiteral("off-line status"));
    case 3: return answered(QByteArray(1, '\x12'), QStringLiteral("error status"));
    case 4: return answered(QByteArray(1, '\x12'), QStringLiteral("paper sensor status"));
    default: return ignored(QStringLiteral("not simulated"));
    }
}

Outcome PrinterModel::gsR(const Command& c)
{
    const quint8 n = u8(c.bytes, 2);
    // Both requests answer one zero byte and differ only in the note.
    if (n == 1 || n == 49 || n == 2 || n == 50)
        return answered(QByteArray(1, '\0'), n == 1 || n == 49 ? QStringLiteral("paper sensor status")
                                                              : QStringLiteral("drawer status"));
    return ignored(QStringLiteral("not simulated"));
}

} // namespace hrv450
