// The parallel link's IEEE 1284 reverse channel against a simulated
// peripheral: replies in nibble mode through ReceiveData, the device ID, and
// peripherals that refuse, stop half-way or never stop.
#include "tst_lpt_rig.h"

#include "link/Dispatch.h"
#include "link/LPTCont.h"
#include "link/LPTReverse.h"
#include "settings/OtherTab.h"

#include <QAction>
#include <QElapsedTimer>
#include <QListWidget>
#include <QtTest>

using namespace vx;
using hrv450::ParallelPeripheral;
using lpttest::Rig;
using lpttest::RigOptions;

namespace {
// Rows are read in display order, so comparing the result with a full list also catches a line too
// many.
QStringList recLines()
{
    QStringList out;
    QListWidget* l = Main().other.LstRecData;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// The receive buffer holds upper-case digits while toHex gives lower-case ones, and the
// comparisons are case-sensitive.
QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex().toUpper()); }

// The query pattern of the program: drain, send, wait, receive.
void query(const QString& frame, quint8 requestCode)
{
    // The first ReceiveData runs under code 0, for which missing data shows no box even in
    // management mode. Whatever it did pick up is then thrown away, so the buffer afterwards holds
    // nothing but the answer to this frame.
    Common.CommError = false;
    Common.RequestCode = 0;
    ReceiveData();
    Common.ReceiveBuffer.clear();
    // The code has to be in place before the second ReceiveData, which puts it in front of the
    // list line: 1 becomes "P001:  ".
    Common.RequestCode = requestCode;
    SendHex(frame);
    Wait(200);
    ReceiveData();
}
}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The tests that
// touch the link build their own Rig, so each row starts with a fresh peripheral and program;
// Common is global and is preset by hand where a test depends on it.
class TestLptReverse : public QObject {
    Q_OBJECT
private slots:
    void repliesComeBackInNibbleMode_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("requestCode");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("GS I 1") << "1D4901" << 1 << "75" << QStringList{"P001:  75"};
        QTest::newRow("GS I 3") << "1D4903" << 3 << "10" << QStringList{"P003:  10"};
        // An identity reply is the byte 5F, the text and a closing 00. "HRV-450" has 7 characters,
        // so this one is 9 bytes or 18 digits.
        const QString model = "5F" + hexOf("HRV-450") + "00";
        QTest::newRow("GS I 67") << "1D4943" << 67 << model << QStringList{"P067:  " + model};
        // Each of the four answers is 37 21, eight characters "0" or "1" and 00: 11 bytes, 22
        // digits. Together they make 88 digits, which still fit on one list line. The second
        // answer differs from the others, so an exchanged order would show.
        const QString memsw = "3721" + QString("30").repeated(8) + "00" + "3721" + QString("30").repeated(4) +
                              QString("31").repeated(4) + "00" + "3721" + QString("30").repeated(8) + "00" + "3721" +
                              QString("30").repeated(8) + "00";
        QTest::newRow("four memory switch reads") << "1D2845020004011D2845020004021D2845020004031D284502000404" << 253
                                                  << memsw << QStringList{"P253:  " + memsw};
        // More than 91 digits: one item of 84 and a continuation.
        const QString serial = "5F" + hexOf("0000012345") + "00";
        // Four serial replies of 24 digits and the model reply of 18 make 114 digits, so the list
        // shows 84 on the first line and the other 30 on the continuation.
        const QString longReply = serial.repeated(4) + model;
        QTest::newRow("five identity reads in one frame")
            << QString("1D4944").repeated(4) + "1D4943" << 68 << longReply
            << QStringList{"P068:  " + longReply.left(84), "     >>  " + longReply.mid(84)};
    }

    // One query is two complete reverse phases, the drain and the real read. The checks on the
    // peripheral's counters below therefore expect everything twice.
    void repliesComeBackInNibbleMode()
    {
        QFETCH(QString, frame);
        QFETCH(int, requestCode);
        QFETCH(QString, reply);
        QFETCH(QStringList, lines);
        Rig r;
        Main().other.LstRecData->clear();
        query(frame, quint8(requestCode));
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxTexts().join('|')));
        QVERIFY(!Common.CommError);
        // The buffer keeps the reply in one piece; the split into 84 digits and a rest concerns
        // the list alone.
        QCOMPARE(Common.ReceiveBuffer, reply);
        QCOMPARE(recLines(), lines);
        // Every reverse phase ends back in compatibility mode.
        QCOMPARE(r.peripheral.phase(), ParallelPeripheral::Phase::Compatibility);
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
        // Both ReceiveData calls ask for mode 0, nibble mode, even though the first finds nothing
        // to read. Each negotiation has its own termination.
        QCOMPARE(r.peripheral.negotiations(), (QList<quint8>{0, 0}));
        QCOMPARE(r.peripheral.terminations(), 2);
        QVERIFY(r.peripheral.pendingReply().isEmpty());
        // And a send may follow at once.
        SendHex(QStringLiteral("1B40"));
        QVERIFY(!Common.CommError);
        // The peripheral also still holds the bytes of the query frame, so only the end of what it
        // received is compared.
        QVERIFY(r.peripheral.received().endsWith("\x1b\x40"));
    }

    // The column "bytes" is what a single ReceiveData must take and "left" is what must remain
    // queued in the peripheral afterwards.
    void replyLength_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<int>("lptDelay");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("left");
        QTest::newRow("one byte") << 1 << false << 0 << 1 << 0;
        QTest::newRow("201 bytes") << 201 << false << 0 << 201 << 0;
        // One call stops after 201 bytes, and 250 - 201 = 49 stay with the peripheral instead of
        // being read and lost.
        QTest::newRow("250 bytes: cut after 201, rest stays") << 250 << false << 0 << 201 << 49;
        // Nothing is queued here, the peripheral just goes on offering bytes. The limit of 201 is
        // what ends the read.
        QTest::newRow("never ends") << 0 << true << 0 << 201 << 0;
        QTest::newRow("delay 255") << 30 << false << 255 << 30 << 0;
    }
    void replyLength()
    {
        QFETCH(int, queued);
        QFETCH(bool, endless);
        QFETCH(int, lptDelay);
        QFETCH(int, bytes);
        QFETCH(int, left);
        Rig r;
        Common.LptDelay = quint8(lptDelay);
        QByteArray data;
        // Steps of 7 modulo 256 do not repeat within 256 bytes, so all 250 values differ and a
        // skipped, doubled or exchanged byte cannot go unnoticed.
        for (int i = 0; i < queued; ++i) data.append(char(i * 7 + 1));
        r.peripheral.queueReply(data);
        r.peripheral.setEndlessReply(endless);
        Common.RequestCode = 255;
        // The preset digits show that ReceiveData appends to the buffer. With 201 bytes read the
        // size must be 2 + 402 = 404 digits.
        Common.ReceiveBuffer = QStringLiteral("AB");
        QElapsedTimer t;
        t.start();
        ReceiveData();
        QVERIFY2(t.elapsed() < vxtest::kHangGuardMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(Common.ReceiveBuffer.size(), 2 + 2 * bytes);
        QVERIFY(Common.ReceiveBuffer.startsWith(QStringLiteral("AB")));
        // In the endless row "data" is empty, so there is nothing to compare with and the length
        // check has to do.
        if (!endless) QCOMPARE(Common.ReceiveBuffer.mid(2), hexOf(data.left(bytes)));
        QCOMPARE(r.peripheral.pendingReply().size(), left);
        QCOMPARE(r.peripheral.phase(), ParallelPeripheral::Phase::Compatibility);
        QVERIFY(r.boxes().boxes.isEmpty());
    }

    // A device ID block starts with a two-byte length, high byte first, that counts itself.
    // Announcing 5 therefore leaves 3 characters, and 0, 1 or 2 leave none.
    void deviceId_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << QByteArray() << "MFG:HRV;CMD:ESC/POS;MDL:HRV-450;CLS:PRINTER;";
        // The explicit size is needed because the literal contains zero bytes, at which the
        // constructor would otherwise stop.
        QTest::newRow("length 0") << QByteArray("\x00\x00MFG:X;", 8) << "";
        QTest::newRow("length 1") << QByteArray("\x00\x01MFG:X;", 8) << "";
        QTest::newRow("length 2") << QByteArray("\x00\x02MFG:X;", 8) << "";
        QTest::newRow("length 3") << QByteArray("\x00\x03MFG:X;", 8) << "M";
        // A first byte other than 00 gives no text at all, although 0108h would announce more than
        // enough.
        QTest::newRow("high length byte set") << QByteArray("\x01\x08MFG:X;", 8) << "";
        // The literal is split because a hex escape swallows all hex digits that follow it:
        // "\x7fB" would be one escape. Length 7 leaves the five bytes 41 01 7F 42 E0, and those
        // outside 20 to 7E turn into question marks.
        QTest::newRow("unprintable bytes") << QByteArray("\x00\x07" "A\x01\x7f" "B\xe0", 7) << "A??B?";
        QTest::newRow("longer than announced") << QByteArray("\x00\x05MFG:X;", 8) << "MFG";
    }
    void deviceId()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, text);
        Rig r;
        // An empty block in the table means that the peripheral keeps its default ID. Passing it
        // on would mean a peripheral without one, which deviceIdFailures covers.
        if (!block.isEmpty()) r.peripheral.setDeviceIdBlock(block);
        Common.ReceiveBuffer = QStringLiteral("01");
        Main().other.LstRecData->clear();
        QCOMPARE(LPTGetDeviceID(), text);
        // A single negotiation with request value 4, which asks for the device ID in nibble mode;
        // a plain reply read uses 0.
        QCOMPARE(r.peripheral.negotiations(), QList<quint8>{4});
        QCOMPARE(r.peripheral.phase(), ParallelPeripheral::Phase::Compatibility);
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
        // Nothing goes to the receive buffer or the list.
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("01"));
        QVERIFY(recLines().isEmpty());
        QVERIFY(r.boxes().boxes.isEmpty());
    }

    void deviceNameCommand_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << false << "Device Name = MFG:HRV;CMD:ESC/POS;MDL:HRV-450;CLS:PRINTER;";
        QTest::newRow("ja") << true
                            << QString::fromUtf8("デバイス名 ＝ ") + "MFG:HRV;CMD:ESC/POS;MDL:HRV-450;CLS:PRINTER;";
    }
    void deviceNameCommand()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        RigOptions o;
        o.japanese = japanese;
        Rig r(o);
        // Set beforehand so that the last check proves the command itself clears it.
        Common.CommError = true;
        // Triggering a disabled action does nothing, so this is checked first; otherwise the
        // failure would show up as a missing box.
        QVERIFY(Main().MnuFileSendDeviceName->isEnabled());
        Main().MnuFileSendDeviceName->trigger();
        QCOMPARE(r.boxes().titles(), QStringList{"Device Name"});
        QCOMPARE(r.boxTexts(), QStringList{text});
        QCOMPARE(r.boxes().boxes[0].style, unsigned(vbOKOnly | vbInformation));
        QVERIFY(!Common.CommError);
    }

    // Peripherals that do not play along. Management mode shows the boxes;
    // normal mode says nothing and leaves CommError alone.
    void receiveFailures_data()
    {
        // The fault is a small code: "refuse" switches IEEE 1284 off, an added "+pe" also takes
        // the paper out, and "stall-low-N" or "stall-high-N" stops the handshake at nibble N.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("special");
        QTest::addColumn<int>("requestCode");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("commError");
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("japanese");
        // Compatibility idle status D8h: (D8h AND 78h) + 3 = 5Bh.
        QTest::newRow("no IEEE 1284") << "refuse" << true << 7 << QStringList{"Negotiation"}
                                      << QStringList{"Failed to Negitiation.  Code=5B   n= 7"} << true << "" << false;
        QTest::newRow("no IEEE 1284, request 112")
            << "refuse" << true << 112 << QStringList{"Negotiation"}
            << QStringList{"Failed to Negitiation.  Code=5B   n= 112"} << true << "" << false;
        // Paper end adds 20h to the idle status, D8h to F8h, so the code becomes (F8h AND 78h) + 3
        // = 7Bh.
        QTest::newRow("no IEEE 1284, paper end") << "refuse+pe" << true << 7 << QStringList{"Negotiation"}
                                                 << QStringList{"Failed to Negitiation.  Code=7B   n= 7"} << true << "" << false;
        QTest::newRow("no IEEE 1284, normal mode") << "refuse" << false << 7 << QStringList{} << QStringList{}
                                                   << false << "" << false;
        // Finding no data is reported but is no communication error, unlike the failed negotiation
        // above.
        QTest::newRow("no data") << "" << true << 7 << QStringList{"Receive Data"}
                                 << QStringList{"No receive Data   n= 7"} << false << "" << false;
        QTest::newRow("no data (ja)") << "" << true << 7 << QStringList{"Receive Data"}
                                      << QStringList{QString::fromUtf8("受信データはありません。   n= 7")} << false << ""
                                      << true;
        QTest::newRow("no IEEE 1284 (ja)") << "refuse" << true << 9 << QStringList{"Negotiation"}
                                           << QStringList{QString::fromUtf8("ネゴシエーションに失敗しました。  Code=5B   n= 9")}
                                           << true << "" << true;
        // Codes 0 and 255 stay silent when nothing arrives, even in management mode.
        QTest::newRow("no data, flush code 0") << "" << true << 0 << QStringList{} << QStringList{} << false << "" << false;
        QTest::newRow("no data, receive command 255") << "" << true << 255 << QStringList{} << QStringList{}
                                                      << false << "" << false;
        QTest::newRow("no data, normal mode") << "" << false << 7 << QStringList{} << QStringList{} << false << "" << false;
        // Nibbles count from 0, two to a byte, so 2 and 3 are the halves of the second byte.
        // Either way only the first byte, 11, is complete.
        QTest::newRow("stops before the second byte") << "stall-low-2" << true << 7 << QStringList{}
                                                      << QStringList{} << false << "11" << false;
        QTest::newRow("stops inside the second byte") << "stall-low-3" << true << 7 << QStringList{}
                                                      << QStringList{} << false << "11" << false;
        // Nibble 4 is the first half of the third byte. Half a byte is dropped, so 11 22 remain.
        QTest::newRow("holds nAck low inside the third byte") << "stall-high-4" << true << 7 << QStringList{}
                                                              << QStringList{} << false << "1122" << false;
        // At nibble 5 both halves of the third byte have been read when nAck fails to rise again,
        // so the byte counts and the read ends after it.
        QTest::newRow("holds nAck low after the third byte: it is the last")
            << "stall-high-5" << true << 7 << QStringList{} << QStringList{} << false << "112233" << false;
        QTest::newRow("stops at once") << "stall-low-0" << true << 7 << QStringList{} << QStringList{} << false
                                       << "" << false;
    }
    void receiveFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, special);
        QFETCH(int, requestCode);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, texts);
        QFETCH(bool, commError);
        QFETCH(QString, received);
        QFETCH(bool, japanese);
        RigOptions o;
        o.special = special;
        o.japanese = japanese;
        Rig r(o);
        if (fault.startsWith("refuse")) r.peripheral.setIeee1284(false);
        if (fault.endsWith("+pe")) r.peripheral.setPaperEnd(true);
        if (fault.startsWith("stall")) {
            r.peripheral.queueReply(QByteArray("\x11\x22\x33\x44", 4));
            // The word names the level that nAck never reaches: "low" means it does not fall to
            // announce a nibble, "high" means it stays low afterwards.
            const auto how = fault.contains("low") ? ParallelPeripheral::Stall::NoAckLow
                                                   : ParallelPeripheral::Stall::NoAckHigh;
            r.peripheral.setStall(fault.section('-', 2).toInt(), how);
        }
        Main().other.LstRecData->clear();
        Common.RequestCode = quint8(requestCode);
        Common.ReceiveBuffer = QStringLiteral("AA");
        Common.CommError = false;
        QElapsedTimer t;
        t.start();
        ReceiveData();
        QVERIFY2(t.elapsed() < vxtest::kHangGuardMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(r.boxes().titles(), titles);
        QCOMPARE(r.boxTexts(), texts);
        for (const auto& b : r.boxes().boxes)
            QCOMPARE(b.style, unsigned(vbOKOnly | (b.title == "Negotiation" ? vbExclamation : vbInformation)));
        QCOMPARE(Common.CommError, commError);
        QCOMPARE(Common.ReceiveBuffer, "AA" + received);
        // The line carries the request code padded to three digits, for example "P007:  1122".
        // Without a complete byte no line is added, and the "AA" that was in the buffer before
        // does not appear.
        QCOMPARE(recLines(), received.isEmpty() ? QStringList{} : QStringList{"P" + QString::number(requestCode).rightJustified(3, '0') + ":  " + received});
        // Back in compatibility mode whatever happened: the next frame goes out.
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
        // Stall and paper end are taken away for the closing send. A refusal of IEEE 1284 may
        // stay, since sending forward does not need the negotiation.
        r.peripheral.setStall(-1, ParallelPeripheral::Stall::None);
        r.peripheral.setPaperEnd(false);
        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(!Common.CommError);
        QVERIFY(r.peripheral.received().endsWith("\x1b\x40"));
    }

    void deviceIdFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        // The same failure as in ReceiveData, but the text has no "n=" part, because no request
        // code belongs to this read.
        QTest::newRow("no IEEE 1284") << "refuse" << false << "Negotiation" << "Failed to Negitiation.  Code=5B"
                                      << "";
        QTest::newRow("no IEEE 1284 (ja)") << "refuse" << true << "Negotiation"
                                           << QString::fromUtf8("ネゴシエーションに失敗しました。  Code=5B") << "";
        QTest::newRow("no device ID") << "empty" << false << "Receive Data" << "Failed to receive Device name."
                                      << "";
        QTest::newRow("no device ID (ja)") << "empty" << true << "Receive Data"
                                           << QString::fromUtf8("デバイス名の取得に失敗しました。") << "";
        // The bytes before the stop stay: 00 2E "M", then the fourth byte is dropped.
        QTest::newRow("stops in the fourth byte") << "stall7" << false << "" << "" << "M";
        // Nibble 3 is the second half of the length's low byte. Only 00 arrives whole, which is
        // too short for any text.
        QTest::newRow("stops in the second byte") << "stall3" << false << "" << "" << "";
    }
    void deviceIdFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, japanese);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, id);
        RigOptions o;
        o.japanese = japanese;
        Rig r(o);
        if (fault == "refuse") r.peripheral.setIeee1284(false);
        if (fault == "empty") r.peripheral.setDeviceIdBlock({});
        if (fault.startsWith("stall"))
            r.peripheral.setStall(fault.mid(5).toInt(), ParallelPeripheral::Stall::NoAckLow);
        Common.CommError = false;
        // The default ID announces 2Eh = 46 bytes, 44 characters and the length itself. A text cut
        // short by the stop is still returned rather than rejected.
        QCOMPARE(LPTGetDeviceID(), id);
        QCOMPARE(r.boxes().titles(), title.isEmpty() ? QStringList{} : QStringList{title});
        QCOMPARE(r.boxTexts(), text.isEmpty() ? QStringList{} : QStringList{text});
        QVERIFY(!Common.CommError);  // the device ID read leaves it alone
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
    }

    void deviceIdText_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two bytes") << "0004" << "";
        // Five digits are the length and half a character; the half is dropped.
        QTest::newRow("five digits") << "00044" << "";
        QTest::newRow("one character") << "000341" << "A";
        QTest::newRow("not 00 first") << "010341" << "";
        // The limits of the printable range: 20 and 7E are kept, 1F and 80 are replaced.
        QTest::newRow("controls and high bytes") << "0006201F7E80" << " ?~?";
    }
    // DeviceIdText works on the digits alone, so no rig is needed.
    void deviceIdText()
    {
        QFETCH(QString, hex);
        QFETCH(QString, text);
        QCOMPARE(DeviceIdText(hex), text);
    }

    // The counted polls bound every loop: a peripheral that never answers
    // costs a bounded number of status reads, with no hang.
    void pollsAreBounded()
    {
        Rig r;
        r.peripheral.setIeee1284(false);
        // Cleared so that the count covers this negotiation and not the status reads made since
        // the program started.
        r.trace.clear();
        // The failure code is the return value itself, the same 5B that the message box shows; 0
        // means success.
        QCOMPARE(int(LPTNegotiate(0)), 0x5B);
        QVERIFY(r.trace.statusReads <= 100001 + 50);
        LPTTerminate();
        r.peripheral.setIeee1284(true);
        r.peripheral.queueReply(QByteArray(1, '\x42'));
        // The first nibble is announced but never finished, so no byte completes and the read
        // below must return an empty string once its poll runs out.
        r.peripheral.setStall(0, ParallelPeripheral::Stall::NoAckHigh);
        QCOMPARE(int(LPTNegotiate(0)), 0);
        r.trace.clear();
        QCOMPARE(LPTReadNibbleData(0), QString());
        QVERIFY2(r.trace.statusReads <= 50000 + 10, qPrintable(QString::number(r.trace.statusReads)));
        LPTTerminate();
        QCOMPARE(int(r.peripheral.readControl()), 0xCC);
    }
};

QTEST_MAIN(TestLptReverse)
#include "tst_lpt_reverse.moc"
