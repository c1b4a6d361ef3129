// Memory-switch frames, the reply parser, the shipment-value sessions, the
// description table and the model-id prompts: plain functions, no window.
#include "settings/core/MemSwFrames.h"
#include "settings/core/MemSwText.h"
#include "settings/core/ModelIdTable.h"

#include <QtTest>

using namespace vx;

namespace {
// Frames and replies are compared as hex text, two digits per byte. rep("30", 8) gives sixteen
// digits, that is eight data bytes holding the character "0" for OFF; 31h is the character "1" for
// ON.
QString rep(const char* pair, int n) { return QString::fromLatin1(pair).repeated(n); }

// One reply block: 37 21, the eight bytes of bits 8..1, 00.
QString block(const QString& bits8to1) { return QStringLiteral("3721") + bits8to1 + QStringLiteral("00"); }

// The order of the arguments is the order of the switches: s1 lands at index 0 and s4 at index 3.
// The texts run from bit 1 to bit 8, the reverse of the byte order inside a frame.
MemSwBits bitsOf(const QString& s1, const QString& s2, const QString& s3, const QString& s4)
{
    return {MemSwTextBits(s1), MemSwTextBits(s2), MemSwTextBits(s3), MemSwTextBits(s4)};
}

// GS ( E commands carry their length in two bytes, low byte first, counted from the function
// number on. Here 03 00 covers function 1 and "IN"; in the closing command 04 00 covers function 2
// and "OUT". Settings commands have to stand between the two.
const QString kEnter = QStringLiteral("1D2845030001494E");
const QString kLeave = QStringLiteral("1D28450400024F5554");
}  // namespace

// Qt Test pairs each slot with the slot of the same name plus _data: the table is built once, then
// the test runs once per row and fetches its values by column name. A column renamed in one place
// must be renamed in the other, since the lookup is by string at run time.
class TestMemSwFrames : public QObject {
    Q_OBJECT
private slots:
    void writeFrame_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("frame");

        // Switch 2 reads 11110000 from bit 1, but the frame sends bit 8 first, so its eight bytes
        // are four times 30h and then four times 31h. The bytes 01 to 04 in front of each group
        // name the switch.
        const QString initialBody = QStringLiteral("1D284525000301") + rep("30", 8) + QStringLiteral("02") +
                                    rep("30", 4) + rep("31", 4) + QStringLiteral("03") + rep("30", 8) +
                                    QStringLiteral("04") + rep("30", 8);
        const QStringList initial{"00000000", "11110000", "00000000", "00000000"};
        QTest::newRow("initial values") << initial << false << kEnter + initialBody + kLeave;
        // For the driver the line ends belong after the entering command and before the leaving
        // one, not around the whole frame. They add four bytes, so this frame has 63 bytes and is
        // left out of the size checks.
        QTest::newRow("windows driver: line ends inside the session")
            << initial << true << kEnter + QStringLiteral("0D0A") + initialBody + QStringLiteral("0D0A") + kLeave;
        // Bit 1 is the last byte of its switch.
        QTest::newRow("bit 1-1 on")
            << QStringList{"10000000", "00000000", "00000000", "00000000"} << false
            << kEnter + QStringLiteral("1D28452500030130303030303030") + QStringLiteral("31") + QStringLiteral("02") +
                   rep("30", 8) + QStringLiteral("03") + rep("30", 8) + QStringLiteral("04") + rep("30", 8) + kLeave;
        // The counterpart to bit 1-1: bit 8 is sent first, so its 31h follows directly on the
        // switch number 04.
        QTest::newRow("bit 4-8 on")
            << QStringList{"00000000", "00000000", "00000000", "00000001"} << false
            << kEnter + QStringLiteral("1D284525000301") + rep("30", 8) + QStringLiteral("02") + rep("30", 8) +
                   QStringLiteral("03") + rep("30", 8) + QStringLiteral("04") + QStringLiteral("31") + rep("30", 7) +
                   kLeave;
    }
    void writeFrame()
    {
        QFETCH(QStringList, switches);
        QFETCH(bool, driver);
        QFETCH(QString, frame);
        const MemSwBits bits = bitsOf(switches[0], switches[1], switches[2], switches[3]);
        QCOMPARE(MemSwWriteFrame(bits, driver), frame);
        if (!driver) {
            // Two digits make a byte. The 59 bytes are 8 for entering, 42 for the write command (5
            // header bytes and 37 counted ones) and 9 for leaving.
            QCOMPARE(frame.size() / 2, 59);
            // 25h counts the function byte and four times nine bytes.
            QCOMPARE(MemSwWriteCommand(bits).size() / 2 - 5, 0x25);
        }
        // Turning the bits back into text must give the input again, which catches a reversed bit
        // order that a symmetrical pattern would hide.
        for (int n = 0; n < 4; ++n) QCOMPARE(MemSwBitsText(bits[n]), switches[n]);
    }

    void switchTextBits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "10100001" << "10100001";
        // Only "0" is OFF, as on the buttons.
        QTest::newRow("other characters are on") << "0x2 0000" << "01110000";
        // Positions past the end of the text count as "not 0", so "000" leaves bits 1 to 3 OFF and
        // turns bits 4 to 8 ON. An empty or cut-off text therefore does not mean OFF.
        QTest::newRow("short text: missing bits on") << "000" << "00011111";
    }
    void switchTextBits()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(MemSwBitsText(MemSwTextBits(text)), stored);
    }

    void readFrame()
    {
        // Four separate commands of seven bytes, 28 bytes in total, one for each switch number.
        // The length 02 00 covers function 4 and the number, and no session is entered around
        // them.
        QCOMPARE(MemSwReadFrame(), QStringLiteral("1D2845020004011D2845020004021D2845020004031D284502000404"));
    }

    void reply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("lengthOk");
        // Per block: "ok:<bits 1..8 as 0/1/?>" or "bad".
        QTest::addColumn<QStringList>("blocks");

        // A block is 2 + 8 + 1 = 11 bytes or 22 digits, so a complete reply has 88 digits. The
        // rows below either break that total or keep it and damage a single block.
        const QString b1 = block(rep("30", 8));
        const QString b2 = block(rep("30", 4) + rep("31", 4));  // bits 1-4 ON
        const QString initial = b1 + b2 + b1 + b1;
        const QStringList initialBlocks{"ok:00000000", "ok:11110000", "ok:00000000", "ok:00000000"};
        QTest::newRow("initial values") << initial << true << initialBlocks;
        QTest::newRow("86 digits") << initial.left(86) << false << QStringList{};
        QTest::newRow("90 digits") << initial + QStringLiteral("12") << false << QStringList{};
        QTest::newRow("status byte in front") << QStringLiteral("12") + initial << false << QStringList{};
        QTest::newRow("empty") << QString() << false << QStringList{};
        // The third block begins at digit 44. mid(48, 18) skips its four header digits and takes
        // the eight data bytes with the closing 00, so just the header differs. The fourth block
        // must still parse, because blocks are judged one by one.
        QTest::newRow("third block 37 22")
            << b1 + b2 + QStringLiteral("3722") + initial.mid(48, 18) + b1 << true
            << QStringList{"ok:00000000", "ok:11110000", "bad", "ok:00000000"};
        // left(20) drops the last byte of the block and 01 takes its place. The length stays at 88
        // digits and the data bytes are good, yet the block as a whole is invalid.
        QTest::newRow("block not ending in 00")
            << b1 + b1.left(20) + QStringLiteral("01") + b1 + b1 << true
            << QStringList{"ok:00000000", "bad", "ok:00000000", "ok:00000000"};
        // Bit 8 comes first: 32h in the first data byte is bit 8.
        QTest::newRow("32h in bit 8") << block(QStringLiteral("32") + rep("30", 7)) + b1 + b1 + b1 << true
                                      << QStringList{"ok:0000000?", "ok:00000000", "ok:00000000", "ok:00000000"};
        QTest::newRow("lower-case and other bytes are neither on nor off")
            << block(QStringLiteral("3a31") + rep("30", 5) + QStringLiteral("31")) + b1 + b1 + b1 << true
            << QStringList{"ok:1000001?", "ok:00000000", "ok:00000000", "ok:00000000"};
        // A correct length says nothing about the content: this reply passes the length check and
        // then fails in each of the four blocks. Callers need both checks.
        QTest::newRow("88 digits of junk") << rep("55", 44) << true << QStringList{"bad", "bad", "bad", "bad"};
    }
    void reply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, lengthOk);
        QFETCH(QStringList, blocks);
        QCOMPARE(MemSwReplyLengthOk(reply), lengthOk);
        // Rows with a wrong length have an empty block list, so the parser is not called for them.
        // MemSwReplyBlock is only exercised after the length has been accepted.
        for (int k = 0; k < blocks.size(); ++k) {
            const MemSwBlock b = MemSwReplyBlock(reply, k);
            // The raw digits are kept for invalid blocks too. Block 2, for example, is digits 44
            // to 65; the error text shown in management mode is built from such digits.
            QCOMPARE(b.hex, reply.mid(22 * k, 22));
            if (blocks[k] == QLatin1String("bad")) {
                QVERIFY2(!b.valid, qPrintable(QStringLiteral("block %1").arg(k)));
                continue;
            }
            QVERIFY2(b.valid, qPrintable(QStringLiteral("block %1").arg(k)));
            QString got;
            // The array b.bits starts with bit 1, although the reply starts with bit 8, so the
            // parser has already turned the order round and the result can be appended from left
            // to right.
            for (MemSwBitState s : b.bits)
                got += s == MemSwBitState::On ? QLatin1Char('1') : s == MemSwBitState::Off ? QLatin1Char('0')
                                                                                           : QLatin1Char('?');
            QCOMPARE(QStringLiteral("ok:") + got, blocks[k]);
        }
    }

    void statusTexts_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("blockError");
        // The flag selects between a general message and one that quotes the received digits. Both
        // rows use the same calls, so the wording depends on that flag alone.
        QTest::newRow("normal") << false << "Receiving of the MemSW data failed." << "Found Error in MemSW3 Data";
        QTest::newRow("management") << true << "Data: 3721" << "MemSW3 Data Error: 3722";
    }
    void statusTexts()
    {
        QFETCH(bool, special);
        QFETCH(QString, failed);
        QFETCH(QString, blockError);
        QCOMPARE(MemSwReadFailedText(special, QStringLiteral("3721")), failed);
        // The block index counts from 0 and the text from 1: index 2 gives "MemSW3".
        QCOMPARE(MemSwBlockErrorText(special, 2, QStringLiteral("3722")), blockError);
        QCOMPARE(MemSwBlockShownText(0, QStringLiteral("37213000")), QStringLiteral("MemSW1: 37213000"));
    }

    void shipValueFrames_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("frame");
        QTest::newRow("memory switches") << 0x03 << "1D2845030001494E1D28450200FF031D28450400024F5554";
        QTest::newRow("customized values") << 0x05 << "1D2845030001494E1D28450200FF051D28450400024F5554";
        QTest::newRow("serial interface") << 0x0B << "1D2845030001494E1D28450200FF0B1D28450400024F5554";
        // The first FF is the function number, as in the other rows, and the second is the group.
        // The column is an int, so the value is narrowed to a byte only at the call.
        QTest::newRow("all: FF twice") << 0xFF << "1D2845030001494E1D28450200FFFF1D28450400024F5554";
    }
    void shipValueFrames()
    {
        QFETCH(int, group);
        QFETCH(QString, frame);
        QCOMPARE(ShipValueFrame(static_cast<quint8>(group)), frame);
    }

    void session()
    {
        // An empty body still enters and leaves the session, and without the driver flag nothing
        // is put between the two commands.
        QCOMPARE(UserSettingSession(QString()), kEnter + kLeave);
        QCOMPARE(UserSettingSession(QStringLiteral("AB"), true), kEnter + QStringLiteral("0D0AAB0D0A") + kLeave);
    }

    void descriptionTable_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        // The row is eight times the switch index plus the bit index, both from 0: 4-4 is 3 * 8 +
        // 3 = 27. Cells 3 to 5 are the English name, the text for OFF and the text for ON, so
        // swapping the last two would reverse the help.
        QTest::newRow("1-1") << 0
                             << QStringList{"電源ＯＮ通知の送信", "送信する", "送信しない", "Power ON Information",
                                            "Send", "Not send"};
        QTest::newRow("1-4 quotes") << 3
                                    << QStringList{"受信エラーデータの処理", "？文字に置換", "無視",
                                                   "Process of receive error", "Print '?'", "No Print"};
        // The languages disagree here; both stay as written.
        QTest::newRow("4-4") << 27
                             << QStringList{"用紙回収動作", "無効", "有効", "Paper retracting function", "Enabled",
                                            "Disabled"};
        QTest::newRow("2-6 half-width brackets") << 13
                                                 << QStringList{"予約(OFFに固定)", "固定", "－－",
                                                                "Reserved (Fix to OFF)", "Fixed", "---"};
        QTest::newRow("2-7 full-width brackets") << 14
                                                 << QStringList{"予約（OFFに固定）", "固定", "－－",
                                                                "Reserved (Fix to OFF)", "Fixed", "---"};
        QTest::newRow("4-8") << 31 << QStringList{"未定義", "－－", "－－", "Unused", "Fixed", "---"};
    }
    void descriptionTable()
    {
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        // The table has to be filled before the lookups. This runs again for each row, so filling
        // it a second time must give the same texts.
        InitMemSWTextTable();
        for (int c = 0; c < 6; ++c) QCOMPARE(MemSwText(row, c), cells[c]);
        // The table has 32 rows and 6 columns. The first index past either end must give an empty
        // text instead of reading outside it.
        QVERIFY(MemSwText(32, 0).isEmpty());
        QVERIFY(MemSwText(0, 6).isEmpty());
    }

    void helpLine_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("line");
        QTest::newRow("1-1 off, English") << 0 << false << false << "MSW1-1: Power ON Information >>> Send";
        // The flat bit number k is split into switch and bit: 11 / 8 + 1 = 2 and 11 % 8 + 1 = 4,
        // hence "MSW2-4". The Japanese line writes both digits in full width.
        QTest::newRow("2-4 off, English") << 11 << false << false << "MSW2-4: Full columns print >>> QRX compatible";
        QTest::newRow("2-4 on, English") << 11 << true << false << "MSW2-4: Full columns print >>> EPSON compatible";
        QTest::newRow("4-8 off, Japanese") << 31 << false << true << "ＭＳＷ４－８：　未定義 >>> －－";
        QTest::newRow("3-2 on, Japanese")
            << 17 << true << true << "ＭＳＷ３－２：　復帰可能エラー時のカバーオープンからの復帰 >>> コマンド";
    }
    void helpLine()
    {
        QFETCH(int, k);
        QFETCH(bool, on);
        QFETCH(bool, japanese);
        QFETCH(QString, line);
        QCOMPARE(MemSwHelpLine(k, on, japanese), line);
    }

    void modelPrompt_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("firstLine");
        const QString en = QStringLiteral("Detection Mode name:  ");
        const QString ja = QStringLiteral("検出モデル名：");
        QTest::newRow("35 en") << "35" << false << en + "LX-Q900";
        QTest::newRow("2E en") << "2E" << false << en + "RS-M20";
        QTest::newRow("2E ja") << "2E" << true << ja + "ＲＳ－Ｍ２０";
        QTest::newRow("40 en") << "40" << false << en + "kLP7150 or RS-K40";
        QTest::newRow("40 ja") << "40" << true << ja + "ｋＬＰ７１５０　又は　ＲＳ－Ｋ４０";
        QTest::newRow("lower-case 2e is not in the table") << "2e" << false << en + "Other Model (2e)";
        QTest::newRow("no reply en") << "" << false << en + "Other Model";
        QTest::newRow("no reply ja") << "" << true << ja + "その他のモデル";
        // The reply is looked up as a whole. "7500" begins with the accepted id, but the extra
        // byte makes it an unknown model, quoted in brackets; an empty reply gets no brackets.
        QTest::newRow("75 00 en") << "7500" << false << en + "Other Model (7500)";
        QTest::newRow("75 00 ja") << "7500" << true << ja + "その他のモデル (7500)";
    }
    void modelPrompt()
    {
        QFETCH(QString, reply);
        QFETCH(bool, japanese);
        QFETCH(QString, firstLine);
        // The prompt is meant for refused replies, so each row must first be one that the
        // acceptance check turns down.
        QVERIFY(!ModelIdAccepted(reply));
        const QString question = japanese ? QStringLiteral("モデルＨＲＶ－４５０を認識できませんでした。設定を継続しますか？")
                                          : QStringLiteral("Can not recognize the model HRV-450. Continue the setting?");
        QCOMPARE(ModelCheckPrompt(reply, japanese), firstLine + QStringLiteral("\r\n") + question);
    }

    void modelAccepted()
    {
        // Acceptance is an exact match with the single byte 75h: neither a doubled answer nor an
        // extra leading digit will do.
        QVERIFY(ModelIdAccepted(QStringLiteral("75")));
        QVERIFY(!ModelIdAccepted(QStringLiteral("7575")));
        QVERIFY(!ModelIdAccepted(QStringLiteral("075")));
    }
};

QTEST_MAIN(TestMemSwFrames)
#include "tst_memsw_frames.moc"
