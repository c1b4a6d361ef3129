// Customized values on the wire: the read frames, the reply parse with its
// missing-value report, the write encodings and the registration session.
#include "link/core/HexCodec.h"
#include "settings/core/CvFrames.h"
#include "settings/core/CvState.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace vx;

// addColumn and QFETCH pass values through Qt's meta-type system, which has to know CvGroup. The
// macro must stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(vx::CvGroup)

namespace {
QString hex(const char* text) { return TextToHex(QString::fromLatin1(text)); }
// One reply to fn 6 / fn 12 as the printer sends it.
QString fn6(const char* a, const char* value) { return "3727" + hex(a) + "1F" + hex(value) + "00"; }
// The same layout with 33 as second byte, which is what tells a serial reply from an fn 6 one.
QString fn12(const char* a, const char* value) { return "3733" + hex(a) + "1F" + hex(value) + "00"; }

// What a printer holding the defaults answers to the user group.
QString defaultUserReply()
{
    return fn6("5", "0") + fn6("6", "9") + fn6("116", "1") + fn6("97", "2") + fn6("117", "80") + fn6("207", "4") +
           fn6("201", "1") + fn6("202", "1");
}
QString defaultSerialReply() { return fn12("1", "19200") + fn12("2", "0") + fn12("3", "0") + fn12("4", "8"); }
// 209 is left out because the read frame does not ask for it; the group still counts as complete.
QString defaultManagementReply()
{
    return fn6("206", "60") + fn6("203", "8") + fn6("208", "0") + fn6("204", "8") + fn6("205", "0") +
           fn6("210", "201") + fn6("211", "123");
}

// "index=value" for each taken value, in reply order.
QString taken(const CvReplyResult& r)
{
    QStringList out;
    for (const auto& [i, v] : r.taken) out << QStringLiteral("%1=%2").arg(i).arg(v);
    return out.join(QLatin1Char(','));
}
// Lists a codes, not the record indexes that taken() shows: density is 5 here and 0 there.
QString missing(const CvReplyResult& r)
{
    QStringList out;
    for (quint8 a : r.missing) out << QString::number(a);
    return out.join(QLatin1Char(','));
}

std::array<quint8, kCvCount> defaults() { return CvDefaultValues(); }
}  // namespace

// The tests follow a value both ways: the request, the check of one answer, the split of a whole
// reply and its report, then the write command and the registration frame. They work on hex
// strings alone, so an error in the frame code shows here without a link or a window.
class TestCvFrames : public QObject {
    Q_OBJECT
private slots:
    // A request is 1D 28 45, a count with its low byte first, then that many bytes: 02 00
    // announces 06 and the a code, so 116 ends in 0674. The driver variant puts 0D0A between the
    // two halves of the user and management groups, but not into the serial one.
    void readFrames_data()
    {
        QTest::addColumn<CvGroup>("group");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("frame");
        const QString user1 = "1D2845020006051D2845020006061D2845020006741D2845020006611D284502000675";
        const QString user2 = "1D2845020006CF1D2845020006C91D2845020006CA";
        const QString mgmt1 = "1D2845020006CE1D2845020006CB";
        const QString mgmt2 =
            "1D2845020006D01D2845020006CC1D2845020006CD1D2845020006D21D2845020006D3";
        const QString serial = "1D284502000C011D284502000C021D284502000C031D284502000C04";
        QTest::newRow("user") << CvGroup::User << false << user1 + user2;
        QTest::newRow("user, driver") << CvGroup::User << true << user1 + "0D0A" + user2;
        QTest::newRow("serial") << CvGroup::SerialIf << false << serial;
        QTest::newRow("serial, driver: no line end") << CvGroup::SerialIf << true << serial;
        QTest::newRow("management") << CvGroup::Management << false << mgmt1 + mgmt2;
        QTest::newRow("management, driver") << CvGroup::Management << true << mgmt1 + "0D0A" + mgmt2;
    }
    void readFrames()
    {
        QFETCH(CvGroup, group);
        QFETCH(bool, driver);
        QFETCH(QString, frame);
        QCOMPARE(CvReadFrame(group, driver), frame);
        // The second colour density is never asked for.
        QVERIFY(!CvReadFrame(group, driver).contains(QLatin1String("0006D1")));
    }

    void acceptValue_data()
    {
        QTest::addColumn<CvGroup>("group");
        QTest::addColumn<int>("a");
        QTest::addColumn<QString>("value");  // as text; "#hex" for raw hex
        QTest::addColumn<int>("stored");     // -1: not accepted
        const CvGroup U = CvGroup::User, S = CvGroup::SerialIf, M = CvGroup::Management;
        // Density arrives as a signed 16-bit offset from 100%, which is position 6. 65533 is -3
        // and gives 3 (85%). The offsets run from -6 to 8, so 65529 (-7) and 9 are refused.
        QTest::newRow("density 0 is 100%") << U << 5 << "0" << 6;
        QTest::newRow("density 8 is 140%") << U << 5 << "8" << 14;
        QTest::newRow("density 65533 is 85%") << U << 5 << "65533" << 3;
        QTest::newRow("density 65530 is 70%") << U << 5 << "65530" << 0;
        QTest::newRow("density 9") << U << 5 << "9" << -1;
        QTest::newRow("density 65529") << U << 5 << "65529" << -1;
        QTest::newRow("density 65536") << U << 5 << "65536" << -1;
        // The spelling counts too: 00 is refused although its number is 0.
        QTest::newRow("density 00") << U << 5 << "00" << -1;
        QTest::newRow("speed 1") << U << 6 << "1" << 1;
        QTest::newRow("speed 0") << U << 6 << "0" << -1;
        QTest::newRow("speed 10") << U << 6 << "10" << -1;
        QTest::newRow("paper 1") << U << 116 << "1" << 1;
        QTest::newRow("paper 2") << U << 116 << "2" << 2;
        // 257 is 0101h, the same two bytes that the write command sends for two colours. A plain 2
        // is accepted as well.
        QTest::newRow("paper 257") << U << 116 << "257" << 2;
        QTest::newRow("paper 3") << U << 116 << "3" << -1;
        QTest::newRow("ack 3") << U << 201 << "3" << 3;
        QTest::newRow("ack 4") << U << 201 << "4" << -1;
        QTest::newRow("buffer 4") << U << 202 << "4" << 4;
        QTest::newRow("buffer 5") << U << 202 << "5" << -1;
        QTest::newRow("pne level 4") << U << 207 << "4" << 4;
        // Two notations lead to the same level: 4 and 200 ms are both stored as 4. Values of
        // neither kind, such as 250 or 7, are refused, not rounded.
        QTest::newRow("pne 200 ms") << U << 207 << "200" << 4;
        QTest::newRow("pne 50 ms") << U << 207 << "50" << 1;
        QTest::newRow("pne 500 ms") << U << 207 << "500" << 6;
        QTest::newRow("pne 250 ms") << U << 207 << "250" << -1;
        QTest::newRow("pne 7") << U << 207 << "7" << -1;
        // The reply holds the number of divisions, the record a list position: 2 becomes 0 and 4
        // becomes 1.
        QTest::newRow("head division 2") << U << 97 << "2" << 0;
        QTest::newRow("head division 4") << U << 97 << "4" << 1;
        QTest::newRow("head division 3") << U << 97 << "3" << -1;
        QTest::newRow("width 58") << U << 117 << "58" << 58;
        QTest::newRow("width 83") << U << 117 << "83" << 83;
        QTest::newRow("width 57") << U << 117 << "57" << -1;
        QTest::newRow("width 84") << U << 117 << "84" << -1;
        QTest::newRow("width 8") << U << 117 << "8" << -1;
        // A leading zero is refused here although the number would fit, unlike 007 in the lf rows
        // below.
        QTest::newRow("width 080") << U << 117 << "080" << -1;
        QTest::newRow("baud 2400") << S << 1 << "2400" << 0;
        QTest::newRow("baud 38400") << S << 1 << "38400" << 4;
        QTest::newRow("baud 1200") << S << 1 << "1200" << -1;
        QTest::newRow("parity 2") << S << 2 << "2" << 2;
        QTest::newRow("parity 3") << S << 2 << "3" << -1;
        QTest::newRow("flow 1") << S << 3 << "1" << 1;
        QTest::newRow("flow 2") << S << 3 << "2" << -1;
        QTest::newRow("bits 7") << S << 4 << "7" << 7;
        // 0 and 1 are a second notation for 7 and 8 bits; the record keeps the bit count itself.
        QTest::newRow("bits 0") << S << 4 << "0" << 7;
        QTest::newRow("bits 8") << S << 4 << "8" << 8;
        QTest::newRow("bits 1") << S << 4 << "1" << 8;
        QTest::newRow("bits 9") << S << 4 << "9" << -1;
        QTest::newRow("2nd density 6") << M << 209 << "6" << 6;
        QTest::newRow("2nd density 1") << M << 209 << "1" << -1;
        // The reply gives degrees, the record a position counted down from 60: 60 is 0 and 35 is
        // 5. The write command uses a third form, the position plus 1.
        QTest::newRow("head heat 60") << M << 206 << "60" << 0;
        QTest::newRow("head heat 35") << M << 206 << "35" << 5;
        QTest::newRow("head heat 1") << M << 206 << "1" << -1;
        QTest::newRow("lf 12") << M << 208 << "12" << 12;
        QTest::newRow("lf 255") << M << 203 << "255" << 255;
        QTest::newRow("lf 256") << M << 204 << "256" << -1;
        QTest::newRow("lf 007") << M << 205 << "007" << 7;
        // Up to three digits are read, so 007 passes as 7, while 0012 fails for its length and not
        // its value. 256 fails because the record has one byte per value.
        QTest::newRow("lf four digits") << M << 205 << "0012" << -1;
        QTest::newRow("lf empty") << M << 203 << "" << -1;
        QTest::newRow("high voltage 201") << M << 210 << "201" << 201;
        QTest::newRow("low voltage 0") << M << 211 << "0" << 0;
        QTest::newRow("lf not a number") << M << 203 << "1A" << -1;
        QTest::newRow("lf minus") << M << 203 << "-1" << -1;
        // The byte 3A comes right after the digit 9 (39), so this row probes the upper edge of the
        // digit check.
        QTest::newRow("raw non-digit byte") << U << 6 << "#3A" << -1;
        QTest::newRow("odd hex") << U << 6 << "#313" << -1;
        QTest::newRow("lower-case hex digit") << U << 6 << "#3a" << -1;
        // 206 with 60 is good in the management group, so the refusal here comes from the group
        // alone.
        QTest::newRow("a of another group") << U << 206 << "60" << -1;
    }
    void acceptValue()
    {
        QFETCH(CvGroup, group);
        QFETCH(int, a);
        QFETCH(QString, value);
        QFETCH(int, stored);
        // A leading # passes the rest on as it stands, which is how odd lengths and lower-case
        // digits reach the function.
        const QString h = value.startsWith('#') ? value.mid(1) : TextToHex(value);
        const std::optional<quint8> v = CvAcceptReplyValue(group, quint8(a), h);
        // -1 lies outside quint8, so "not accepted" cannot be mistaken for a stored value.
        QCOMPARE(v ? int(*v) : -1, stored);
    }

    // A merely bad value does not set rejected; a refused reply or a piece that stops the parse
    // does. restIsReply is true just for replies that were not split at all.
    void parse_data()
    {
        QTest::addColumn<CvGroup>("group");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("rejected");
        QTest::addColumn<bool>("restIsReply");  // ReceiveBuffer keeps the reply

        const CvGroup U = CvGroup::User, S = CvGroup::SerialIf, M = CvGroup::Management;
        QTest::newRow("defaults, user")
            << U << defaultUserReply() << "0=6,1=9,2=1,11=0,19=80,4=4,5=1,6=1" << "" << false << false;
        QTest::newRow("pne as milliseconds")
            << U << fn6("207", "200") << "4=4" << "5,6,116,201,202,97,117" << false << false;
        QTest::newRow("defaults, serial") << S << defaultSerialReply() << "7=3,8=0,10=0,9=8" << "" << false << false;
        QTest::newRow("defaults, management")
            << M << defaultManagementReply() << "12=0,13=8,14=0,15=8,16=0,17=201,18=123" << "" << false << false;
        // 209 is optional: it is taken at index 3 when it comes, and not listed as missing when it
        // does not.
        QTest::newRow("management reply with 209")
            << M << fn6("209", "4") + defaultManagementReply() << "3=4,12=0,13=8,14=0,15=8,16=0,17=201,18=123"
            << "" << false << false;
        QTest::newRow("empty") << U << "" << "" << "5,6,116,201,202,207,97,117" << true << true;
        QTest::newRow("empty, management: 209 is never listed")
            << M << "" << "" << "203,204,205,206,208,210,211" << true << true;
        // 12 digits ending in 00 is split; 11, or not ending in 00, is refused.
        QTest::newRow("12 digits") << U << QStringLiteral("3727361F3900") << "1=9" << "5,116,201,202,207,97,117"
                                   << false << false;
        // The least length depends on the group. Twelve digits suffice for a one-digit a with a
        // one-digit value, but the management codes have three digits, so even fn6("208", "0")
        // takes 16.
        QTest::newRow("12 digits but not the minimum of the management group")
            << M << QStringLiteral("3727361F3900") << "" << "203,204,205,206,208,210,211" << true << true;
        QTest::newRow("8 digits ending in 00") << S << QStringLiteral("37333100") << ""
                                                << "1,2,3,4" << true << true;
        // The cut leaves the reply ending in 1F instead of 00. It is refused whole, and the good
        // density piece in front is lost with it.
        QTest::newRow("cut inside a piece")
            << U << fn6("5", "0") + fn6("6", "9").left(8) << "" << "5,6,116,201,202,207,97,117" << true << true;
        QTest::newRow("cut after a complete piece")
            << U << fn6("5", "0") + fn6("6", "9") << "0=6,1=9" << "116,201,202,207,97,117" << false << false;
        // A bad value is skipped without stopping the parse: density 9 goes on the missing list,
        // the speed 3 behind it is taken, and rejected stays false.
        QTest::newRow("value out of range is listed, the others taken")
            << U << fn6("5", "9") + fn6("6", "3") << "1=3" << "5,116,201,202,207,97,117" << false << false;
        // An a of another group ends the parse. Density 1 in front is kept as position 7; speed 3
        // behind it is not reached and is listed as missing.
        QTest::newRow("unexpected a stops the parse")
            << U << fn6("5", "1") + fn6("206", "60") + fn6("6", "3") << "0=7" << "6,116,201,202,207,97,117"
            << true << false;
        QTest::newRow("all accepted, then an unexpected a: box without lines")
            << U << defaultUserReply() + fn6("3", "1") << "0=6,1=9,2=1,11=0,19=80,4=4,5=1,6=1" << "" << true
            << false;
        QTest::newRow("malformed piece stops the parse")
            << S << fn12("1", "9600") + QStringLiteral("3721303000") + fn12("2", "1") << "7=2" << "2,3,4" << true
            << false;
        QTest::newRow("fn 6 reply in the serial group")
            << S << fn6("1", "9600") << "" << "1,2,3,4" << true << false;
        // Serial codes have one digit, so 1F is due right after it; here a is the two characters
        // 31 32.
        QTest::newRow("fn 12 with 1F too late")
            << S << QStringLiteral("373331321F3000") << "" << "1,2,3,4" << true << false;
        QTest::newRow("fn 6 with 1F too early")
            << U << QStringLiteral("37271F3500") + fn6("6", "9") << "" << "5,6,116,201,202,207,97,117" << true
            << false;
        // a is matched as text, so 05 is not 5.
        QTest::newRow("a with a leading zero is not the group's")
            << U << fn6("05", "0") << "" << "5,6,116,201,202,207,97,117" << true << false;
        // Both good values stay in the list in order, so applying them in turn ends with 7. The
        // bad X neither undoes them nor puts 6 on the missing list.
        QTest::newRow("later accepted reply wins")
            << U << fn6("6", "2") + fn6("6", "7") + fn6("6", "X") << "1=2,1=7" << "5,116,201,202,207,97,117"
            << false << false;
        // One extra byte in front spoils the first piece, and the parse does not search for the
        // next good one. All eight values are lost although the rest is complete.
        QTest::newRow("status byte in front")
            << U << QStringLiteral("14") + defaultUserReply() << "" << "5,6,116,201,202,207,97,117" << true << false;
        QTest::newRow("mode notice first") << U << QStringLiteral("372000") + fn6("6", "9") << ""
                                           << "5,6,116,201,202,207,97,117" << true << false;
        QTest::newRow("junk") << U << QStringLiteral("55").repeated(40) << "" << "5,6,116,201,202,207,97,117"
                              << true << true;
        // Long enough and ending in 00, so it is split, unlike the row of 55s. It then fails at
        // its first piece, which sets rejected but not refusedWhole.
        QTest::newRow("only zeros") << U << QStringLiteral("00").repeated(10) << "" << "5,6,116,201,202,207,97,117"
                                    << true << false;
    }
    void parse()
    {
        QFETCH(CvGroup, group);
        QFETCH(QString, reply);
        QFETCH(QString, taken);
        QFETCH(QString, missing);
        QFETCH(bool, rejected);
        QFETCH(bool, restIsReply);
        const CvReplyResult r = ParseCvReply(group, reply);
        // The fetched locals taken and missing hide the helper functions, hence the leading :: to
        // reach them.
        QCOMPARE(::taken(r), taken);
        QCOMPARE(::missing(r), missing);
        QCOMPARE(r.rejected, rejected);
        QCOMPARE(r.refusedWhole, restIsReply);
        // rest is empty after a split, even one that stopped early. The raw text in the
        // management-mode report depends on this.
        QCOMPARE(r.rest, restIsReply ? reply : QString());
        QCOMPARE(CvReportNeeded(r), rejected || !missing.isEmpty());
    }

    // A reply that floods the receive (64 KiB per call) is taken apart,
    // whatever it holds; that its time grows only with its length is
    // bench_codec's figure.
    void longReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("taken");
        const QString piece = fn6("6", "9");
        // Sizes are in hex digits, two per byte: 131072 digits hold 10922 pieces of 12. Repeats of
        // an index are kept, so taken has 10922 entries.
        QTest::newRow("64 KiB of good pieces") << piece.repeated(65536 * 2 / piece.size()) << int(65536 * 2 / piece.size());
        QTest::newRow("64 KiB of junk") << QStringLiteral("55").repeated(65536) << 0;
        QTest::newRow("64 KiB of zeros") << QStringLiteral("00").repeated(65536) << 0;
        // The bytes read 30 03 00, so the digits 00 also occur across two bytes. 43690 times three
        // digits plus 00 gives an even 131072.
        QTest::newRow("64 KiB of 003") << QStringLiteral("300").repeated(43690) + "00" << 0;
    }
    void longReplies()
    {
        QFETCH(QString, reply);
        QFETCH(int, taken);
        // How fast is bench_codec's figure.
        const CvReplyResult r = ParseCvReply(CvGroup::User, reply);
        QCOMPARE(int(r.taken.size()), taken);
    }

    void report_data()
    {
        QTest::addColumn<CvGroup>("group");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const CvGroup U = CvGroup::User, S = CvGroup::SerialIf, M = CvGroup::Management;
        // User lines pad a to three places and follow the order of the missing list; the serial
        // lines below are not padded.
        const QString all = "Data Error fn=6,a=  5\r\nData Error fn=6,a=  6\r\nData Error fn=6,a=116\r\n"
                            "Data Error fn=6,a=201\r\nData Error fn=6,a=202\r\nData Error fn=6,a=207\r\n"
                            "Data Error fn=6,a= 97\r\nData Error fn=6,a=117\r\n";
        QTest::newRow("nothing, user") << U << "" << false << false << all << "Customized value";
        const QString shortReply = QStringLiteral("3727351F3000");
        // The eleven digits still end in 00, so the length alone causes the refusal. The raw reply
        // follows the last line without a line end of its own.
        QTest::newRow("refused whole, management mode shows the raw reply")
            << U << shortReply.left(11) << false << true << all + shortReply.left(11) << "Customized value";
        QTest::newRow("density missing, Japanese")
            << U << defaultUserReply().mid(fn6("5", "0").size()) << true << false
            << QStringLiteral("データエラー fn=6,a=  5\r\n") << "Customized value";
        QTest::newRow("serial")
            << S << fn12("1", "19200") + fn12("2", "0") << false << false
            << "Data Error fn=12,a=3\r\nData Error fn=12,a=4\r\n" << "Serial I/F Condition";
        QTest::newRow("management")
            << M << fn6("206", "60") + fn6("203", "8") << false << true
            << "Data Error fn=6,a=204\r\nData Error fn=6,a=205\r\nData Error fn=6,a=208\r\n"
               "Data Error fn=6,a=210\r\nData Error fn=6,a=211\r\n"
            << "Customized value";
        // All eight values arrived before the unexpected a=3, so there is no line to print, and a
        // reply that was split leaves no raw text even in management mode.
        QTest::newRow("extra piece: no lines, split reply shows nothing raw")
            << U << defaultUserReply() + fn6("3", "1") << false << true << "" << "Customized value";
    }
    void report()
    {
        QFETCH(CvGroup, group);
        QFETCH(QString, reply);
        QFETCH(bool, japanese);
        QFETCH(bool, special);
        QFETCH(QString, text);
        QFETCH(QString, title);
        const CvReplyResult r = ParseCvReply(group, reply);
        // Each row has to be a reply that calls for a box; a complete one with nothing rejected
        // does not belong in this table.
        QVERIFY(CvReportNeeded(r));
        QCOMPARE(CvReportText(group, r, japanese, special), text);
        QCOMPARE(CvReportTitle(group), title);
    }

    void writeValues_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("command");
        // The count 04 00 covers 05, the a code and the two value bytes, low byte first.
        auto cmd = [](const char* a, const char* nlnh) { return "1D2845040005" + QString::fromLatin1(a) + nlnh; };
        // The value sent is the position minus 6 in 16 bits: 0 gives -6, which is FFFAh and goes
        // out as FAFF, and 14 gives 8.
        QTest::newRow("70%") << int(CvDensity) << 0 << cmd("05", "FAFF");
        QTest::newRow("95%") << int(CvDensity) << 5 << cmd("05", "FFFF");
        QTest::newRow("100%") << int(CvDensity) << 6 << cmd("05", "0000");
        QTest::newRow("140%") << int(CvDensity) << 14 << cmd("05", "0800");
        QTest::newRow("speed 9") << int(CvSpeed) << 9 << cmd("06", "0900");
        QTest::newRow("two colours") << int(CvPaperColor) << 2 << cmd("74", "0101");
        QTest::newRow("single colour") << int(CvPaperColor) << 1 << cmd("74", "0100");
        QTest::newRow("ack") << int(CvAckPosition) << 3 << cmd("C9", "0300");
        QTest::newRow("buffer") << int(CvInputBufferBusy) << 4 << cmd("CA", "0400");
        QTest::newRow("pne") << int(CvPneSensitivity) << 6 << cmd("CF", "0600");
        QTest::newRow("2 divisions") << int(CvHeadDivision) << 0 << cmd("61", "0200");
        QTest::newRow("4 divisions") << int(CvHeadDivision) << 1 << cmd("61", "0400");
        QTest::newRow("width 58") << int(CvPaperWidth) << 58 << cmd("75", "3A00");
        QTest::newRow("head heat 60") << int(CvHeadOverHeatRecovery) << 0 << cmd("CE", "0100");
        QTest::newRow("head heat 35") << int(CvHeadOverHeatRecovery) << 5 << cmd("CE", "0600");
        // The value is halved without the remainder, so 8 sends 4 and 19 sends 9. Beyond 19 the
        // command carries 0, as 20 and 255 show.
        QTest::newRow("lf power 0") << int(CvLfPower) << 0 << cmd("CB", "0000");
        QTest::newRow("lf power 1") << int(CvLfPower) << 1 << cmd("CB", "0000");
        QTest::newRow("lf power 8") << int(CvLfPower) << 8 << cmd("CB", "0400");
        QTest::newRow("lf power 19") << int(CvLfPower) << 19 << cmd("CB", "0900");
        QTest::newRow("lf power 20") << int(CvLfPower) << 20 << cmd("CB", "0000");
        QTest::newRow("lf power 255") << int(CvLfPower) << 255 << cmd("CB", "0000");
        QTest::newRow("lf cover 8") << int(CvLfCover) << 8 << cmd("CC", "0400");
        QTest::newRow("lf cut 19") << int(CvLfCut) << 19 << cmd("CD", "0900");
        // This one goes in steps of four: 8 and 11 send 1, 12 sends 2, 16 sends 3. The neighbours
        // 7 and 17 send 0.
        QTest::newRow("lf start 7") << int(CvLfStart) << 7 << cmd("D0", "0000");
        QTest::newRow("lf start 8") << int(CvLfStart) << 8 << cmd("D0", "0100");
        QTest::newRow("lf start 11") << int(CvLfStart) << 11 << cmd("D0", "0100");
        QTest::newRow("lf start 12") << int(CvLfStart) << 12 << cmd("D0", "0200");
        QTest::newRow("lf start 16") << int(CvLfStart) << 16 << cmd("D0", "0300");
        QTest::newRow("lf start 17") << int(CvLfStart) << 17 << cmd("D0", "0000");
        // The reading is reduced to three steps, with rows at both edges: 199 sends 1, 200 and 202
        // send 2, 203 sends 3. The low voltage does the same around 122 to 124.
        QTest::newRow("high 199") << int(CvHighVoltage) << 199 << cmd("D2", "0100");
        QTest::newRow("high 200") << int(CvHighVoltage) << 200 << cmd("D2", "0200");
        QTest::newRow("high 202") << int(CvHighVoltage) << 202 << cmd("D2", "0200");
        QTest::newRow("high 203") << int(CvHighVoltage) << 203 << cmd("D2", "0300");
        QTest::newRow("low 121") << int(CvLowVoltage) << 121 << cmd("D3", "0100");
        QTest::newRow("low 122") << int(CvLowVoltage) << 122 << cmd("D3", "0200");
        QTest::newRow("low 124") << int(CvLowVoltage) << 124 << cmd("D3", "0200");
        QTest::newRow("low 125") << int(CvLowVoltage) << 125 << cmd("D3", "0300");
        // Baud goes out as decimal text, so the count varies: 0B, 01 and four digits make 6, five
        // digits make 7.
        QTest::newRow("baud 2400") << int(CvBaud) << 0 << QStringLiteral("1D28450600") + "0B01" + hex("2400");
        QTest::newRow("baud 38400") << int(CvBaud) << 4 << QStringLiteral("1D28450700") + "0B01" + hex("38400");
        QTest::newRow("parity even") << int(CvParity) << 2 << QStringLiteral("1D284503000B0232");
        QTest::newRow("xon/xoff") << int(CvFlow) << 1 << QStringLiteral("1D284503000B0331");
        QTest::newRow("7 bits") << int(CvBitLength) << 7 << QStringLiteral("1D284503000B0437");
        QTest::newRow("8 bits") << int(CvBitLength) << 8 << QStringLiteral("1D284503000B0438");
    }
    void writeValues()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, command);
        const CvSpec& s = CvSpecOf(index);
        // Function 11 marks the serial settings, whose command takes the record value directly.
        // The others need CvWriteValue first to turn it into the number on the wire.
        const QString got = s.function == 11 ? SerialConfigWriteCommand(index, value)
                                             : CustomValueWriteCommand(s.code, CvWriteValue(index, value));
        QCOMPARE(got, command);
    }

    void registerFrames_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("management");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("frame");
        const QString enter = "1D2845030001494E", leave = "1D28450400024F5554";
        const QString u1 = "1D2845040005050000" "1D2845040005060900" "1D2845040005740100" "1D2845040005C90100";
        const QString u2 = "1D2845040005CA0100" "1D2845040005CF0400" "1D2845040005610200" "1D2845040005755000";
        const QString s = "1D284507000B013139323030" "1D284503000B0230" "1D284503000B0330" "1D284503000B0438";
        const QString m1 = "1D2845040005CE0100" "1D2845040005CB0400" "1D2845040005D00000";
        // Neither block has a command for 209 (D1), so the second density is not sent even when
        // the management group is ticked.
        const QString m2 = "1D2845040005CC0400" "1D2845040005CD0000" "1D2845040005D20200" "1D2845040005D30200";
        QTest::newRow("defaults, two ticks") << true << true << false << false << enter + u1 + u2 + s + leave;
        QTest::newRow("serial only") << false << true << false << false << enter + s + leave;
        QTest::newRow("user only") << true << false << false << false << enter + u1 + u2 + leave;
        QTest::newRow("all three") << true << true << true << false << enter + u1 + u2 + s + m1 + m2 + leave;
        // 0D0A separates all five blocks, the serial one included, unlike in the read frames. None
        // follows the opening command or precedes the closing one.
        QTest::newRow("all three, driver")
            << true << true << true << true
            << enter + u1 + "0D0A" + u2 + "0D0A" + s + "0D0A" + m1 + "0D0A" + m2 + leave;
    }
    void registerFrames()
    {
        QFETCH(bool, user);
        QFETCH(bool, serial);
        QFETCH(bool, management);
        QFETCH(bool, driver);
        QFETCH(QString, frame);
        const QString got = CvRegisterFrame(defaults(), {user, serial, management}, driver);
        QCOMPARE(got, frame);
        // The 125 bytes are 8 to enter, eight user commands of 9, 12 for the baud rate, three
        // serial commands of 8, and 9 to leave.
        if (user && serial && !management && !driver) QCOMPARE(hexToBytes(got).size(), 125);
    }
};

// No application object is created, so the code tested here must not come to depend on one.
QTEST_APPLESS_MAIN(TestCvFrames)
#include "tst_cv_frames.moc"
