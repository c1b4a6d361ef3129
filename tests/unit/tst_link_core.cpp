// The LAN panel texts, the reading of the LAN fields, the chunking of frames
// and the fixed lists of the interface dialog.
#include "link/core/IfSetLists.h"
#include "link/core/LanCore.h"

#include <QtTest>

using namespace vx;

// Checks the helpers behind the LAN panel and the interface dialog by plain values, with no
// window, socket or shared settings. The tests follow a LAN field from text to number, through
// rounding and the range check, to a complete set of ports and address. Others cover the panel
// captions, the cutting of hex digits into byte chunks, and the mapping between stored settings
// and list positions. No test depends on another, so their order does not matter.
class TestLinkCore : public QObject {
    Q_OBJECT
private slots:
    void addressTexts()
    {
        // MAC bytes are written as two upper-case hex digits, so 0x0A gives 0A, while IP octets
        // are decimal and unpadded.
        QCOMPARE(MacText({0x00, 0x0A, 0xFF, 0x10, 0x9B, 0x01}), QStringLiteral("00-0A-FF-10-9B-01"));
        QCOMPARE(IpText(std::array<quint8, 4>{127, 0, 255, 7}), QStringLiteral("127.0.255.7"));
        // The qint16 form is tested as well because ParseLanFields delivers its octets in that
        // type.
        QCOMPARE(IpText(std::array<qint16, 4>{127, 168, 1, 10}), QStringLiteral("127.168.1.10"));
        QCOMPARE(IpText(std::array<quint8, 4>{}), QStringLiteral("0.0.0.0"));
    }

    void panelTexts()
    {
        const std::array<quint8, 4> ip{127, 16, 0, 9};
        const std::array<quint8, 6> mac{0x02, 0x42, 0xAC, 0x11, 0x00, 0x0B};
        // The first argument picks the form: false gives the Host line without a MAC, true gives
        // the MAC without the Host line.
        QCOMPARE(LanHostCaption(false, ip, mac), QStringLiteral("Host\r\nIP = 127.16.0.9"));
        QCOMPARE(LanHostCaption(true, ip, mac), QStringLiteral("IP = 127.16.0.9\r\nMac= 02-42-AC-11-00-0B"));
        QCOMPARE(LanHostToolTip("vm"), QStringLiteral("Host Name = vm"));
        QCOMPARE(LanPrinterCaption({127, 0, 0, 1}, 9100, 9101),
                 QStringLiteral("IP=127.0.0.1\r\nSend Port=9100  Recv Port=9101"));
        QCOMPARE(LanErrorText(10061, "Connection refused"), QStringLiteral(" 10061  Connection refused"));
    }

    // Reads a number from the start of the text and skips blanks, even between digits, so "1 2"
    // gives 12. Text without a leading number gives 0 and no error, so a caller cannot tell it
    // from a typed 0.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "9100" << 9100.0;
        QTest::newRow("fraction") << "9100.6" << 9100.6;
        QTest::newRow("blanks around") << "  12 " << 12.0;
        QTest::newRow("blanks inside") << "1 2" << 12.0;
        QTest::newRow("trailing text") << "80abc" << 80.0;
        QTest::newRow("text first") << "abc80" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("negative") << "-5" << -5.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        // An exponent mark with no digits after it is dropped, leaving 7.
        QTest::newRow("exponent without digits") << "7e" << 7.0;
        QTest::newRow("point only") << "." << 0.0;
        QTest::newRow("leading point") << ".5" << 0.5;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // For doubles QCOMPARE allows a tiny relative difference, so 9100.6 need not match to the
        // last bit.
        QCOMPARE(LeadingNumber(text), value);
    }

    // Mind the column order: max stands before min. Rounding happens before the range check, so
    // 0.6 becomes 1 and is taken, while 9999.5 becomes 10000 and is refused.
    void lanField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("expected");  // -1: refused
        QTest::newRow("port 1") << "1" << 9999 << 1 << 1;
        QTest::newRow("port 9999") << "9999" << 9999 << 1 << 9999;
        QTest::newRow("port 0") << "0" << 9999 << 1 << -1;
        QTest::newRow("port 10000") << "10000" << 9999 << 1 << -1;
        QTest::newRow("port 9100.6 rounds up") << "9100.6" << 9999 << 1 << 9101;
        // Exact halves go to the even neighbour: 9100.5 gives 9100 and 9101.5 gives 9102. By the
        // same rule 0.5 gives 0, which is below the minimum of 1.
        QTest::newRow("half to even down") << "9100.5" << 9999 << 1 << 9100;
        QTest::newRow("half to even up") << "9101.5" << 9999 << 1 << 9102;
        QTest::newRow("half below 1 refused") << "0.5" << 9999 << 1 << -1;
        QTest::newRow("0.6 gives 1") << "0.6" << 9999 << 1 << 1;
        QTest::newRow("9999.5 rounds out") << "9999.5" << 9999 << 1 << -1;
        QTest::newRow("octet 255") << "255" << 255 << 1 << 255;
        QTest::newRow("octet 256") << "256" << 255 << 1 << -1;
        QTest::newRow("octet 255.5 rounds out") << "255.5" << 255 << 1 << -1;
        QTest::newRow("first octet 0") << "0" << 255 << 1 << -1;
        QTest::newRow("later octet 0") << "0" << 255 << 0 << 0;
        QTest::newRow("later octet 0.4") << "0.4" << 255 << 0 << 0;
        // Rounds to -1 and so falls below 0, whereas 0.4 rounds to 0 and is accepted.
        QTest::newRow("later octet -0.6") << "-0.6" << 255 << 0 << -1;
        QTest::newRow("later octet 256") << "256" << 255 << 0 << -1;
        QTest::newRow("negative") << "-3" << 255 << 1 << -1;
        QTest::newRow("text") << "x" << 255 << 1 << -1;
        // Far beyond the range of a double, so it must be refused and never reach a conversion to
        // int.
        QTest::newRow("huge exponent") << "1e999" << 9999 << 1 << -1;
        QTest::newRow("octet with text after") << "12a" << 255 << 1 << 12;
    }
    void lanField()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(int, min);
        QFETCH(int, expected);
        const auto v = LanFieldValue(text, max, min);
        // -1 can stand for a refusal because the minimum is 0 or 1 in these rows, so no accepted
        // value is negative.
        QCOMPARE(v.has_value() ? *v : -1, expected);
    }

    // One bad field refuses the whole set, so a caller never gets a partly valid address. Only the
    // first octet must be at least 1; the later ones may be 0.
    void lanFieldsAllOrNothing()
    {
        const auto ok = ParseLanFields("9100.6", "9101", {"127", "0.6", "0.6", "1"});
        QVERIFY(ok);
        QCOMPARE(ok->sendPort, 9101);
        QCOMPARE(ok->receivePort, 9101);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(ok->printerIp, (std::array<qint16, 4>{127, 1, 1, 1}));
        const auto loopback = ParseLanFields("9100", "9101", {"127", "0", "0", "1"});
        QVERIFY(loopback);
        QCOMPARE(loopback->printerIp, (std::array<qint16, 4>{127, 0, 0, 1}));
        QVERIFY(ParseLanFields("9100", "9101", {"10", "0", "0", "0"}));
        QVERIFY(!ParseLanFields("9100", "9101", {"0", "1", "1", "1"}));
        QVERIFY(!ParseLanFields("9100", "10000", {"127", "1", "1", "1"}));
    }

    // Two digits make one byte and a chunk holds at most 1000 bytes. So 2002 digits are 1001
    // bytes, cut into 1000 and 1, and a single digit gives no chunk.
    void chunks_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("7 digits") << 7 << QList<int>{3};
        QTest::newRow("2000 digits") << 2000 << QList<int>{1000};
        QTest::newRow("2002 digits") << 2002 << QList<int>{1000, 1};
        QTest::newRow("2001 digits: the odd digit is no chunk") << 2001 << QList<int>{1000};
        QTest::newRow("1 digit") << 1 << QList<int>{};
        QTest::newRow("5000 digits") << 5000 << QList<int>{1000, 1000, 500};
    }
    void chunks()
    {
        QFETCH(int, digits);
        QFETCH(QList<int>, sizes);
        QString hex;
        // The digits run from 0 to F and repeat, so the first two bytes must be 0x01 and 0x23 if
        // the pairs are taken in order.
        for (int i = 0; i < digits; ++i) hex += QChar(u"0123456789ABCDEF"[i % 16]);
        const QList<QByteArray> c = LanChunks(hex);
        QList<int> got;
        QByteArray all;
        for (const QByteArray& b : c) {
            got << int(b.size());
            all += b;
        }
        QCOMPARE(got, sizes);
        // The guard is needed for the row with one digit, where there is no byte to look at.
        if (!c.isEmpty()) QCOMPARE(quint8(all[0]), quint8(0x01));
        if (all.size() > 1) QCOMPARE(quint8(all[1]), quint8(0x23));
    }

    void dialogLists()
    {
        // value() gives an empty string past the end of the list, so a list that is too short
        // fails the comparison and does not stop the run.
        QCOMPARE(LptPortItems().value(2), QStringLiteral(" LPT3: (&h3BC)"));
        const QStringList delay = LptDelayItems();
        // One entry for each delay from 0 to 255, padded to four characters, so the position
        // equals the delay.
        QCOMPARE(delay.size(), 256);
        QCOMPARE(delay.first(), QStringLiteral("   0"));
        QCOMPARE(delay.last(), QStringLiteral(" 255"));
        QCOMPARE(ComPortItems().size(), 8);
        QCOMPARE(ComPortItems().last(), QStringLiteral(" COM8:"));
        QCOMPARE(ComBaudItems().value(0), QStringLiteral("  2,400bps"));
        QCOMPARE(ComBaudItems().value(4), QStringLiteral(" 38,400bps"));
        QCOMPARE(ComParityItems(), (QStringList{" Non", " Odd", " Even"}));
        QCOMPARE(ComBitLenItems(), (QStringList{" 7bits", " 8bits"}));
        QCOMPARE(ComContItems(), (QStringList{" DTR/DSR", " Xon/Xoff"}));
        const QStringList t = TimeOutItems();
        QCOMPARE(t.size(), 11);
        QCOMPARE(t.first(), QStringLiteral("  1 sec."));
        QCOMPARE(t.value(5), QStringLiteral(" 10 sec."));
        QCOMPARE(t.last(), QStringLiteral(" 60 sec."));
    }

    // Baud rates are stored in hundreds: 384 stands for 38,400bps. An unknown value lands on a
    // default position, so 1152 goes to 3 and comes back as 192, and a time-out of 4 comes back as
    // 3.
    void positions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("back");
        QTest::newRow("baud 24") << "baud" << 24 << 0 << 24;
        QTest::newRow("baud 384") << "baud" << 384 << 4 << 384;
        QTest::newRow("baud unknown") << "baud" << 1152 << 3 << 192;
        QTest::newRow("time-out 1") << "timeout" << 1 << 0 << 1;
        QTest::newRow("time-out 7") << "timeout" << 7 << 4 << 7;
        QTest::newRow("time-out 60") << "timeout" << 60 << 10 << 60;
        QTest::newRow("time-out unknown") << "timeout" << 4 << 2 << 3;
    }
    void positions()
    {
        QFETCH(QString, kind);
        QFETCH(int, value);
        QFETCH(int, position);
        QFETCH(int, back);
        // Any kind other than "baud" is taken as a time-out, so a new kind needs its own branch.
        if (kind == "baud") {
            QCOMPARE(ComBaudPosition(value), position);
            QCOMPARE(ComBaudFromPosition(position), back);
        } else {
            QCOMPARE(TimeOutPosition(value), position);
            QCOMPARE(TimeOutFromPosition(position), back);
        }
    }
};

// These helpers need no event loop or widgets, so no application object is created.
QTEST_APPLESS_MAIN(TestLinkCore)
#include "tst_link_core.moc"
