// The frame codec, the received-data list lines and the serial texts.
#include "link/COMCont.h"
#include "link/core/HexCodec.h"

#include <QtTest>

using namespace vx;

// Qt Test runs each slot ending in _data first and then the slot of the same name once per row, so
// a new case is one more newRow whose values follow the addColumn order and types.
class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void textToHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("ascii") << "AB" << "4142";
        QTest::newRow("line feed") << "\n" << "0A";
        QTest::newRow("control below 10h keeps its zero") << QString(QChar(1)) << "01";
        // Text goes through Shift-JIS, so one character gives one or two bytes: あ becomes 82 A0,
        // the half-width ｱ the single byte B1.
        QTest::newRow("hiragana a is 82A0") << QString::fromUtf8("あ") << "82A0";
        QTest::newRow("half-width katakana is one byte") << QString::fromUtf8("ｱ") << "B1";
        QTest::newRow("mixed") << QString::fromUtf8("A漢1") << "418ABF31";
        QTest::newRow("not in the code page becomes ?") << QString::fromUtf8("€") << "3F";
    }
    void textToHex()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(TextToHex(text), hex);
    }

    void hexToText_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("odd digit ignored") << "414" << "A";
        QTest::newRow("lower case") << "6162" << "ab";
        QTest::newRow("double-byte") << "82A0" << QString::fromUtf8("あ");
        QTest::newRow("katakana single") << "B1B2" << QString::fromUtf8("ｱｲ");
        // 82 opens a double-byte character whose second byte is absent, so a ? takes its place
        // instead of the byte being dropped.
        QTest::newRow("lead byte in last pair") << "4182" << "A?";
        // The two digits of a pair are not treated alike: a bad first digit makes the whole pair
        // 0, while 4G keeps the 4 as the value 4, not 40h.
        QTest::newRow("non-hex first char reads 0") << "G1" << QString(QChar(0));
        QTest::newRow("non-hex second char reads first digit") << "4G" << QString(QChar(4));
    }
    void hexToText()
    {
        QFETCH(QString, hex);
        QFETCH(QString, text);
        QCOMPARE(HexToText(hex), text);
    }

    void roundTrip()
    {
        const QString s = QString::fromUtf8("Test Print!! 漢字ｶﾅ 123");
        QCOMPARE(HexToText(TextToHex(s)), s);
    }

    void hexBytes()
    {
        QCOMPARE(hexToBytes(QStringLiteral("1D2845")), QByteArray("\x1d\x28\x45"));
        // Five digits give two bytes, because the unpaired last digit is dropped. Lower-case input
        // is accepted, while bytesToHex writes upper case.
        QCOMPARE(hexToBytes(QStringLiteral("1d284")), QByteArray("\x1d\x28"));
        // The length 3 is needed since the data starts with a zero byte, at which a plain C string
        // would end.
        QCOMPARE(bytesToHex(QByteArray("\x00\xff\x7a", 3)), QStringLiteral("00FF7A"));
    }

    void receiveLogLines_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("expected");
        const QString s92 = QString(92, u'A');
        QTest::newRow("91 stays one item") << 91 << 7 << QStringList{"R007:  " + QString(91, u'A')};
        // From 92 characters on the first item holds 84, which with its 7-character prefix makes
        // 91 again. The rest goes into one second item without further splitting: 300 gives 84 and
        // 216.
        QTest::newRow("92 splits 84 + 8") << 92 << 255
                                          << QStringList{"R255:  " + QString(84, u'A'), "     >>  " + QString(8, u'A')};
        QTest::newRow("long rest stays whole") << 300 << 0
                                               << QStringList{"R000:  " + QString(84, u'A'),
                                                              "     >>  " + QString(216, u'A')};
    }
    void receiveLogLines()
    {
        QFETCH(int, length);
        QFETCH(int, code);
        QFETCH(QStringList, expected);
        QCOMPARE(ReceiveLogLines(u'R', quint8(code), QString(length, u'A')), expected);
    }

    void serialTexts_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("condition");
        // Baud is passed in hundreds, so 192 is 19200. The closing 1 of the settings text is
        // constant; no column feeds it.
        QTest::newRow("defaults") << 192 << 0 << 8 << 0 << "19200,n,8,1"
                                  << " 19200bps     8bits\r\n No-Parity    DTR/DSR";
        QTest::newRow("odd xon") << 96 << 1 << 7 << 1 << "9600,o,7,1" << " 9600bps     7bits\r\n Odd-Parity    XON/XOFF";
        QTest::newRow("even keeps the layout") << 24 << 2 << 8 << 0 << "2400,e,8,1"
                                               << " 2400bps     8bits\r\n Even-Parity    DTR/DSR";
        // An unknown parity drops its field together with the comma in the settings text, while
        // the condition text keeps the spaces around the empty name.
        QTest::newRow("unknown parity left out") << 384 << 5 << 8 << 0 << "38400,8,1"
                                                 << " 38400bps     8bits\r\n     DTR/DSR";
    }
    void serialTexts()
    {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, bits);
        QFETCH(int, flow);
        QFETCH(QString, settings);
        QFETCH(QString, condition);
        QCOMPARE(SerialSettingsText(baud, parity, bits), settings);
        QCOMPARE(SerialConditionText(baud, parity, bits, flow), condition);
    }
};

// A core application object is enough here, since no widget is made. The moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
