// The printer-identity replies: the information-block rule, what each row
// shows for good, refused, short, garbage and flooded replies in normal and
// management mode, the serial-number field and the DIP-switch decoding.
#include "link/core/HexCodec.h"
#include "settings/core/InfoReplies.h"

#include <QtTest>

using namespace vx;

namespace {
// Builds an accepted block as hex digits, since the functions under test take replies as hex text
// with two digits to a byte. For instance, block("1.00") gives 5F312E303000.
QString block(const QByteArray& data) { return QStringLiteral("5F") + bytesToHex(data) + QStringLiteral("00"); }
// 64 KiB of junk, as one receive call takes in from a flooding printer.
QString flood() { return QStringLiteral("55").repeated(64 * 1024); }
}  // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once per table
// row, and QFETCH looks columns up by name, so the names and types in addColumn and QFETCH must
// stay in step.
class TestInfoReplies : public QObject {
    Q_OBJECT
private slots:
    // The number n is decimal in the table and becomes the third byte of the frame, after 1D 49.
    // So 65 gives 41 and 250 gives FA.
    void queryFrames_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("frame");
        QTest::newRow("model id") << 1 << "1D4901";
        QTest::newRow("firmware version") << 65 << "1D4941";
        QTest::newRow("font") << 69 << "1D4945";
        QTest::newRow("DIP switch") << 112 << "1D4970";
        QTest::newRow("check sum") << 250 << "1D49FA";
    }
    void queryFrames()
    {
        QFETCH(int, n);
        QFETCH(QString, frame);
        QCOMPARE(PrinterIdQuery(static_cast<quint8>(n)), frame);
    }

    // A block needs the header 5F, a closing 00 and a data length that depends on n. The rows for
    // 65 and 69 take one byte or more, 112 takes exactly one and 250 exactly two.
    void blockRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("data");
        // Taking two digits off each end of 5F312E303000 leaves the data 312E3030, which is still
        // hex and not yet decoded text.
        QTest::newRow("text block") << "5F312E303000" << 65 << true << "312E3030";
        QTest::newRow("one data byte is enough for 65..69") << "5F4100" << 69 << true << "41";
        QTest::newRow("header and NUL only") << "5F00" << 69 << false << "";
        QTest::newRow("empty") << "" << 65 << false << "";
        // A single digit is less than one byte, so the rule has to cope with text shorter than the
        // header it compares.
        QTest::newRow("one digit") << "5" << 65 << false << "";
        QTest::newRow("no header") << "41424300" << 67 << false << "";
        QTest::newRow("no NUL") << "5F414243" << 67 << false << "";
        // The comparison is made on the text, so 5f is refused although it names the same byte as
        // 5F.
        QTest::newRow("lower-case header is not 5F") << "5f414200" << 67 << false << "";
        QTest::newRow("DIP: exactly one data byte") << "5F1800" << 112 << true << "18";
        QTest::newRow("DIP: two data bytes") << "5F181800" << 112 << false << "";
        QTest::newRow("DIP: no data") << "5F00" << 112 << false << "";
        QTest::newRow("check sum: two data bytes") << "5F4A3C00" << 250 << true << "4A3C";
        QTest::newRow("check sum: one data byte") << "5F4A00" << 250 << false << "";
        QTest::newRow("check sum: three data bytes") << "5F4A3C0100" << 250 << false << "";
        // The block is well formed here. It is refused because of n alone, as query 2 answers with
        // a bare byte.
        QTest::newRow("single-byte queries have no block") << "5F4100" << 2 << false << "";
        QTest::newRow("flood") << flood() << 65 << false << "";
    }
    void blockRule()
    {
        QFETCH(QString, reply);
        QFETCH(int, n);
        QFETCH(bool, accepted);
        QFETCH(QString, data);
        QCOMPARE(InfoBlockAccepted(reply, static_cast<quint8>(n)), accepted);
        // The data column counts only for accepted rows. In refused rows the empty string is a
        // filler and fixes nothing about what InfoBlockData returns.
        if (accepted) QCOMPARE(InfoBlockData(reply), data);
    }

    // The shown text and the accepted flag are separate results. Management mode swaps ERR for the
    // raw digits of a refused reply, but in most such rows the flag stays false, so callers must
    // not infer acceptance from the text.
    void rowShown_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("model 75") << 1 << "75" << false << "75h" << true;
        QTest::newRow("model 35, normal") << 1 << "35" << false << "ERR" << false;
        QTest::newRow("model 35, management") << 1 << "35" << true << "35h" << false;
        QTest::newRow("model 75 00, management") << 1 << "7500" << true << "7500h" << false;
        QTest::newRow("model missing, normal") << 1 << "" << false << "ERR" << false;
        // The suffix h is added to whatever digits came in, so an empty reply leaves the h alone.
        QTest::newRow("model missing, management") << 1 << "" << true << "h" << false;

        QTest::newRow("type id") << 2 << "03" << false << "03h" << true;
        QTest::newRow("type id two bytes, normal") << 2 << "0300" << false << "ERR" << false;
        // Here the mode changes the verdict as well as the text: two bytes are accepted for query
        // 2 in management mode, while the model row refuses 7500 in the same mode.
        QTest::newRow("type id two bytes, management") << 2 << "0300" << true << "0300h" << true;
        QTest::newRow("type id missing") << 2 << "" << false << "ERR" << false;
        QTest::newRow("firmware id") << 3 << "10" << false << "10h" << true;

        QTest::newRow("firmware version") << 65 << block("1.00") << false << "1.00" << true;
        QTest::newRow("firmware version 5F00, normal") << 65 << "5F00" << false << "ERR" << false;
        // A refused text row shows its raw digits without the h that the single-byte rows carry.
        QTest::newRow("firmware version 5F00, management") << 65 << "5F00" << true << "5F00" << false;
        QTest::newRow("firmware version flood, normal") << 65 << flood() << false << "ERR" << false;

        QTest::newRow("font") << 69 << block("KANJI JAPANESE") << false << "KANJI JAPANESE" << true;
        // For the font, 5F00 is an answer with a meaning of its own. It shows (None) in both modes
        // instead of ERR or raw digits, yet still counts as not accepted.
        QTest::newRow("font none, normal") << 69 << "5F00" << false << "(None)" << false;
        QTest::newRow("font none, management") << 69 << "5F00" << true << "(None)" << false;
        QTest::newRow("font garbage, normal") << 69 << "4142" << false << "ERR" << false;
        QTest::newRow("font garbage, management") << 69 << "4142" << true << "4142" << false;
        QTest::newRow("font missing, management") << 69 << "" << true << "" << false;

        QTest::newRow("serial number") << 68 << block("0000012345") << false << "0000012345" << true;
        QTest::newRow("serial number cut short") << 68 << "5F3132" << false << "ERR" << false;

        QTest::newRow("maker") << 66 << block("HRV") << true << "HRV" << true;
        QTest::newRow("maker refused shows raw") << 66 << "5F" << true << "5F" << false;
        QTest::newRow("model name") << 67 << block("HRV-450") << true << "HRV-450" << true;
        // The check sum stays in hex and gets an h. Decoded as text like the maker row, the bytes
        // 4A 3C would read J<.
        QTest::newRow("check sum") << 250 << "5F4A3C00" << true << "4A3Ch" << true;
        QTest::newRow("check sum one byte shows raw") << 250 << "5F4A00" << true << "5F4A00" << false;
        QTest::newRow("check sum missing") << 250 << "" << true << "" << false;
    }
    void rowShown()
    {
        QFETCH(int, n);
        QFETCH(QString, reply);
        QFETCH(bool, special);
        QFETCH(QString, shown);
        QFETCH(bool, accepted);
        // Comparing the text alone would not be enough: 35h and 75h look alike in form, and just
        // the flag tells the refused model from the right one.
        const InfoShown s = InfoReplyShown(static_cast<quint8>(n), reply, special);
        QCOMPARE(s.text, shown);
        QCOMPARE(s.accepted, accepted);
    }

    // A flood is shown raw in management mode, whole (the technician sees
    // what came back), and refused in normal mode.
    void floodShownRawInManagement()
    {
        // The junk is 65536 bytes, so 131072 digits, and the comparison is on the full string. Any
        // shortening for display would fail here.
        const QString junk = flood();
        QCOMPARE(InfoReplyShown(65, junk, true).text, junk);
        QCOMPARE(InfoReplyShown(3, junk, false).text, QStringLiteral("ERR"));
    }

    // Shift-JIS text in a block is decoded as double-byte characters.
    void blockTextIsShiftJis()
    {
        // The bytes 93 FA are the first character and 96 7B the second. Decoding them one at a
        // time would give four wrong characters.
        const QString reply = QStringLiteral("5F") + QStringLiteral("93FA967B") + QStringLiteral("00");
        QCOMPARE(InfoReplyShown(69, reply, false).text, QString::fromUtf8("日本"));
    }

    // The field is ten characters wide: shorter numbers get zeros on the left, longer ones lose
    // their beginning. So 1234567 gains three zeros, and ABC1234567890 drops ABC. Letters inside
    // the ten are kept, as in 00026Z0001.
    void serialField_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("field");
        QTest::newRow("short number padded") << "1234567" << "0001234567";
        QTest::newRow("ten characters") << "00026Z0001" << "00026Z0001";
        QTest::newRow("long number keeps its last ten") << "ABC1234567890" << "1234567890";
        QTest::newRow("empty") << "" << "0000000000";
    }
    void serialField()
    {
        QFETCH(QString, number);
        QFETCH(QString, field);
        QCOMPARE(SerialNoFieldText(number), field);
    }

    void dipByte_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");
        // The data byte equals the closing NUL here, so the end of the block cannot be found by
        // searching for the first 00; that would leave no data and refuse a valid setting.
        QTest::newRow("00") << "5F0000" << true << 0x00;
        QTest::newRow("FF") << "5FFF00" << true << 0xFF;
        QTest::newRow("18") << "5F1800" << true << 0x18;
        QTest::newRow("missing") << "" << false << 0;
        QTest::newRow("short") << "5F00" << false << 0;
        QTest::newRow("two bytes") << "5F181900" << false << 0;
        QTest::newRow("wrong header") << "371800" << false << 0;
        QTest::newRow("flood") << flood() << false << 0;
    }
    void dipByte()
    {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        // The start value 0xAA differs from each value expected in the accepted rows, so a call
        // that returned true without writing the byte would fail the next check.
        quint8 v = 0xAA;
        QCOMPARE(DipSwitchByte(reply, &v), accepted);
        if (accepted) QCOMPARE(int(v), value);
    }

    // Tips are listed by switch, with index k for bit k. Indexes 3 and 4 repeat the parity text
    // and 5 and 6 the baud rate, because each of those settings takes two switches.
    void dipDecoding_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QStringList>("tips");

        const QString par = QStringLiteral("Parity bit: ");
        const QString baud = QStringLiteral("Baud rate: ");
        QTest::newRow("00")
            << 0x00 << false
            << QStringList{"Selection: Depends on memory switch setting", "Flow control: DTR/DSR", "Bit length: 8 bits",
                           par + "None", par + "None", baud + "2,400 bps", baud + "2,400 bps", "#25 pin signal: Ignore"};
        QTest::newRow("FF")
            << 0xFF << false
            << QStringList{"Selection: Depends on DIP switch setting", "Flow control: XON/XOFF", "Bit length: 7 bits",
                           par + "EVEN", par + "EVEN", baud + "19,200 bps", baud + "19,200 bps", "#25 pin signal: Reset"};
        // The Japanese prefixes end in a full-width colon followed by an ordinary space. The
        // comparison is exact, so both characters matter.
        const QString jpar = QString::fromUtf8("パリティビット： ");
        const QString jbaud = QString::fromUtf8("通信速度： ");
        QTest::newRow("00 Japanese")
            << 0x00 << true
            << QStringList{QString::fromUtf8("シリアル通信条件の選択： メモリＳＷ設定に依存"),
                           QString::fromUtf8("フロー制御： DTR/DSR"), QString::fromUtf8("ビット長： ８ビット"),
                           jpar + QString::fromUtf8("無し"), jpar + QString::fromUtf8("無し"), jbaud + "2,400 bps",
                           jbaud + "2,400 bps", QString::fromUtf8("２５番ピン信号： 無視")};
        QTest::newRow("FF Japanese")
            << 0xFF << true
            << QStringList{QString::fromUtf8("シリアル通信条件の選択： ＤＩＰスイッチ設定に依存"),
                           QString::fromUtf8("フロー制御： XON/XOFF"), QString::fromUtf8("ビット長： ７ビット"),
                           jpar + QString::fromUtf8("偶数"), jpar + QString::fromUtf8("偶数"), jbaud + "19,200 bps",
                           jbaud + "19,200 bps", QString::fromUtf8("２５番ピン信号： リセット")};
    }
    void dipDecoding()
    {
        QFETCH(int, value);
        QFETCH(bool, japanese);
        QFETCH(QStringList, tips);
        const DipSwitchView v = DecodeDipSwitch(static_cast<quint8>(value), japanese);
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(v.tooltips[k], tips[k]);
            // The shift binds tighter than the mask, so this reads bit k of the value: bit 0 is
            // switch 1 and bit 7 is switch 8.
            QCOMPARE(v.on[k], bool(value >> k & 1));
        }
    }

    // The pairs: parity from switches 4 and 5 (bits 3, 4), baud rate from 6
    // and 7 (bits 5, 6); both switches of a pair show the same text.
    void dipPairs_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("baud");
        QTest::newRow("18: 4 and 5 ON") << 0x18 << "EVEN" << "2,400 bps";
        QTest::newRow("08: 4 ON") << 0x08 << "ODD" << "2,400 bps";
        // Switch 4 turns parity on and switch 5 picks even over odd, so 5 alone changes nothing:
        // 0x08 is ODD, 0x18 is EVEN, and 0x10 stays None.
        QTest::newRow("10: 5 ON only") << 0x10 << "None" << "2,400 bps";
        QTest::newRow("20: 6 ON") << 0x20 << "None" << "4,800 bps";
        QTest::newRow("40: 7 ON") << 0x40 << "None" << "9,600 bps";
        // Bits 5 and 6 act as a number from 0 to 3, and each step doubles the rate from 2,400.
        // 0x60 gives 3, hence 19,200.
        QTest::newRow("60: 6 and 7 ON") << 0x60 << "None" << "19,200 bps";
        // 0x68 is 0x60 plus 0x08, which shows that the two pairs are decoded independently.
        QTest::newRow("68: 4, 6, 7 ON") << 0x68 << "ODD" << "19,200 bps";
    }
    void dipPairs()
    {
        QFETCH(int, value);
        QFETCH(QString, parity);
        QFETCH(QString, baud);
        const DipSwitchView v = DecodeDipSwitch(static_cast<quint8>(value), false);
        QCOMPARE(v.tooltips[3], QStringLiteral("Parity bit: ") + parity);
        QCOMPARE(v.tooltips[4], v.tooltips[3]);
        QCOMPARE(v.tooltips[5], QStringLiteral("Baud rate: ") + baud);
        QCOMPARE(v.tooltips[6], v.tooltips[5]);
    }

    // A prefix is a tooltip without its setting, so it must equal the start of the decoded tips,
    // trailing space included.
    void prefixes()
    {
        const auto en = DipSwitchPrefixes(false);
        QCOMPARE(en[0], QStringLiteral("Selection: "));
        QCOMPARE(en[3], en[4]);
        QCOMPARE(en[5], en[6]);
        QCOMPARE(en[7], QStringLiteral("#25 pin signal: "));
        const auto jp = DipSwitchPrefixes(true);
        QCOMPARE(jp[1], QString::fromUtf8("フロー制御： "));
        QCOMPARE(jp[5], QString::fromUtf8("通信速度： "));
    }

    void messages_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("normal English") << false << false << "Receiving of the DIP switch information Failed.";
        QTest::newRow("normal Japanese") << false << true << QString::fromUtf8("ＤＩＰスイッチデータの受信に失敗しました。");
        // Management mode takes precedence over the language: the text is English although
        // japanese is true.
        QTest::newRow("management shows the reply") << true << true << "DIP SW data Error: 5F00";
    }
    void messages()
    {
        QFETCH(bool, special);
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        QCOMPARE(DipSwitchErrorText(QStringLiteral("5F00"), special, japanese), text);
        QCOMPARE(ModelErrorText(false), QStringLiteral("Printer is not HRV-450."));
        QCOMPARE(ModelErrorText(true), QString::fromUtf8("プリンターはＨＲＶ－４５０ではありません。"));
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the moc output has to be included after it;
// without that include the meta-object code is not built and linking fails.
QTEST_MAIN(TestInfoReplies)
#include "tst_info_replies.moc"
