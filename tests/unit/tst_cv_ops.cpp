// Receiving and registering the customized values over a fake serial line
// whose far end answers with scripted replies: the boxes of the tab, the
// record, the message boxes in both languages, the frames and the progress.
#include "TestSupport.h"

#include "link/LinkControl.h"
#include "link/core/HexCodec.h"
#include "platform/core/SerialControl.h"
#include "settings/CvOperations.h"
#include "settings/CvTab.h"
#include "settings/core/CvFrames.h"
#include "settings/core/CvState.h"
#include "shell/DlgAtReg.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
const QByteArray kModelQuery("\x1d\x49\x01", 3);
// Literal copies: the frames of the core are checked in their own suite.
const QByteArray kUserQuery = QByteArray::fromHex(
    "1D2845020006051D2845020006061D2845020006741D2845020006611D284502000675"
    "1D2845020006CF1D2845020006C91D2845020006CA");
const QByteArray kSerialQuery = QByteArray::fromHex("1D284502000C011D284502000C021D284502000C031D284502000C04");
const QByteArray kMgmtQuery = QByteArray::fromHex(
    "1D2845020006CE1D2845020006CB1D2845020006D01D2845020006CC1D2845020006CD1D2845020006D21D2845020006D3");
const QByteArray kEnter = QByteArray::fromHex("1D2845030001494E");
const QByteArray kLeave = QByteArray::fromHex("1D28450400024F5554");

// The closing zero is appended as a character; inside a string literal it would just end the C
// string and be lost.
QByteArray fn6(const char* a, const char* v) { return "\x37\x27" + QByteArray(a) + "\x1f" + QByteArray(v) + '\0'; }
QByteArray fn12(const char* a, const char* v) { return "\x37\x33" + QByteArray(a) + "\x1f" + QByteArray(v) + '\0'; }

// 207 answers in milliseconds here. 200 is stored as level 4, the same as the plain 4 that a
// printer may send instead.
QByteArray defaultUser()
{
    return fn6("5", "0") + fn6("6", "9") + fn6("116", "1") + fn6("97", "2") + fn6("117", "80") + fn6("207", "200") +
           fn6("201", "1") + fn6("202", "1");
}
QByteArray defaultSerial() { return fn12("1", "19200") + fn12("2", "0") + fn12("3", "0") + fn12("4", "8"); }
QByteArray defaultMgmt()
{
    return fn6("206", "60") + fn6("203", "8") + fn6("208", "0") + fn6("204", "8") + fn6("205", "0") +
           fn6("210", "201") + fn6("211", "123");
}

const QString kAllUserLines = "Data Error fn=6,a=  5\r\nData Error fn=6,a=  6\r\nData Error fn=6,a=116\r\n"
                              "Data Error fn=6,a=201\r\nData Error fn=6,a=202\r\nData Error fn=6,a=207\r\n"
                              "Data Error fn=6,a= 97\r\nData Error fn=6,a=117\r\n";

// A fake serial line whose far end answers the model query and the three
// read frames with set replies, and notes the progress and the window's
// state whenever a frame has been written.
struct Rig : vxtest::FakeLine {
    QByteArray userReply = defaultUser();
    QByteArray serialReply = defaultSerial();
    QByteArray mgmtReply = defaultMgmt();
    QList<int> progressAtFrames;
    QList<bool> enabledAtFrames;
    explicit Rig(bool special = false, bool japanese = false) : FakeLine(special, japanese)
    {
        onByte = [this] {
            const QByteArray& w = serial->written;
            auto noteFrame = [this] {
                progressAtFrames << program->window().progress();
                enabledAtFrames << program->window().isEnabled();
            };
            // The comma keeps both steps under the if, so progress and window state are noted just
            // for a matching frame.
            if (w.endsWith(kUserQuery)) serial->input += userReply, noteFrame();
            if (w.endsWith(kSerialQuery)) serial->input += serialReply, noteFrame();
            if (w.endsWith(kMgmtQuery)) serial->input += mgmtReply, noteFrame();
            if (w.endsWith(kLeave)) noteFrame();
        };
    }
    CvTab& t() { return program->window().cv; }
    // Removes one model query from the front if there is one, so the same frame check serves with
    // the model check on or off.
    QByteArray afterModelQuery() const
    {
        QByteArray w = serial->written;
        if (w.startsWith(kModelQuery)) w.remove(0, kModelQuery.size());
        return w;
    }
    // The list position of every box, in record order.
    QList<int> positions()
    {
        QList<int> out;
        for (int i = 0; i < kCvCount; ++i) out << t().Boxes[i]->currentIndex();
        return out;
    }
    void select(CvIndex i, int position) { t().Boxes[i]->setCurrentIndex(position); }
};

// Gives the positions the boxes must have if they show the record. Comparing them with
// Rig::positions() checks the display of every value at once.
QList<int> recordPositions()
{
    QList<int> out;
    for (int i = 0; i < kCvCount; ++i) out << CvListPosition(i, Cv.CvValues[i]);
    return out;
}
}  // namespace

// The tests press the tab's own buttons, CmdCV[1] to receive and CmdCV[2] to register, and then
// compare the bytes written, the message boxes, the tab's boxes and the record. Answers to message
// boxes are scripted before the click. Cv and Common are shared program state, which the tests
// both prepare and check.
class TestCvOps : public QObject {
    Q_OBJECT
private slots:
    // ---- receive

    void receiveDefaults()
    {
        Rig r;
        // Every box away from what the printer reports.
        for (int i = 0; i < kCvCount; ++i) r.select(CvIndex(i), 1);
        // The record starts off wrong as well, so the 100% seen afterwards must come from the
        // reply and not from old data.
        Cv.CvValues[CvDensity] = 0;
        r.t().CmdCV[1]->click();
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxes().titles().join(',')));
        // Outside management mode the third group is not asked for.
        QCOMPARE(r.afterModelQuery(), kUserQuery + kSerialQuery);
        QCOMPARE(r.t().CboCVDensity->currentText(), QStringLiteral(" 100%"));
        QCOMPARE(r.t().LblCVDensityPaper->text(), QStringLiteral("(F230AA)"));
        QCOMPARE(r.t().CboCVSpeed->currentText(), QStringLiteral(" Level 9"));
        QCOMPARE(r.t().CboCVPaper->currentText(), QStringLiteral(" Single"));
        QCOMPARE(r.t().CboCVHeadDivision->currentText(), QStringLiteral(" 2 divisions"));
        QCOMPARE(r.t().CboCVPaperWidth->currentText(), QStringLiteral(" 80mm"));
        QCOMPARE(r.t().CboCVPNE->currentText(), QStringLiteral(" 200ms"));
        QCOMPARE(r.t().CboCVAckPosition->currentText(), QStringLiteral(" in Busy"));
        QCOMPARE(r.t().CboCVBufferBusy->currentIndex(), 0);
        QCOMPARE(r.t().CboCVBaud->currentText(), QStringLiteral(" 19200 bps"));
        QCOMPARE(r.t().CboCVBitLen->currentText(), QStringLiteral(" 8 bits"));
        // Values the printer was not asked for show the record again.
        QCOMPARE(r.positions(), recordPositions());
        // Progress stands at 50 when the user frame has been written and at 70 after the serial
        // one. The window is disabled at both moments and enabled again at the end.
        QCOMPARE(r.progressAtFrames, (QList<int>{50, 70}));
        QCOMPARE(r.enabledAtFrames, (QList<bool>{false, false}));
        // A receive leaves 254 here, while a registration leaves the 1 of its model check.
        QCOMPARE(Common.RequestCode, quint8(254));
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QVERIFY(r.w().isEnabled());
        QVERIFY(!AtRegDialog());
    }

    void receiveManagementGroup_data()
    {
        QTest::addColumn<bool>("regist");
        QTest::newRow("Regist not ticked") << false;
        QTest::newRow("Regist ticked") << true;
    }
    void receiveManagementGroup()
    {
        QFETCH(bool, regist);
        Rig r(true);
        // The tick matters for registering alone: in management mode the receive asks for the
        // third group with or without it.
        r.t().ChkCVRegistSpecial->setChecked(regist);
        // Each value differs from the default reply, so a mix-up with the defaults would show. The
        // lf values are their own list positions: 203 with 18 selects entry 18, 204 with 255 entry
        // 255.
        r.mgmtReply = fn6("206", "35") + fn6("203", "18") + fn6("208", "12") + fn6("204", "255") +
                      fn6("205", "2") + fn6("210", "198") + fn6("211", "126");
        r.t().CmdCV[1]->click();
        QVERIFY2(r.boxes().boxes.isEmpty(), qPrintable(r.boxes().titles().join(',')));
        QCOMPARE(r.afterModelQuery(), kUserQuery + kSerialQuery + kMgmtQuery);
        QCOMPARE(r.progressAtFrames, (QList<int>{50, 70, 90}));
        QCOMPARE(r.t().CboCVHeadHeat->currentText(), QStringLiteral(" 35 deg."));
        QCOMPARE(r.t().CboCVLFStart->currentIndex(), 12);
        QCOMPARE(r.t().CboCVLFPower->currentIndex(), 18);
        QCOMPARE(r.t().CboCVLFCover->currentIndex(), 255);
        QCOMPARE(r.t().CboCVLFCut->currentText(), QStringLiteral("   2 dots"));
        QCOMPARE(r.t().CboCVHighVolt->currentIndex(), 198);
        QCOMPARE(r.t().CboCVLowVolt->currentIndex(), 126);
        // 209 is neither asked for nor answered, so the second density must still hold its start
        // value.
        QCOMPARE(int(Cv.CvValues[Cv2ndDensity]), int(kCv2ndDensityAtStart));
    }

    void receiveFaults_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("askedSerial");

        const QStringList cv{"Customized value"};
        // A silent printer gives one box per group asked: the empty user reply does not keep the
        // serial request from being sent.
        QTest::newRow("no reply at all")
            << false << false << QByteArray() << QByteArray() << QStringList{"Customized value", "Serial I/F Condition"}
            << QStringList{kAllUserLines,
                           "Data Error fn=12,a=1\r\nData Error fn=12,a=2\r\nData Error fn=12,a=3\r\n"
                           "Data Error fn=12,a=4\r\n"}
            << true;
        // The replace changes the width alone, since no other piece of the default reply contains
        // 80. One box lists both refused values.
        QTest::newRow("density 9 and width 57")
            << false << false << fn6("5", "9") + defaultUser().mid(fn6("5", "0").size()).replace("80", "57")
            << defaultSerial() << cv
            << QStringList{"Data Error fn=6,a=  5\r\nData Error fn=6,a=117\r\n"} << true;
        QTest::newRow("density missing, Japanese")
            << false << true << defaultUser().mid(fn6("5", "0").size()) << defaultSerial() << cv
            << QStringList{QStringLiteral("データエラー fn=6,a=  5\r\n")} << true;
        // Three bytes less leaves the last piece without its 1F, value and 00. The reply no longer
        // ends in 00, so its seven complete pieces are not used either.
        const QByteArray cut = defaultUser().left(defaultUser().size() - 3);
        QTest::newRow("cut inside the last piece")
            << false << false << cut << defaultSerial() << cv << QStringList{kAllUserLines} << true;
        // The raw hex follows the lines in the user box. The management group is asked too, but it
        // answers in full and adds no box.
        QTest::newRow("cut inside the last piece, management mode shows it raw")
            << true << false << cut << defaultSerial() << cv << QStringList{kAllUserLines + bytesToHex(cut)} << true;
        // All eight values are taken before a=12 stops the parse. A box still appears, with an
        // empty text.
        QTest::newRow("extra piece: a box without lines")
            << false << false << defaultUser() + fn6("12", "1") << defaultSerial() << cv << QStringList{""} << true;
        QTest::newRow("extra piece, management mode: still no lines")
            << true << false << defaultUser() + fn6("12", "1") << defaultSerial() << cv << QStringList{""} << true;
        // Parity 5 is out of range, so a=2 is listed alone; the serial values around it are still
        // taken.
        QTest::newRow("parity 5")
            << false << false << defaultUser() << defaultSerial().replace("\x37\x33\x32\x1f\x30", "\x37\x33\x32\x1f\x35")
            << QStringList{"Serial I/F Condition"} << QStringList{"Data Error fn=12,a=2\r\n"} << true;
        // The last byte is 55, so the reply is refused whole. Outside management mode its raw text
        // stays out of the box.
        QTest::newRow("long junk")
            << false << false << QByteArray(60000, '\x55') << defaultSerial() << cv << QStringList{kAllUserLines}
            << true;
    }
    void receiveFaults()
    {
        QFETCH(bool, special);
        QFETCH(bool, japanese);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, serial);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, texts);
        QFETCH(bool, askedSerial);
        Rig r(special, japanese);
        r.userReply = user;
        r.serialReply = serial;
        r.mgmtReply = defaultMgmt();
        const auto before = Cv.CvValues;
        r.t().CmdCV[1]->click();
        QStringList gotTitles, gotTexts;
        for (const MsgBoxRequest& b : r.boxes().boxes) {
            gotTitles << b.title;
            gotTexts << b.text;
            QCOMPARE(b.style, unsigned(vbOKOnly | vbInformation));
        }
        QCOMPARE(gotTitles, titles);
        QCOMPARE(gotTexts, texts);
        QCOMPARE(r.afterModelQuery().contains(kSerialQuery), askedSerial);
        // What did not arrive keeps the record's value, and the boxes show the record.
        if (user.isEmpty()) QCOMPARE(Cv.CvValues, before);
        QCOMPARE(r.positions(), recordPositions());
        QVERIFY(r.w().isEnabled());
    }

    void receiveValuesKeptWhenRefused()
    {
        Rig r;
        Cv.CvValues[CvSpeed] = 3;
        Cv.CvValues[CvPaperWidth] = 60;
        // One reply with several outcomes: 65533 is -3 and becomes position 3 (85%), X is refused
        // so the speed keeps 3, and 257 means two colours. The width is not answered at all and
        // keeps 60.
        r.userReply = fn6("5", "65533") + fn6("6", "X") + fn6("116", "257");
        r.t().CmdCV[1]->click();
        QCOMPARE(int(Cv.CvValues[CvDensity]), 3);
        QCOMPARE(r.t().CboCVDensity->currentText(), QStringLiteral("  85%"));
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 3);
        QCOMPARE(int(Cv.CvValues[CvPaperColor]), 2);
        QCOMPARE(r.t().CboCVPaper->currentText(), QStringLiteral(" 2 Colors"));
        QCOMPARE(r.t().CboCVPaperWidth->currentText(), QStringLiteral(" 60mm"));
    }

    void receiveClosedLink()
    {
        Rig r;
        // Without the model check the receive itself is the first to meet the closed link.
        r.w().MnuSetModelCheck->setChecked(false);
        CloseLink();
        // Drops boxes shown so far, so that the counts below cover the receive alone.
        r.boxes().clear();
        const auto before = Cv.CvValues;
        // Moves the speed box off the record, so the comparison of positions proves that the boxes
        // are redrawn from the record even after a failed receive.
        r.select(CvSpeed, 0);
        r.t().CmdCV[1]->click();
        QStringList t = r.boxes().titles();
        // On a closed link the user group is reported with all its lines, but the serial group is
        // no longer tried. A silent printer on an open link differs: there both groups report.
        QCOMPARE(t.count(QStringLiteral("Customized value")), 1);
        QVERIFY(!t.contains(QStringLiteral("Serial I/F Condition")));
        QCOMPARE(r.boxes().boxes.last().text, kAllUserLines);
        QCOMPARE(Cv.CvValues, before);
        QCOMPARE(r.positions(), recordPositions());
        QVERIFY(Common.CommError);
        QVERIFY(r.w().isEnabled());
    }

    // The Windows-driver link cannot receive: its own box, nothing sent, the
    // eight user values listed, and the other groups not asked.
    void receiveOnDriverLink()
    {
        // Management mode is on, so all three groups would be asked if the link allowed it.
        Rig r(true);
        r.w().MnuSetModelCheck->setChecked(false);
        Common.Interface = IfWinDriver;
        const auto before = Cv.CvValues;
        r.t().CmdCV[1]->click();
        // Set back before the checks, because a failing QCOMPARE leaves the function at once and
        // would skip a later line.
        Common.Interface = IfSerial;
        QCOMPARE(r.boxes().titles(), (QStringList{"Port Open", "Customized value"}));
        QCOMPARE(r.boxes().boxes[1].text, kAllUserLines);
        QVERIFY(r.serial->written.isEmpty());
        QCOMPARE(Cv.CvValues, before);
        QVERIFY(r.w().isEnabled());
    }

    void receiveModelRefused()
    {
        Rig r;
        // The model check refuses 0x35 and puts up its question. The answer No ends the receive
        // before any read frame is sent, so the written bytes stop at the model query.
        r.modelReply = QByteArray(1, '\x35');
        r.select(CvSpeed, 0);
        r.t().CmdCV[1]->click();  // the default answer: No
        QCOMPARE(r.boxes().titles(), QStringList{"Register"});
        QCOMPARE(r.serial->written, kModelQuery);
        QVERIFY(Common.CancelFlag);
        QCOMPARE(r.t().CboCVSpeed->currentIndex(), 0);  // nothing shown
        QVERIFY(r.w().isEnabled());
    }

    void receiveWithoutModelCheck()
    {
        Rig r;
        r.w().MnuSetModelCheck->setChecked(false);
        // The reply that stops the receive in the test above has no effect here, because with the
        // check off the query is not sent.
        r.modelReply = QByteArray(1, '\x35');
        r.t().CmdCV[1]->click();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(r.serial->written, kUserQuery + kSerialQuery);
    }

    // ---- register

    void registerNothingTicked_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal") << false;
        QTest::newRow("management, Regist ticked") << true;
    }
    void registerNothingTicked()
    {
        QFETCH(bool, special);
        Rig r(special);
        r.t().ChkCVRegist->setChecked(false);
        r.t().ChkCVRegistIF->setChecked(false);
        // This tick does not count by itself, even in management mode. Without one of the first
        // two the click ends before the confirmation box, and the changed speed box does not reach
        // the record.
        r.t().ChkCVRegistSpecial->setChecked(true);
        r.select(CvSpeed, 0);
        const auto before = Cv.CvValues;
        r.t().CmdCV[2]->click();
        QVERIFY(r.boxes().boxes.isEmpty());
        QVERIFY(r.serial->written.isEmpty());
        QCOMPARE(Cv.CvValues, before);
        QVERIFY(!AtRegDialog());
    }

    void registerConfirmation_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("English, Cancel") << false << int(vbCancel) << "Registering the customization value to the printer.";
        QTest::newRow("Japanese, Cancel") << true << int(vbCancel)
                                          << QStringLiteral("カスタマイズバリューをプリンターに登録します。");
        QTest::newRow("English, OK") << false << int(vbOK) << "Registering the customization value to the printer.";
    }
    void registerConfirmation()
    {
        QFETCH(bool, japanese);
        QFETCH(int, answer);
        QFETCH(QString, text);
        Rig r(false, japanese);
        r.boxes().script << MsgBoxResult(answer);
        const auto before = Cv.CvValues;
        r.select(CvSpeed, 0);
        r.t().CmdCV[2]->click();
        QVERIFY(!r.boxes().boxes.isEmpty());
        const MsgBoxRequest ask = r.boxes().boxes[0];
        QCOMPARE(ask.title, QStringLiteral("CV Register"));
        QCOMPARE(ask.text, text);
        // The second button, Cancel, is the default, so confirming without a choice writes nothing
        // to the printer.
        QCOMPARE(ask.style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        QCOMPARE(r.boxes().boxes.size(), 1);
        if (answer == vbOK) {
            // The expected frame is built from the record after the click, so it also shows that
            // the box values were taken over before the frame was made.
            QCOMPARE(r.serial->written, kModelQuery + hexToBytes(CvRegisterFrame(Cv.CvValues, {true, true, false}, false)));
            // Position 0 of the speed list stands for value 1; position and stored value are not
            // the same number.
            QCOMPARE(int(Cv.CvValues[CvSpeed]), 1);
        } else {
            QVERIFY(r.serial->written.isEmpty());
            QCOMPARE(Cv.CvValues, before);
        }
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }

    void registerDefaults()
    {
        Rig r;
        SetCVInitialValue();
        r.boxes().script << vbOK;
        r.t().CmdCV[2]->click();
        const QByteArray frame = r.afterModelQuery();
        QCOMPARE(frame.size(), 125);
        QCOMPARE(bytesToHex(frame), CvRegisterFrame(CvDefaultValues(), {true, true, false}, false));
        QVERIFY(r.serial->written.startsWith(kModelQuery));
        // The single entry comes from the closing command, the one part of a registration that the
        // rig watches for.
        QCOMPARE(r.progressAtFrames, QList<int>{50});
        QCOMPARE(r.enabledAtFrames, QList<bool>{false});
        QCOMPARE(Common.RequestCode, quint8(1));  // the model check's
        QVERIFY(!Common.CommError);
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }

    void registerChangedValues_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("regist");
        QTest::addColumn<bool>("special");
        QTest::newRow("user only") << true << false << false << false;
        QTest::newRow("serial only") << false << true << false << false;
        QTest::newRow("both, Regist outside management mode") << true << true << true << false;
        QTest::newRow("all three in management mode") << true << true << true << true;
        QTest::newRow("serial and Regist in management mode") << false << true << true << true;
        QTest::newRow("Regist alone in management mode") << false << false << true << true;
    }
    void registerChangedValues()
    {
        QFETCH(bool, user);
        QFETCH(bool, serial);
        QFETCH(bool, regist);
        QFETCH(bool, special);
        Rig r(special);
        r.t().ChkCVRegist->setChecked(user);
        r.t().ChkCVRegistIF->setChecked(serial);
        r.t().ChkCVRegistSpecial->setChecked(regist);
        const auto before = Cv.CvValues;
        // A new position for every box.
        for (int i = 0; i < kCvCount; ++i) r.select(CvIndex(i), CvSpecOf(i).count - 1);
        r.boxes().script << vbOK;
        r.t().CmdCV[2]->click();

        // Outside management mode a ticked Regist box is ignored.
        const bool mgmt = regist && special;
        // Starts as the old record and then takes the last list entry for the values of the ticked
        // groups. The boxes of the other groups were moved too, and the comparison proves that
        // they leave the record alone.
        auto expected = before;
        auto take = [&](std::initializer_list<CvIndex> l) {
            for (CvIndex i : l) expected[i] = quint8(CvValueOfPosition(i, CvSpecOf(i).count - 1));
        };
        if (user)
            take({CvDensity, CvSpeed, CvPaperColor, CvAckPosition, CvInputBufferBusy, CvPneSensitivity, CvHeadDivision,
                  CvPaperWidth});
        if (serial) take({CvBaud, CvParity, CvFlow, CvBitLength});
        // Cv2ndDensity enters the record with its group although the frame has no command for it.
        if (mgmt)
            take({Cv2ndDensity, CvHeadOverHeatRecovery, CvLfPower, CvLfStart, CvLfCover, CvLfCut, CvHighVoltage,
                  CvLowVoltage});
        // Regist alone registers nothing, so this row ends here and the scripted OK stays unused.
        if (!user && !serial) {
            QVERIFY(r.serial->written.isEmpty());
            QCOMPARE(Cv.CvValues, before);
            return;
        }
        QCOMPARE(Cv.CvValues, expected);
        QCOMPARE(bytesToHex(r.afterModelQuery()), CvRegisterFrame(expected, {user, serial, mgmt}, false));
        // The last items: 140 %, two colours, 38400 bps, 35 degrees, 255 dots.
        const QString sent = bytesToHex(r.afterModelQuery());
        // Literal commands, so that an error in CvRegisterFrame cannot hide by being on both sides
        // of the comparison above. 140% is offset 8 and sends 0800, 35 degrees is position 5 and
        // sends 0600, and 255 lies beyond 19 and sends 0000.
        QCOMPARE(sent.contains(QLatin1String("1D2845040005050800")), user);
        QCOMPARE(sent.contains(QLatin1String("1D2845040005740101")), user);
        QCOMPARE(sent.contains(QLatin1String("1D284507000B01") + TextToHex(QStringLiteral("38400"))), serial);
        QCOMPARE(sent.contains(QLatin1String("1D2845040005CE0600")), mgmt);
        QCOMPARE(sent.contains(QLatin1String("1D2845040005CB0000")), mgmt);
    }

    void registerNotInteractive()
    {
        Rig r;
        r.modelReply = QByteArray(1, '\x35');  // would be refused if it ran
        Common.RequestCode = 1;
        ShowAtReg();
        AtRegDialog()->LblProcess->setText(QStringLiteral("Customized Value"));
        // With Interactive off the registration runs as one step of a caller's procedure: no
        // confirmation, no model query and no change of RequestCode. The dialog stays open with
        // its text, and the window stays disabled, for the caller to end.
        Common.Interactive = false;
        r.select(CvDensity, 0);
        RegistCustomizedValues();
        QVERIFY(r.boxes().boxes.isEmpty());
        QCOMPARE(Common.RequestCode, quint8(1));
        QVERIFY(!r.serial->written.contains(kModelQuery));
        QVERIFY(r.serial->written.startsWith(kEnter));
        QVERIFY(r.serial->written.endsWith(kLeave));
        QCOMPARE(int(Cv.CvValues[CvDensity]), 0);
        QVERIFY(AtRegDialog());
        QCOMPARE(AtRegDialog()->LblProcess->text(), QStringLiteral("Customized Value"));
        QVERIFY(!r.w().isEnabled());
        QVERIFY(!Common.CommError);
        // This path leaves the dialog and the disabled window as they are, so the test has to undo
        // them and the flag itself.
        Common.Interactive = true;
        EndAtReg();
        r.w().setEnabled(true);
    }

    void registerModelRefused()
    {
        Rig r;
        r.modelReply = QByteArray(1, '\x20');
        // OK goes to the confirmation, No to the question of the model check. The record is
        // unchanged afterwards, so the boxes are read into it after the check has passed and not
        // before.
        r.boxes().script << vbOK << vbNo;
        r.select(CvSpeed, 0);
        const auto before = Cv.CvValues;
        r.t().CmdCV[2]->click();
        QCOMPARE(r.boxes().titles(), (QStringList{"CV Register", "Register"}));
        QVERIFY(r.boxes().boxes[1].text.contains(QLatin1String("RS-M66II")));
        QCOMPARE(r.serial->written, kModelQuery);
        QVERIFY(Common.CancelFlag);
        QCOMPARE(Cv.CvValues, before);
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }

    void registerClosedLink()
    {
        Rig r;
        // Turns off the check that would otherwise stop the run before the record is updated, as
        // in the test above.
        r.w().MnuSetModelCheck->setChecked(false);
        CloseLink();
        r.boxes().clear();
        r.boxes().script << vbOK;
        r.select(CvSpeed, 0);
        r.t().CmdCV[2]->click();
        const QStringList titles = r.boxes().titles();
        QCOMPARE(titles.first(), QStringLiteral("CV Register"));
        // The link's own box (the serial port is closed).
        QCOMPARE(titles.size(), 2);
        QVERIFY(titles[1] == QLatin1String("Serial Port") || titles[1] == QLatin1String("Port Open"));
        QVERIFY(Common.CommError);
        // Speed position 0 is stored as 1. The boxes go into the record before the frame is sent,
        // and a failed send does not roll them back.
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 1);  // the record already holds the new values
        QVERIFY(!AtRegDialog());
        QVERIFY(r.w().isEnabled());
    }
};

// A full QApplication is needed because the tests create the main window with its widgets.
QTEST_MAIN(TestCvOps)
#include "tst_cv_ops.moc"
