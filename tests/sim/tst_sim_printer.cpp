// The simulated printer's behaviour, driven through Simulator::feed().
#include "hrv450/simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

using hrv450::PrinterState;
using hrv450::Simulator;

namespace {

// fromHex skips characters that are not hex digits, so a space inside a literal, as in
// "1D28450400050508 00", only helps the reader.
QByteArray hx(const char* s) { return QByteArray::fromHex(s); }

// 1D 28 45 is GS ( E. The next two bytes count, low byte first, what follows them: 03 00 covers
// function 01 and the letters "IN" (49 4E). kOut counts 04 00 for function 02 and "OUT".
const QByteArray kIn = hx("1D2845030001494E");
const QByteArray kOut = hx("1D28450400024F5554");
// Four fn 4 reads, one per switch, with no IN or OUT around them.
const QByteArray kReadSwitches = hx("1D2845020004011D2845020004021D2845020004031D284502000404");

// Puts commands into one complete visit to the user-setting mode. The closing OUT also starts the
// printer's restart, so what is fed next is answered only if the restart time is zero or has
// passed.
QByteArray session(const QByteArray& body) { return kIn + body + kOut; }

// GS ( E fn 3 with all four switches from the program's text form (char p = bit p).
QByteArray setSwitches(const QStringList& texts)
{
    // The count 25h = 37 is the function byte plus 4 x 9 bytes, a switch number and eight digits
    // each. This header already ends with switch number 1, which is why the loop adds a number
    // only from switch 2 on. A list with fewer than four texts would be read past its end.
    QByteArray f = hx("1D284525000301");
    for (int n = 1; n <= 4; ++n) {
        if (n > 1)
            f += char(n);
        // The frame carries bit 8 first while the text shows bit 1 first, so the digits are
        // reversed: "10000000" goes out as "00000001".
        for (int p = 8; p >= 1; --p)
            f += texts[n - 1].at(p - 1) == QLatin1Char('1') ? '1' : '0';
    }
    return f;
}

// Expected answer to fn 4: a two-byte header, eight digits from bit 8 down to bit 1, and a closing
// NUL, 11 bytes in all. The text "11110000" therefore comes back as the digits 00001111.
QByteArray switchReply(const QString& text)
{
    QByteArray r("\x37\x21", 2);
    for (int p = 8; p >= 1; --p)
        r += text.at(p - 1) == QLatin1Char('1') ? '1' : '0';
    // The NUL is added as a one-byte array because appending the C string "\0" would add nothing.
    return r + QByteArray(1, '\0');
}

// Expected answer to fn 6. The code is spelled in decimal digits and 1Fh separates it from the
// value, so a=116 with value "1" is 37 27 31 31 36 1F 31 00.
QByteArray cvReply(int a, const QByteArray& value)
{
    return QByteArray("\x37\x27", 2) + QByteArray::number(a) + '\x1F' + value + QByteArray(1, '\0');
}

// Expected answer to fn 12. Unlike cvReply, the code is one character made by adding to '0', which
// works only for 0 to 9; the tests use 1 to 4.
QByteArray ifReply(int a, const QByteArray& value)
{
    return QByteArray("\x37\x33", 2) + char('0' + a) + '\x1F' + value + QByteArray(1, '\0');
}

// Parses the newest log line, which belongs to the last command of the last feed. With an empty
// log the result is an empty object, so a comparison on "effect" fails with a readable message
// instead of last() being called on an empty list.
QJsonObject lastLog(const Simulator& sim)
{
    const QStringList lines = sim.logLines();
    return lines.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

// A fresh simulator that does not make the tests wait for its restarts.
struct Fixture {
    Simulator sim;
    // With no restart time, the OUT of one session does not swallow the next feed.
    // restartMakesPrinterDeaf needs a real delay and so builds a plain Simulator.
    Fixture() { sim.setRestartMs(0); }
};

// What a refused command must leave alone.
struct Snapshot {
    // Only the registered settings are copied. userSettingMode is left out on purpose of the
    // comparison: the malformed-command test takes its snapshot before IN, and the mode is on
    // afterwards. A new settings group has to be added both here and in the constructor, or a
    // change to it goes unnoticed.
    std::array<quint8, 4> sw;
    QMap<quint8, quint16> cv;
    QMap<quint8, QByteArray> serialIf;
    QByteArray serial;
    QMap<quint8, QMap<quint8, hrv450::Glyph>> chars;
    explicit Snapshot(const PrinterState& s)
        : sw(s.memSwitches), cv(s.customValues), serialIf(s.serialIf), serial(s.serialNumber), chars(s.userChars)
    {
    }
    bool operator==(const Snapshot&) const = default;
};

} // namespace

// Qt Test runs the private slots and calls a slot ending in _data first to supply the rows for the
// test of the same name. Each test function builds its own simulator, so none depends on what
// another left behind. A test feeds raw bytes and then looks in up to three places: the bytes
// feed() returns, the state behind state(), and the JSON log line of the command.
class TstSimPrinter : public QObject {
    Q_OBJECT
private slots:
    void memorySwitchRoundTrip_data();
    void memorySwitchRoundTrip();
    void memorySwitchUnchangedMarker();
    void settingCommandsRefusedOutsideUserMode_data();
    void settingCommandsRefusedOutsideUserMode();
    void malformedSettingCommandsRefused_data();
    void malformedSettingCommandsRefused();
    void strictReadsNeedUserMode();
    void restartMakesPrinterDeaf();
    void restoreShipmentValues_data();
    void restoreShipmentValues();
    void modelId_data();
    void modelId();
    void identityQueries_data();
    void identityQueries();
    void serialNumberWriteShowsInIdentity();
    void customizedValuesRegisterAndReceive();
    void customizedValueReports_data();
    void customizedValueReports();
    void enterReplyKnob();
    void userDefinedCharacters();
    void nvBitImages();
    void storageFrames();
    void floodAndSilent();
    void logLinesAreJson();
};

// In these texts the leftmost character is bit 1 and the rightmost bit 8. The two single-bit rows
// would expose a reversed bit order, which a row such as "all on" cannot.
void TstSimPrinter::memorySwitchRoundTrip_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("initial values") << QStringList{"00000000", "11110000", "00000000", "00000000"};
    QTest::newRow("bit 1 of switch 1") << QStringList{"10000000", "11110000", "00000000", "00000000"};
    QTest::newRow("bit 8 of switch 4") << QStringList{"00000000", "11110000", "00000000", "00000001"};
    QTest::newRow("all on") << QStringList{"11111111", "11111111", "11111111", "11111111"};
    QTest::newRow("mixed") << QStringList{"10100101", "01011010", "11000011", "00111100"};
}

// The write is checked twice, in the state and through the read command, so two mistakes in bit
// order that cancel each other out are still caught by the state check.
void TstSimPrinter::memorySwitchRoundTrip()
{
    QFETCH(QStringList, texts);
    Fixture f;
    f.sim.feed(session(setSwitches(texts)));
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(f.sim.state().memSwitchText(n), texts[n - 1]);
    // The program reads the four switches without entering the mode, and
    // expects 4 x 11 bytes.
    const QByteArray reply = f.sim.feed(kReadSwitches);
    // The size is compared first so that a missing reply shows up as a plain number: 4 x 11 = 44.
    QCOMPARE(reply.size(), 44);
    QCOMPARE(reply, switchReply(texts[0]) + switchReply(texts[1]) + switchReply(texts[2]) + switchReply(texts[3]));
}

void TstSimPrinter::memorySwitchUnchangedMarker()
{
    Fixture f;
    f.sim.state().setMemSwitchText(3, "10101010");
    // Switch 3: bit 8 ON, bit 1 OFF, the rest left as they are ('2').
    f.sim.feed(session(hx("1D28450A000303") + QByteArray("12222220")));
    // The first digit sent is bit 8 and the last is bit 1. Starting from 10101010, the leading 1
    // turns into 0 and the trailing 0 into 1, while the six '2' digits keep their bits.
    QCOMPARE(f.sim.state().memSwitchText(3), QStringLiteral("00101011"));
}

// Each command is well formed as a frame, so it reaches the mode check. The unsupported fn 9
// expects the same refusal text as the others, which means the mode is checked before the function
// number.
void TstSimPrinter::settingCommandsRefusedOutsideUserMode_data()
{
    QTest::addColumn<QByteArray>("cmd");
    QTest::newRow("fn 2 OUT") << kOut;
    QTest::newRow("fn 3 switches") << setSwitches({"11111111", "11111111", "11111111", "11111111"});
    QTest::newRow("fn 5 density") << hx("1D28450400050508 00");
    QTest::newRow("fn 7 load font A") << hx("1D28450400070C1F1E");
    // The count 29h = 41 covers fn 8, three bytes per column, first and last code 80h, 12 columns,
    // and 3 x 12 = 36 data bytes.
    QTest::newRow("fn 8 define") << (hx("1D2845290008038080 0C") + QByteArray(36, '\x55'));
    QTest::newRow("fn 11 speed") << hx("1D284506000B0132343030");
    QTest::newRow("fn F0 serial") << (hx("1D28450B00F0") + QByteArray("A123456789"));
    QTest::newRow("fn FF all") << hx("1D28450200FFFF");
    QTest::newRow("unsupported fn 9") << hx("1D284502000901");
}

void TstSimPrinter::settingCommandsRefusedOutsideUserMode()
{
    QFETCH(QByteArray, cmd);
    Fixture f;
    // Move every group away from its shipment value so a restore would show.
    f.sim.feed(session(setSwitches({"01010101", "01010101", "01010101", "01010101"}) + hx("1D2845040005060300")
                       + hx("1D284503000B0231")));
    const Snapshot before(f.sim.state());
    // The session above has to have closed again, otherwise the command under test would be
    // accepted and the refusal could not be observed.
    QVERIFY(!f.sim.state().userSettingMode);

    QCOMPARE(f.sim.feed(cmd), QByteArray());
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("refused: outside user-setting mode"));
    QCOMPARE(Snapshot(f.sim.state()), before);
    QVERIFY(!f.sim.isRestarting());
}

// The reason is the log text after "refused: ". The counts in the frames match the bytes sent, so
// every command arrives complete and is refused for its content, not left waiting for more data.
void TstSimPrinter::malformedSettingCommandsRefused_data()
{
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fn 3 bit byte 33h") << (hx("1D28450A000301") + QByteArray("00000003")) << "malformed: bit byte 33h";
    QTest::newRow("fn 3 switch 5") << (hx("1D28450A000305") + QByteArray("00000000")) << "malformed: no memory switch 5";
    // The count 9 covers the function byte, the switch number and seven digits. That leaves 8 data
    // bytes where a switch needs 9.
    QTest::newRow("fn 3 short") << (hx("1D284509000301") + QByteArray("0000000")) << "malformed: data is not a multiple of 9 bytes";
    QTest::newRow("fn 5 density 9") << hx("1D2845040005050900") << "value 9 out of range for a=5";
    QTest::newRow("fn 5 unknown code 209") << hx("1D2845040005D10300") << "unknown customized value a=209";
    // a=5 gets 1, which is in range, and a=6 gets FF 00 = 255, which is not. The snapshot must
    // still match, so one bad value drops the whole command and a=5 keeps its old value too.
    QTest::newRow("fn 5 second value bad keeps first")
        << hx("1D284507000505010006FF00") << "value 255 out of range for a=6";
    QTest::newRow("fn 11 speed 1200") << hx("1D284506000B0131323030") << "value \"1200\" not accepted for transmission speed";
    QTest::newRow("fn F0 nine bytes") << (hx("1D28450A00F0") + QByteArray("123456789")) << "malformed: expected 10 bytes, got 9";
    QTest::newRow("fn FF group 04") << hx("1D28450200FF04") << "unknown group 04h";
}

void TstSimPrinter::malformedSettingCommandsRefused()
{
    QFETCH(QByteArray, cmd);
    QFETCH(QString, reason);
    Fixture f;
    const Snapshot before(f.sim.state());
    // No OUT follows, so the last log line is the refused command itself and not the end of the
    // session.
    f.sim.feed(kIn + cmd);
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("refused: ") + reason);
    QCOMPARE(Snapshot(f.sim.state()), before);
}

void TstSimPrinter::strictReadsNeedUserMode()
{
    Fixture f;
    f.sim.setReadsNeedUserMode(true);
    QCOMPARE(f.sim.feed(hx("1D284502000401")), QByteArray());
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("refused: outside user-setting mode"));
    // With the answer to IN switched off, the reply holds nothing but the switch data; otherwise
    // 37 20 00 would come first.
    f.sim.setReplyToEnter(false);
    QCOMPARE(f.sim.feed(kIn + hx("1D284502000401")), switchReply("00000000"));
}

void TstSimPrinter::restartMakesPrinterDeaf()
{
    Simulator sim;
    // The restart has to outlast the feeds below, which run straight after one another, and the
    // 350 ms sleep further down has to outlast the restart. Change the two times together.
    sim.setRestartMs(300);
    // The query right behind "OUT" in the same frame is lost in the restart.
    const QByteArray reply = sim.feed(session(setSwitches({"10000000", "11110000", "00000000", "00000000"})) + hx("1D4901"));
    // These three bytes are the answer to IN, the only command here that replies before the
    // restart begins.
    QCOMPARE(reply, hx("372000"));
    QVERIFY(sim.isRestarting());
    QCOMPARE(lastLog(sim).value("effect").toString(), QStringLiteral("ignored: restarting"));
    // Still deaf: settings are not taken either.
    QCOMPARE(sim.feed(session(setSwitches({"11111111", "11111111", "11111111", "11111111"}))), QByteArray());
    QCOMPARE(sim.state().memSwitchText(1), QStringLiteral("10000000"));
    QStringList effects;
    for (const QString& l : sim.logLines().mid(3))
        effects << QJsonDocument::fromJson(l.toUtf8()).object().value("effect").toString();
    QCOMPARE(effects, QStringList(4, QStringLiteral("ignored: restarting")));

    QThread::msleep(350);
    QVERIFY(!sim.isRestarting());
    QCOMPARE(sim.feed(hx("1D4901")), hx("75"));
    // The second IN was ignored, so the mode must still be off after the restart.
    QVERIFY(!sim.state().userSettingMode);
}

// The three flags tell which groups the given group byte must bring back; for a false flag the
// test expects the changed values to remain.
void TstSimPrinter::restoreShipmentValues_data()
{
    QTest::addColumn<quint8>("group");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("serialIf");
    QTest::newRow("03 memory switches") << quint8(0x03) << true << false << false;
    QTest::newRow("05 customized values") << quint8(0x05) << false << true << false;
    QTest::newRow("0B serial interface") << quint8(0x0B) << false << false << true;
    QTest::newRow("FF all") << quint8(0xFF) << true << true << true;
}

void TstSimPrinter::restoreShipmentValues()
{
    QFETCH(quint8, group);
    QFETCH(bool, switches);
    QFETCH(bool, custom);
    QFETCH(bool, serialIf);
    Fixture f;
    const PrinterState shipped = PrinterState::shipped();
    // Moves all three groups away from shipment: switches, a=5 to 8 and a=6 to 1, and the speed to
    // "38400" (33 38 34 30 30).
    f.sim.feed(session(setSwitches({"11111111", "00000000", "11111111", "11111111"}) + hx("1D2845070005050800060100")
                       + hx("1D284507000B0133383430301D284503000B0432")));
    // The last command above is refused ('2' data bits); the speed is taken.
    QVERIFY(f.sim.state().memSwitches != shipped.memSwitches);
    // A group that still equals its shipment value could not show whether the restore touched it,
    // so these checks must hold before the restore is sent.
    QVERIFY(f.sim.state().customValues != shipped.customValues);
    QVERIFY(f.sim.state().serialIf != shipped.serialIf);
    // A copy of the state, not a reference, so it keeps the values from before the restore.
    const PrinterState changed = f.sim.state();

    // The program's frame: IN, GS ( E fn FFh d, OUT.
    f.sim.feed(session(hx("1D28450200FF") + QByteArray(1, char(group))));
    QCOMPARE(f.sim.state().memSwitches, switches ? shipped.memSwitches : changed.memSwitches);
    QCOMPARE(f.sim.state().customValues, custom ? shipped.customValues : changed.customValues);
    QCOMPARE(f.sim.state().serialIf, serialIf ? shipped.serialIf : changed.serialIf);
    QCOMPARE(f.sim.state().serialNumber, changed.serialNumber);
}

// An empty id means the simulator keeps its default, for which 75h is expected. The two-byte id
// must come back unaltered.
void TstSimPrinter::modelId_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("default HRV-450") << QByteArray();
    QTest::newRow("other model 35h") << hx("35");
    QTest::newRow("id with a status byte") << hx("7500");
}

void TstSimPrinter::modelId()
{
    QFETCH(QByteArray, id);
    Fixture f;
    if (!id.isEmpty())
        f.sim.setModelId(id);
    QCOMPARE(f.sim.feed(hx("1D4901")), id.isEmpty() ? hx("75") : id);
    const QJsonObject log = lastLog(f.sim);
    QCOMPARE(log.value("family").toString(), QStringLiteral("GS I"));
    QCOMPARE(log.value("fn").toInt(), 1);
    QCOMPARE(log.value("effect").toString(), QStringLiteral("answered"));
}

// Numbers 2 and 3 answer with a single byte. From 65 on, the answers are framed by 5Fh and a
// closing NUL.
void TstSimPrinter::identityQueries_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("2 type id") << 2 << hx("03");
    QTest::newRow("3 firmware id") << 3 << hx("10");
    QTest::newRow("65 firmware version") << 65 << (hx("5F") + QByteArray("1.00") + hx("00"));
    QTest::newRow("66 manufacturer") << 66 << (hx("5F") + QByteArray("HRV") + hx("00"));
    QTest::newRow("67 model name") << 67 << (hx("5F") + QByteArray("HRV-450") + hx("00"));
    QTest::newRow("68 serial number") << 68 << (hx("5F") + QByteArray("0000012345") + hx("00"));
    QTest::newRow("69 font") << 69 << (hx("5F") + QByteArray("KANJI JAPANESE") + hx("00"));
    // The middle 00 is the DIP switch byte and the last one the closing NUL; with dipSwitch at 18h
    // the answer is 5F 18 00.
    QTest::newRow("112 DIP switch") << 112 << hx("5F0000");
    QTest::newRow("250 check sum") << 250 << hx("5F4A3C00");
    QTest::newRow("33 not answered") << 33 << QByteArray();
}

void TstSimPrinter::identityQueries()
{
    QFETCH(int, n);
    QFETCH(QByteArray, reply);
    Fixture f;
    // n is sent as one byte, so 250 goes out as FAh.
    QCOMPARE(f.sim.feed(hx("1D49") + QByteArray(1, char(n))), reply);
}

void TstSimPrinter::serialNumberWriteShowsInIdentity()
{
    Fixture f;
    // The program's registration frame for the field text A123456789.
    f.sim.feed(hx("1D2845030001494E1D28450B00F041313233343536373839") + kOut);
    QCOMPARE(f.sim.state().serialNumber, QByteArray("A123456789"));
    // 44h is 68, the serial number query, and 70h further down is 112, the DIP switch query.
    QCOMPARE(f.sim.feed(hx("1D4944")), hx("5F") + QByteArray("A123456789") + hx("00"));
    f.sim.state().dipSwitch = 0x18;
    QCOMPARE(f.sim.feed(hx("1D4970")), hx("5F1800"));
}

void TstSimPrinter::customizedValuesRegisterAndReceive()
{
    Fixture f;
    // The registration frame of the default values with both default groups (125 bytes).
    const QByteArray frame = hx("1D2845030001494E"
                                "1D28450400050500001D28450400050609001D284504000574010"
                                "01D2845040005C901001D2845040005CA01001D2845040005CF0400"
                                "1D28450400056102001D28450400057550001D284507000B01313932"
                                "30301D284503000B02301D284503000B03301D284503000B04381D28450400024F5554");
    // Guards the hand-typed literal: 8 for IN, 8 x 9 for the values, 12 for the speed, 3 x 8 for
    // the other serial settings and 9 for OUT make 125.
    QCOMPARE(frame.size(), 125);
    f.sim.feed(frame);
    QCOMPARE(f.sim.state().customValues, PrinterState::shipped().customValues);

    // Group 1 as the program asks it: a = 5, 6, 116, 97, 117, 207, 201, 202.
    const QByteArray group1 = f.sim.feed(hx("1D2845020006051D2845020006061D2845020006741D2845020006611D284502000675"
                                            "1D2845020006CF1D2845020006C91D2845020006CA"));
    QCOMPARE(group1, cvReply(5, "0") + cvReply(6, "9") + cvReply(116, "1") + cvReply(97, "2") + cvReply(117, "80")
                         + cvReply(207, "4") + cvReply(201, "1") + cvReply(202, "1"));
    const QByteArray group2 = f.sim.feed(hx("1D284502000C011D284502000C021D284502000C031D284502000C04"));
    QCOMPARE(group2, ifReply(1, "19200") + ifReply(2, "0") + ifReply(3, "0") + ifReply(4, "8"));
    // None of these codes was in the registration frame, so the replies show what a fresh
    // simulator reports for 206, 203, 208, 204, 205, 210 and 211.
    const QByteArray group3 = f.sim.feed(hx("1D2845020006CE1D2845020006CB1D2845020006D01D2845020006CC"
                                            "1D2845020006CD1D2845020006D21D2845020006D3"));
    QCOMPARE(group3, cvReply(206, "60") + cvReply(203, "8") + cvReply(208, "0") + cvReply(204, "8")
                         + cvReply(205, "0") + cvReply(210, "201") + cvReply(211, "123"));
}

void TstSimPrinter::customizedValueReports_data()
{
    // Written n (fn 5) -> reported value (fn 6).
    QTest::addColumn<int>("a");
    // For some codes the report is not the number written: 208 turns codes 1, 2 and 3 into 8, 12
    // and 16, while 5, 116, 97 and 117 report the number as it was sent.
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("reported");
    // FFFAh would be -6 as a signed 16-bit number, but the report spells it as unsigned, 65530.
    QTest::newRow("density 70%") << 5 << 0xFFFA << QByteArray("65530");
    QTest::newRow("density 140%") << 5 << 8 << QByteArray("8");
    QTest::newRow("two-colour paper") << 116 << 257 << QByteArray("257");
    QTest::newRow("4 head divisions") << 97 << 4 << QByteArray("4");
    QTest::newRow("head heat level 6") << 206 << 6 << QByteArray("35");
    QTest::newRow("LF power code 9") << 203 << 9 << QByteArray("18");
    QTest::newRow("LF start code 1") << 208 << 1 << QByteArray("8");
    QTest::newRow("LF start code 2") << 208 << 2 << QByteArray("12");
    QTest::newRow("LF start code 3") << 208 << 3 << QByteArray("16");
    QTest::newRow("high voltage level 1") << 210 << 1 << QByteArray("198");
    QTest::newRow("high voltage level 3") << 210 << 3 << QByteArray("204");
    QTest::newRow("low voltage level 1") << 211 << 1 << QByteArray("120");
    QTest::newRow("low voltage level 3") << 211 << 3 << QByteArray("126");
    QTest::newRow("paper width 58") << 117 << 58 << QByteArray("58");
}

void TstSimPrinter::customizedValueReports()
{
    QFETCH(int, a);
    QFETCH(int, n);
    QFETCH(QByteArray, reported);
    Fixture f;
    QByteArray set = hx("1D2845040005");
    set += char(a);
    // The value travels low byte first, so FFFAh is sent as FA FF.
    set += char(n & 0xFF);
    set += char(n >> 8);
    f.sim.feed(session(set));
    // The state keeps the written number and the conversion happens only in the report: for a=206
    // it holds 6 while the reply says 35.
    QCOMPARE(f.sim.state().customValues.value(quint8(a)), quint16(n));
    QCOMPARE(f.sim.feed(hx("1D2845020006") + QByteArray(1, char(a))), cvReply(a, reported));
}

void TstSimPrinter::enterReplyKnob()
{
    Fixture f;
    QCOMPARE(f.sim.feed(kIn), hx("372000"));
    f.sim.setReplyToEnter(false);
    // The second IN comes while the mode is already on. Only its answer is dropped; the mode stays
    // on.
    QCOMPARE(f.sim.feed(kIn), QByteArray());
    QVERIFY(f.sim.state().userSettingMode);
}

void TstSimPrinter::userDefinedCharacters()
{
    Fixture f;
    // The sizes are bytes per column times columns: 3 x 12 = 36 for font A and 2 x 8 = 16 for font
    // C.
    const QByteArray glyphA(36, '\x5A'), glyphC(16, '\x0F');
    // Font A, codes 80h and FFh, in the program's frame shape.
    f.sim.feed(session(hx("1D28450400070C1F1E") + hx("1D2845290008038080 0C") + glyphA + hx("1D284529000803FFFF0C")
                       + glyphA + hx("1D28450400070C1E1F")));
    QCOMPARE(f.sim.state().userChars.value(0x0C).size(), 2);
    QCOMPARE(f.sim.state().userChars.value(0x0C).value(0x80), (hrv450::Glyph{3, 12, glyphA}));

    // Font C, then a definition with font A's column size is refused.
    f.sim.feed(kIn + hx("1D2845040007111F1E") + hx("1D284515000802818108") + glyphC);
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("applied"));
    f.sim.feed(hx("1D2845290008038282 0C") + glyphA);
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("refused: y=3 does not fit font C 8 x 16"));
    f.sim.feed(hx("1D2845040007111E1F") + kOut);
    // Code 82h is missing because its definition was refused, yet 81h from the same session is
    // kept: a refusal does not discard earlier definitions.
    QCOMPARE(f.sim.state().userChars.value(0x11).keys(), QList<quint8>{0x81});
    QCOMPARE(f.sim.state().userChars.value(0x0C).size(), 2);

    // Without a load first, the work area has no font.
    f.sim.feed(kIn + hx("1D2845290008038080 0C") + glyphA);
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("refused: no font loaded into the work area"));
}

void TstSimPrinter::nvBitImages()
{
    Fixture f;
    // Two images of 16 x 8 dots, as the registration sends them (CR LF first).
    QByteArray def = hx("0D0A1C7102") + hx("02000100");
    // The data bytes 0 to 15 include 0Ah and 0Dh, which would count as text outside an image. Each
    // image is 2 x 1 x 8 = 16 bytes, and only that size tells where it ends.
    for (int col = 0; col < 16; ++col)
        def += char(col);
    def += hx("02000100") + QByteArray(16, '\xFF');
    // One column at a time, as the program sends it.
    for (qsizetype i = 0; i < def.size(); ++i)
        f.sim.feed(def.mid(i, 1));
    QCOMPARE(f.sim.state().nvImages.size(), 2);
    QCOMPARE(f.sim.state().nvImages[1], (hrv450::NvImage{2, 1, QByteArray(16, '\xFF')}));

    // FS p numbers the images from 1 while nvImages starts at 0, so image 2 is nvImages[1] and
    // image 3 does not exist.
    f.sim.feed(hx("1C700200"));
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("printed"));
    f.sim.feed(hx("1C700300"));
    QCOMPARE(lastLog(f.sim).value("effect").toString(), QStringLiteral("refused: NV bit image 3 not defined"));
}

void TstSimPrinter::storageFrames()
{
    Fixture f;
    f.sim.feed(hx("1B7401") + hx("1D2121") + hx("1B331E"));
    QCOMPARE(f.sim.state().printSettings.value("ESC t"), hx("1B7401"));
    // ESC 2 and ESC 3 are one setting.
    f.sim.feed(hx("1B32"));
    QCOMPARE(f.sim.state().printSettings.value("ESC 2/3"), hx("1B32"));
    // A copy is needed because the ESC @ commands below replace printSettings.
    const auto working = f.sim.state().printSettings;

    // Register and initial set: save, initialize from the storage area, ESC @.
    f.sim.feed(hx("1D284D020001011D284D020003011B40"));
    QCOMPARE(f.sim.state().printSettings, working);
    QVERIFY(f.sim.state().initFromStorage);
    // Return to initial set: factory values from now on.
    f.sim.feed(hx("1D284D020003001B40"));
    QVERIFY(f.sim.state().printSettings.isEmpty());
    // Going back to factory values empties the working settings but leaves the stored copy in
    // place.
    QCOMPARE(f.sim.state().storedPrintSettings, working);

    f.sim.feed(hx("1D284102000002") + hx("1B1E") + hx("0A0A0A0A0A1D5601"));
    // The line feeds before the cut are not recorded as an action.
    QCOMPARE(f.sim.state().actions, (QStringList{"self test", "buzzer", "cut"}));
}

void TstSimPrinter::floodAndSilent()
{
    Fixture f;
    f.sim.setFlood(5000);
    const QByteArray junk = f.sim.feed(hx("1D4901"));
    // The flood takes the place of the real answer and is spent after one reply; the same query
    // right after it gets 75h again.
    QCOMPARE(junk, QByteArray(5000, '\x55'));
    QCOMPARE(lastLog(f.sim).value("replyLen").toInt(), 5000);
    QCOMPARE(f.sim.feed(hx("1D4901")), hx("75"));

    // Commands without a reply do not use up the flood.
    f.sim.setFlood(10);
    QCOMPARE(f.sim.feed(hx("1B40")), QByteArray());
    QCOMPARE(f.sim.feed(hx("1D4902")), QByteArray(10, '\x55'));

    f.sim.setSilent(true);
    // Silence holds back the answers only. The commands are still carried out, as the mode shows.
    QCOMPARE(f.sim.feed(kIn + hx("1D4901")), QByteArray());
    QVERIFY(f.sim.state().userSettingMode);
}

void TstSimPrinter::logLinesAreJson()
{
    Fixture f;
    QStringList signalled;
    connect(&f.sim, &Simulator::commandLogged, this, [&](const QString& l) { signalled << l; });
    // The tab, quotes, backslash and line feed need escaping in JSON, so a log line put together
    // without it would fail to parse or change the text.
    f.sim.feed(QByteArray("Tab\t\"x\"\\\n") + kIn + hx("1B01"));
    const QStringList lines = f.sim.logLines();
    QCOMPARE(signalled, lines);
    QCOMPARE(lines.size(), 3);
    QList<QJsonObject> o;
    for (const QString& l : lines) {
        QJsonParseError err{};
        o << QJsonDocument::fromJson(l.toUtf8(), &err).object();
        // A failed parse would give an empty object, and the checks below would then report
        // misleading differences, so the parse error is checked first.
        QCOMPARE(err.error, QJsonParseError::NoError);
    }
    QCOMPARE(o[0].value("family").toString(), QStringLiteral("print"));
    QCOMPARE(o[0].value("text").toString(), QStringLiteral("Tab\t\"x\"\\\n"));
    QCOMPARE(o[0].value("effect").toString(), QStringLiteral("printed"));
    QCOMPARE(o[1].value("seq").toInt(), o[0].value("seq").toInt() + 1);
    QCOMPARE(o[1].value("via").toString(), QStringLiteral("feed"));
    QCOMPARE(o[1].value("family").toString(), QStringLiteral("GS ( E"));
    QCOMPARE(o[1].value("fn").toInt(), 1);
    QCOMPARE(o[1].value("hex").toString(), QStringLiteral("1D2845030001494E"));
    QCOMPARE(o[1].value("reply").toString(), QStringLiteral("372000"));
    QCOMPARE(o[2].value("effect").toString(), QStringLiteral("unknown"));
    f.sim.clearLog();
    QVERIFY(f.sim.logLines().isEmpty());
}

// Runs the tests with a QCoreApplication and no GUI. The moc include that follows is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSimPrinter)
#include "tst_sim_printer.moc"
