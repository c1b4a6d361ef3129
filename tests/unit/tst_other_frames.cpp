// Frames of the Other tab and the print-assist submenu: the canned commands,
// the raw send, the character-set print, the receive-data text and the
// serial-number session.
#include "link/core/HexCodec.h"
#include "settings/core/OtherFrames.h"
#include "settings/core/SerialNoFrame.h"

#include <QtTest>

using namespace vx;

namespace {
// Kept as upper-case hex text, the form in which the frame functions return their result. The
// length byte 03 in kEnter counts 01 49 4E and the 04 in kLeave counts 02 4F 55 54, so the two are
// 8 and 9 bytes long; the size check in serialFrame() rests on that.
const QString kEnter = QStringLiteral("1D2845030001494E");
const QString kLeave = QStringLiteral("1D28450400024F5554");
}  // namespace

class TestOtherFrames : public QObject {
    Q_OBJECT
private slots:
    // The enum travels through the table as int and is cast back in the test, so the enum needs no
    // registration with the Qt meta-type system.
    void cannedCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("frame");
        QTest::newRow("self test") << int(CannedCommand::SelfTest) << "1D284102000002";
        QTest::newRow("memory switch print") << int(CannedCommand::MemPrint) << "1D284102000003";
        QTest::newRow("hex dump mode") << int(CannedCommand::HexMode) << "1D284102000001";
        QTest::newRow("ten LF") << int(CannedCommand::LF10) << "0A0A0A0A0A0A0A0A0A0A";
        // ESC @, "=== Sent ESC+@ command ===", two LF
        QTest::newRow("ESC @") << int(CannedCommand::Init)
                               << "1B40"
                                  "3D3D3D2053656E74204553432B4020636F6D6D616E64203D3D3D"
                                  "0A0A";
        // Five LF bytes feed the paper before the three-byte cut command 1D 56 01.
        QTest::newRow("partial cut") << int(CannedCommand::PartialCut) << "0A0A0A0A0A1D5601";
        QTest::newRow("buzzer") << int(CannedCommand::Buzzer) << "1B1E";
        // The two drawer frames differ in the third byte alone, 00 for drawer 1 and 01 for drawer
        // 2.
        QTest::newRow("drawer 1") << int(CannedCommand::Drawer1) << "1B700060F0";
        QTest::newRow("drawer 2") << int(CannedCommand::Drawer2) << "1B700160F0";
    }
    void cannedCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, frame);
        // This compares strings, not bytes, so lower-case digits or blanks in the frame would fail
        // as well.
        QCOMPARE(CannedCommandFrame(static_cast<CannedCommand>(command)), frame);
    }

    // In text mode one character is enough. In hex mode the length must be even and not zero:
    // "1B4" has three digits and leaves the button off, "1B40" turns it on.
    void sendEnabled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty text") << "" << false << false;
        QTest::newRow("empty hex") << "" << true << false;
        QTest::newRow("one char text") << "A" << false << true;
        QTest::newRow("odd text") << "ABC" << false << true;
        QTest::newRow("three digits hex") << "1B4" << true << false;
        QTest::newRow("four digits hex") << "1B40" << true << true;
        // Only the length is judged, not the characters. Input like this passes the rule and is
        // dealt with when the codec reads it, see malformedHexBytes().
        QTest::newRow("even garbage hex") << "ZZ" << true << true;
    }
    void sendEnabled()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(bool, enabled);
        QCOMPARE(SendDataEnabled(text, hex), enabled);
    }

    // One unit is the text as hex, or the typed hex itself, plus 0A when LF is asked for, and the
    // whole unit is repeated. "AB" with LF gives 41420A, three times 41420A41420A41420A, so the LF
    // follows each copy and not just the last.
    void rawSend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("lf");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("frame");
        QTest::newRow("AB, LF, three times") << "AB" << false << true << 3 << "41420A41420A41420A";
        QTest::newRow("text once") << "Test Print!!" << false << false << 1 << "54657374205072696E742121";
        QTest::newRow("hex as typed, lower case kept") << "1b40" << true << false << 1 << "1b40";
        QTest::newRow("hex with LF twice") << "1B40" << true << true << 2 << "1B400A1B400A";
        // Text is encoded as Shift-JIS before it becomes hex: the kana takes two bytes, 82 A0, and
        // the letter one, 41. Half-width katakana in the next row stay at one byte.
        QTest::newRow("double-byte text") << QStringLiteral("あA") << false << false << 1 << "82A041";
        QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << false << false << 1 << "B1";
        QTest::newRow("repeat 99") << "A" << false << false << 99 << QString("41").repeated(99);
        // The repeat count is held within 1 to 99: 0 is raised to 1 here and 150 is lowered to 99
        // below.
        QTest::newRow("repeat below range is once") << "A" << false << false << 0 << "41";
        QTest::newRow("repeat above range is 99") << "A" << false << false << 150 << QString("41").repeated(99);
        QTest::newRow("malformed hex goes as typed") << "G1 Z" << true << false << 1 << "G1 Z";
    }
    void rawSend()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(bool, lf);
        QFETCH(int, repeat);
        QFETCH(QString, frame);
        QCOMPARE(RawSendFrame(text, hex, lf, repeat), frame);
    }

    // Typed garbage reaches the link as pairs the codec can always read.
    void malformedHexBytes_data()
    {
        // The second half of the hex path: RawSendFrame() hands the typed characters on unchanged
        // and hexToBytes() turns each pair into one byte, whatever the pair holds.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("non-hex pair") << "ZZ" << QByteArray(1, '\0');
        // Reading a pair stops at the first character that is no hex digit, and what came before
        // it is the value. "1G" therefore gives 01, not 10.
        QTest::newRow("second char bad") << "1G" << QByteArray(1, '\x01');
        // Pairs are cut by position and blanks are not skipped: "1B", " 4" and "0 " give 1B, 00
        // and 00, so the 40 is lost.
        QTest::newRow("blank between") << "1B 40 " << QByteArray::fromHex("1B0000");
        // Full-width digits are not hex digits, and the two of them still make up one pair and one
        // zero byte.
        QTest::newRow("double-byte chars") << QStringLiteral("１Ｂ") << QByteArray(1, '\0');
    }
    void malformedHexBytes()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        QCOMPARE(hexToBytes(RawSendFrame(typed, true, false, 1)), bytes);
    }

    // The size is a 24-byte heading, 14 rows of 23 bytes and 6 closing LFs: 24 + 322 + 6 = 352.
    void characterSet()
    {
        const QByteArray f = hexToBytes(CharacterSetFrame());
        QCOMPARE(f.size(), 352);
        QVERIFY(f.startsWith(QByteArray("\n     0123456789ABCDEF\r\n")));
        QVERIFY(f.endsWith(QByteArray(6, '\n')));
        for (int row = 0x20; row <= 0xF0; row += 0x10) {
            // The label has to be upper-cased because QByteArray::number() writes a to f in lower
            // case. It takes 5 bytes, the characters 16 and CR LF 2, which makes the 23 of a row.
            QByteArray line = QByteArray::number(row, 16).toUpper() + "h: ";
            for (int c = row; c < row + 16; ++c) line.append(static_cast<char>(c));
            line += "\r\n";
            // Rows are found by position, so one of a wrong length would also shift those after
            // it. Row 80h is the seventh and starts at 24 + 6 * 23 = 162.
            const qsizetype at = 24 + (row - 0x20) / 0x10 * 23;
            QCOMPARE(f.mid(at, 23), line);
        }
        // The row of 80h carries 80h to 8Fh unchanged (no code-page conversion).
        QVERIFY(CharacterSetFrame().contains(QStringLiteral("3830683A20808182838485868788898A8B8C8D8E8F0D0A")));
    }

    // The buffer is hex text with two digits to a byte. The result is a heading with the byte
    // count, then the bytes as "XXh, " with a line break after the twentieth.
    void receiveText_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << false << "";
        // A single digit is not a whole byte, so it counts as no data and not even the heading
        // appears.
        QTest::newRow("one digit only") << "7" << false << "";
        QTest::newRow("one byte") << "75" << false << "Receive data length= 1\r\n75h, ";
        QTest::newRow("japanese") << "3B3100" << true << QStringLiteral("受信データ長＝ 3\r\n3Bh, 31h, 00h, ");
        QString twenty, twentyOne;
        for (int i = 0; i < 20; ++i) twenty += byteToHex(quint8(i));
        twentyOne = twenty + "FF";
        QString line;
        for (int i = 0; i < 20; ++i) line += byteToHex(quint8(i)) + "h, ";
        // The break follows the twentieth byte even when nothing comes after it, so the text ends
        // in CR LF here.
        QTest::newRow("20 bytes") << twenty << false << "Receive data length= 20\r\n" + line + "\r\n";
        QTest::newRow("21 bytes") << twentyOne << false << "Receive data length= 21\r\n" + line + "\r\nFFh, ";
    }
    void receiveText()
    {
        QFETCH(QString, buffer);
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        QCOMPARE(ReceiveDataText(buffer, japanese), text);
    }

    void receiveTextLarge()
    {
        const QString buffer = QStringLiteral("55").repeated(65536);
        const QString t = ReceiveDataText(buffer, false);
        QVERIFY(t.startsWith("Receive data length= 65536\r\n"));
        // One break ends the heading and 65536 / 20 = 3276 end full lines. The remaining 16 bytes
        // stand on a last line without a break, so 3277 are expected.
        QCOMPARE(t.count(QStringLiteral("\r\n")), 1 + 65536 / 20);
        QCOMPARE(t.count(QStringLiteral("55h, ")), 65536);
    }

    // The rule is exactly ten characters once blanks at both ends are taken off. An inner blank
    // counts, so "A1234 6789" passes while " 123456789" has only nine left.
    void serialEnabled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("9 characters") << "123456789" << false;
        QTest::newRow("10 characters") << "A123456789" << true;
        QTest::newRow("inner space") << "A1234 6789" << true;
        QTest::newRow("leading space") << " 123456789" << false;
        QTest::newRow("trailing space") << "123456789 " << false;
        QTest::newRow("10 after trimming") << "  1234567890  " << true;
        // Only blanks are trimmed, so the tab is the tenth character.
        QTest::newRow("tab counts") << "\t123456789" << true;
        QTest::newRow("11 characters") << "12345678901" << false;
        // This rule counts characters and not bytes. Full-width digits get through here and are
        // refused later by SerialNoSingleByte().
        QTest::newRow("double-byte ten") << QStringLiteral("１２３４５６７８９０") << true;
    }
    void serialEnabled()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QCOMPARE(SerialNoRegisterEnabled(text), enabled);
    }

    void serialFrame_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("data");  // the twenty digits, empty: refused
        QTest::newRow("A123456789") << "A123456789" << "41313233343536373839";
        QTest::newRow("inner space as 20h") << "A1234 6789" << "41313233342036373839";
        // The blank in the expected digits is for reading only; serialFrame() removes it before
        // comparing.
        QTest::newRow("start-up number") << "00026Z0001" << "3030303236 5A30303031";
        // Short input is filled up on the right with the character 0, byte 30, so the data part
        // stays at ten bytes.
        QTest::newRow("short text padded with 0") << "ABC" << "41424330303030303030";
        QTest::newRow("empty text is all 0") << "" << "30303030303030303030";
        QTest::newRow("longer text cut to ten") << "ABCDEFGHIJKL" << "4142434445464748494A";
        QTest::newRow("leading blank kept") << " 123456789" << "20313233343536373839";
        QTest::newRow("half-width katakana is one byte") << QStringLiteral("ｱｲｳｴｵ12345") << "B1B2B3B4B53132333435";
        QTest::newRow("full-width digit refused") << QStringLiteral("１23456789A") << "";
        QTest::newRow("kanji at the end refused") << QStringLiteral("123456789漢") << "";
        // Only the first ten characters are looked at, so an eleventh that would need two bytes
        // does not cause a refusal.
        QTest::newRow("double-byte after ten ignored") << QStringLiteral("0123456789漢") << "30313233343536373839";
        // A QString stores this character as two code units, yet it yields a single 3F. Eight
        // digits, the 3F and the 9 make ten bytes, so the 9 is not cut off.
        QTest::newRow("astral character one byte") << QStringLiteral("12345678\U0001F600") + "9"
                                                   << "3132333435363738" "3F" "39";
    }
    void serialFrame()
    {
        QFETCH(QString, text);
        QFETCH(QString, data);
        data.remove(u' ');
        // For a refused number the check and both builders have to agree: the builders return an
        // empty string rather than part of a frame.
        if (data.isEmpty()) {
            QVERIFY(!SerialNoSingleByte(text));
            QCOMPARE(SerialNoCommand(text), QString());
            QCOMPARE(SerialNumberFrame(text), QString());
            return;
        }
        QVERIFY(SerialNoSingleByte(text));
        QCOMPARE(SerialNoCommand(text), "1D28450B00F0" + data);
        const QString frame = SerialNumberFrame(text);
        QCOMPARE(frame, kEnter + "1D28450B00F0" + data + kLeave);
        // pL = 11 counts fn and the ten data bytes exactly.
        const QByteArray b = hexToBytes(frame);
        // Enter frame 8, command head 6, data 10 and leave frame 9, together 33 bytes.
        QCOMPARE(b.size(), 8 + 6 + 10 + 9);
        // The command starts at offset 8, right after the enter frame, and its length stands low
        // byte first in its fourth and fifth bytes: 0B 00 is 11.
        QCOMPARE(quint8(b[8 + 3]) + 256 * quint8(b[8 + 4]), 11);
    }
};

// Only string and byte functions are tested here, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestOtherFrames)
#include "tst_other_frames.moc"
