// The settings file VELNORIX.ini: the line grammar, the header, the writer's
// layout byte for byte, round trips through the reader, hostile files, and
// the reading and writing by a whole program life.
#include "TestSupport.h"

#include "link/LinkPanels.h"
#include "platform/PrintQueue.h"
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"
#include "shell/AutoRegistration.h"
#include "shell/MainWindow.h"
#include "shell/SettingsFile.h"
#include "shell/core/Common.h"
#include "shell/core/SettingKeys.h"
#include "shell/core/SettingLine.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

using namespace vx;

namespace {
// A fixed moment, so that the header and every expected file are the same on each run. The
// single-digit hour and minute also show the zero padding: 9:05 must come out as 09:05.
const QDateTime kWhen(QDate(2026, 12, 18), QTime(9, 5));

// Turns the writer's lines into the bytes that go on disk. The expected texts below show what that
// means: CR LF after every line, the last one included, and Japanese text in a double-byte code
// page.
QByteArray crlf(const QStringList& lines) { return EncodeTextLines(lines); }

// Feeds a settings file's lines through the reader's vocabulary, as the
// start-up reader does.
void readBack(const QStringList& lines)
{
    // The first line must be the header and is not tried as a setting. A failed check returns from
    // this helper at once, so nothing after a bad header is applied.
    bool first = true;
    for (const QString& line : lines) {
        if (first) {
            first = false;
            QVERIFY(IsFileHeaderLine(line));
            continue;
        }
        // The value keeps its case here because font names and history paths must come back
        // exactly. Section headers and empty lines give no result and are passed over.
        const auto s = ParseSettingLine(line, false);
        if (!s) continue;
        // The program keys are tried first, with the value as written. Only what they do not take
        // is upper-cased for the printer keys, so the order of these steps protects paths and font
        // names.
        if (ApplyProgramKey(Common, s->key, s->value)) continue;
        const QString v = AsciiUpper(s->value);
        if (ApplyMemSwCvKey(Common, Cv, s->key, v).kind != PrinterKeyEffect::NotMine) continue;
        // The print configuration is the last taker. A negative result means that no part of the
        // reader knows the key, so a key the writer puts out and the reader lacks fails here with
        // its line shown.
        QVERIFY2(ApplyPrintConfigSettingValue(s->key, v) >= 0, qPrintable(line));
    }
}

// A file that cannot be opened gives empty bytes, the same result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Qt Test runs each private slot as a test, and a slot named with _data supplies the rows for the
// slot of the same name without it. The tests share the global records Common, Cv and PrintConfig,
// which the writer is given or reads and the reader changes in place.
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row. Without it, a value set by
    // one test would bring extra lines into the files that the next one expects.
    void init()
    {
        ResetCommonState();
        ResetCvState();
        ResetPrintConfigRecord();
    }

    void settingLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("upper");
        // False means that the parser must return nothing. The key and value columns are then only
        // fillers and are not compared.
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "COMBaud= 19200" << false << true << "COMBAUD" << "19200";
        QTest::newRow("blanks around") << "   comport = 3  " << false << true << "COMPORT" << "3";
        QTest::newRow("value keeps case") << "DisplayFontEng=Arial Black" << false << true << "DISPLAYFONTENG"
                                          << "Arial Black";
        QTest::newRow("value upper-cased") << "PCESC__a= center" << true << true << "PCESC__A" << "CENTER";
        // Only the first = separates key and value, so a value may itself hold one: PCESC_D=a=b
        // gives the value a=b.
        QTest::newRow("first = splits") << "PCESC_D=a=b" << false << true << "PCESC_D" << "a=b";
        QTest::newRow("two-character key") << "AB=1" << false << true << "AB" << "1";
        // The = must have at least two characters before it, counted before trimming. In "A=1" it
        // has one and the line is refused; in "A =1", two rows on, the blank makes it two, and the
        // key is then trimmed to A.
        QTest::newRow("one-character key") << "A=1" << false << false << "" << "";
        QTest::newRow("= at the start") << "=1" << false << false << "" << "";
        QTest::newRow("blanks before = count") << "A =1" << false << true << "A" << "1";
        // A value made of blanks alone is empty once trimmed, and the whole line is refused. A key
        // can therefore not be set to an empty text through the file.
        QTest::newRow("empty value") << "COMPort=   " << false << false << "" << "";
        QTest::newRow("section header") << "[Program Info.]" << false << false << "" << "";
        QTest::newRow("empty line") << "" << false << false << "" << "";
        QTest::newRow("no =") << "COMPort 1" << false << false << "" << "";
        // Full Unicode upper-casing would turn ß into SS and so name another file. Letters outside
        // ASCII must pass through unchanged.
        QTest::newRow("only ASCII letters upper-cased") << "cvfile=/tmp/straße.cvf" << true << true << "CVFILE"
                                                        << "/TMP/STRAßE.CVF";
    }
    void settingLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, upper);
        QFETCH(bool, taken);
        const auto s = ParseSettingLine(line, upper);
        QCOMPARE(s.has_value(), taken);
        // Without a result there is nothing to compare, and s must not be dereferenced.
        if (!taken) return;
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(s->key, key);
        QCOMPARE(s->value, value);
    }

    void headerLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        // Only the eight letters of the name decide, in either case. The date and whatever else
        // follows are not checked.
        QTest::newRow("as written") << "VELNORIX    Dec/18/2026  09:05" << true;
        QTest::newRow("small letters") << "velnorix" << true;
        QTest::newRow("name only") << "VELNORIX" << true;
        QTest::newRow("seven letters") << "VELNORI" << false;
        // The eight letters must stand together at the start; a blank among them is not skipped.
        QTest::newRow("seven letters and blank") << "VELNORI X" << false;
        QTest::newRow("other program") << "[Program Info.]" << false;
        QTest::newRow("empty") << "" << false;
    }
    void headerLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        QCOMPARE(IsFileHeaderLine(line), accepted);
    }

    // Pins the spacing: four blanks after the name, two before the time, and an English
    // three-letter month.
    void headerFormat() { QCOMPARE(FileHeaderLine(kWhen), QStringLiteral("VELNORIX    Dec/18/2026  09:05")); }

    void numberText_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // A number that is not negative gets a blank where the minus sign would stand. This is why
        // the file has "COMBaud= 19200" with a blank but "COMParity=N" without one.
        QTest::newRow("zero") << 0 << " 0";
        QTest::newRow("positive") << 19200 << " 19200";
        QTest::newRow("negative") << -5 << "-5";
    }
    void numberText()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(NumberText(n), text);
    }

    // Every option at its default and an empty history.
    void goldenDefaults()
    {
        // With defaults, the link type and four of the serial settings are still written, while
        // other options are left out. The four section headers stay even when nothing follows
        // them, each section ends with an empty line, and [History Files] is missing because there
        // is no history.
        const QByteArray expected = "VELNORIX    Dec/18/2026  09:05\r\n"
                                    "[Program Info.]\r\n"
                                    "Interface=Serial\r\n"
                                    "COMBaud= 19200\r\n"
                                    "COMParity=N\r\n"
                                    "COMBitLen= 8\r\n"
                                    "COMCont=N\r\n"
                                    "\r\n"
                                    "[Initial Memory Switches]\r\n"
                                    "\r\n"
                                    "[Initial Customized Values]\r\n"
                                    "\r\n"
                                    "[Printer Customize]\r\n"
                                    "\r\n";
        QCOMPARE(crlf(SettingsFileLines(Common, Cv, CvRegisterChecks{}, PrintConfigIniLines(), kWhen)), expected);
    }

    // Every line of the layout that a changed value brings, in its place.
    void goldenChanged()
    {
        Common.AutoRegistration = true;
        Common.AutoRegistMessage = false;
        // Each value here differs from what the defaults file implies, since an option at its
        // default would bring no line of its own and its place could not be checked.
        Common.IfTimeOut = 15;
        Common.SignalTimer = 1000;
        Common.Language = true;
        Common.DisplayFontEng = QStringLiteral("Arial");
        Common.DisplayFontSizeEng = 12;
        Common.DisplayFontJpn = QStringLiteral("ＭＳ ゴシック");
        Common.DisplayFontSizeJpn = 9;
        Common.Interface = IfLAN;
        Common.LptPort = 2;
        Common.LptDelay = 30;
        Common.ComPort = 3;
        // Baud rates are held in hundreds, so 96 is written as 9600. The field is a qint16, and a
        // rate such as 38400 would not fit in it if held in full.
        Common.ComBaud = 96;
        Common.ComParity = 2;
        Common.ComBitLen = 7;
        Common.ComCont = 1;
        Common.ComDsr = false;
        Common.LanSendPortNumber = 515;
        Common.LanReceivePortNumber = 9200;
        // One changed switch brings all four MemSW lines, the untouched ones with their present
        // values. With no change the section stays empty, as in the defaults test.
        Common.MemSw1 = QStringLiteral("10000000");
        // Without management mode, lines such as CVLFCut and CVRegisterSpecial would be missing
        // from the result.
        Common.SpecialMode = true;
        // Many of these are positions in a list of choices, not the numbers that reach the file.
        // For example, paper color 2 is written as 257, PNE sensitivity 6 as 500, head division 1
        // as 4 and baud 4 as 38400.
        auto& v = Cv.CvValues;
        v[CvPaperWidth] = 58;
        // Written as 65533, which is 65536 - 3: a step of minus 3 as an unsigned 16-bit number.
        // Together with 14 giving 8 in the next test, this fits position minus 6.
        v[CvDensity] = 3;
        v[CvSpeed] = 5;
        v[CvPaperColor] = 2;
        v[Cv2ndDensity] = 4;
        v[CvPneSensitivity] = 6;
        v[CvAckPosition] = 2;
        v[CvInputBufferBusy] = 4;
        v[CvHeadDivision] = 1;
        v[CvHeadOverHeatRecovery] = 2;
        // Zero is a value like the others here and must still bring its line, "CVLFPower= 0".
        v[CvLfPower] = 0;
        v[CvLfStart] = 3;
        v[CvLfCover] = 9;
        v[CvLfCut] = 255;
        v[CvHighVoltage] = 200;
        v[CvLowVoltage] = 100;
        v[CvBaud] = 4;
        v[CvParity] = 1;
        v[CvFlow] = 1;
        v[CvBitLength] = 7;
        // The default checks bring no CVRegister lines at all, so each one is turned away from its
        // default to make its line appear.
        CvRegisterChecks checks;
        checks.regist = false;
        checks.registIF = false;
        checks.special = true;
        Common.HistoryFiles[0] = QStringLiteral("/home/a/first.cvf");
        Common.HistoryFiles[1] = QStringLiteral("C:\\old\\second.CVF");
        Common.HistoryCount = 2;
        PrintConfig.PcBold = 1;
        // The two print settings are written in different ways: bold as the number 1, alignment as
        // the word CENTER.
        PrintConfig.PcAlignment = 1;

        const QStringList expected{
            "VELNORIX    Dec/18/2026  09:05",
            "[Program Info.]",
            "AutoRegistration= 1",
            "AutoRegistMessage= 0",
            "IFTimeOut= 15",
            "SignalTimer= 1000",
            "Language=Japanese",
            "DisplayFontEng=Arial",
            "DisplayFontSizeEng= 12",
            "DisplayFontJPN=ＭＳ ゴシック",
            "DisplayFontSizeJPN= 9",
            "Interface=LAN",
            "LPTPort= 2",
            "LPTDelay= 30",
            "COMPort= 3",
            "COMBaud= 9600",
            "COMParity=E",
            "COMBitLen= 7",
            "COMCont=X",
            "COMDSR=OFF",
            "LANSendPortNumber= 515",
            "LANReceivePortNumber= 9200",
            "",
            "[Initial Memory Switches]",
            "MemSW1=10000000",
            "MemSW2=11110000",
            "MemSW3=00000000",
            "MemSW4=00000000",
            "",
            "[Initial Customized Values]",
            "CVRegisterCV= 0",
            "CVRegisterIF= 0",
            "CVRegisterSpecial= 1",
            "CVPaperWidth= 58",
            "CVDensity= 65533",
            "CVSpeed= 5",
            "CVPaperColor= 257",
            "CV2ndDensity= 4",
            "CVPNESensitivity= 500",
            "CVAckPosition= 2",
            "CVInputBufferBusy= 4",
            "CVHeadDivision= 4",
            "CVHeadOverHeatRecovery= 50",
            "CVLFPower= 0",
            "CVLFStart= 3",
            "CVLFCover= 9",
            "CVLFCut= 255",
            "CVHighVoltage= 200",
            "CVLowVoltage= 100",
            "CVBaud= 38400",
            "CVParity= O",
            "CVFlow= XON/XOFF",
            "CVBitLength= 7",
            "",
            "[Printer Customize]",
            "PCESC_E= 1",
            "PCESC__a= CENTER",
            "",
            "[History Files]",
            "CVFile=/home/a/first.cvf",
            "CVFile=C:\\old\\second.CVF",
        };
        const QStringList lines = SettingsFileLines(Common, Cv, checks, PrintConfigIniLines(), kWhen);
        // Comparing the whole lists checks the order and the absence of extra lines as well as the
        // texts.
        QCOMPARE(lines, expected);
        // In the code page: the Japanese font name as double-byte codes.
        QVERIFY(crlf(lines).contains(QByteArray("DisplayFontJPN=\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e\r\n")));
    }

    // The management values are written only in management mode, and a
    // high density as its step above 100 %.
    void managementValuesOnlyInManagementMode()
    {
        Cv.CvValues[CvLfCut] = 4;
        Cv.CvValues[CvDensity] = 14;
        CvRegisterChecks checks;
        checks.special = true;
        // Management mode is still off after the reset in init(), so the two values set above are
        // held in memory but must stay out of the file.
        QStringList lines = SettingsFileLines(Common, Cv, checks, {}, kWhen);
        QVERIFY(!lines.contains("CVLFCut= 4"));
        QVERIFY(!lines.contains("CVRegisterSpecial= 1"));
        QVERIFY(lines.contains("CVDensity= 8"));
        // Nothing but the mode changes between the two calls, so the lines that now appear depend
        // on it alone.
        Common.SpecialMode = true;
        lines = SettingsFileLines(Common, Cv, checks, {}, kWhen);
        QVERIFY(lines.contains("CVLFCut= 4"));
        QVERIFY(lines.contains("CVRegisterSpecial= 1"));
    }

    // What the writer writes, the reader gives back.
    void roundTrip_data()
    {
        QTest::addColumn<int>("variant");
        for (int i = 0; i < 4; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void roundTrip()
    {
        QFETCH(int, variant);
        // The values of all customized settings are compared at the end. Those written only in
        // management mode would be lost on the way if it were off.
        Common.SpecialMode = true;
        // Variant 3 uses the driver link, which the reader takes only when a driver printer is
        // present.
        Common.NoDriverPrinter = false;
        Common.Interface = static_cast<quint8>(variant == 2 ? IfParallel : variant == 3 ? IfWinDriver : IfLAN);
        Common.ComPort = static_cast<quint8>(QList<int>{8, 1, 5, 7}[variant]);
        Common.ComBaud = static_cast<qint16>(QList<int>{24, 48, 96, 384}[variant]);
        Common.ComParity = static_cast<quint8>(variant % 3);
        // These must be times that the reader keeps. It changes some others, such as 4, which
        // becomes 10 in the program test below, and then the comparison would fail.
        Common.IfTimeOut = QList<int>{1, 30, 60, 10}[variant];
        Common.SignalTimer = static_cast<qint16>(QList<int>{500, 1500, 3000, 2000}[variant]);
        Common.LanSendPortNumber = QList<int>{1, 80, 515, 9999}[variant];
        Common.DisplayFontEng = QStringLiteral("DejaVu Sans");
        Common.DisplayFontSizeJpn = 6 + variant;
        Common.MemSw3 = QStringLiteral("0101010%1").arg(variant % 2);
        Common.HistoryCount = 1;
        Common.HistoryFiles[0] = QStringLiteral("/srv/files/v%1.cvf").arg(variant);
        for (int i = 0; i < kCvCount; ++i) {
            const CvSpec& s = CvSpecOf(i);
            // The remainder keeps each value inside its own range, from offset to offset + count -
            // 1, while variant and index spread the choices. With variant 2, index 3, offset 1 and
            // count 5: 2 * 7 + 3 = 17, 17 % 5 = 2, and the value is 3.
            Cv.CvValues[i] = static_cast<quint8>(s.offset + (variant * 7 + i) % s.count);
        }
        PrintConfig.PcCodePage = static_cast<quint8>(variant * 4);
        PrintConfig.PcSizeX = static_cast<quint8>(1 + variant * 2);
        PrintConfig.PcLfPitch = static_cast<qint16>(variant * 60);
        PrintConfig.PcLeftMargin = static_cast<qint16>(variant * 100);
        PrintConfig.PcKanjiSpaceL = static_cast<quint8>(variant);
        PrintConfig.PcCalcPitchY = static_cast<quint8>(variant * 50);
        PrintConfig.PcPeSignal = static_cast<quint8>(variant);

        // The copies and the lines must be taken before the reset below, which wipes the globals
        // they come from.
        const CommonState wantC = Common;
        const CvState wantCv = Cv;
        const PrintConfigState wantPc = PrintConfig;
        const QStringList lines = SettingsFileLines(Common, Cv, CvRegisterChecks{}, PrintConfigIniLines(), kWhen);

        const QString programDir = Common.ProgramDir;
        ResetCommonState();
        ResetCvState();
        ResetPrintConfigRecord();
        // These two flags are not in the file, so reading cannot bring them back. They must be set
        // again before readBack, because the driver link depends on one of them, and the second
        // writing at the end on the other.
        Common.SpecialMode = true;
        Common.NoDriverPrinter = false;
        readBack(lines);
        QCOMPARE(Common.Interface, wantC.Interface);
        QCOMPARE(Common.ComPort, wantC.ComPort);
        QCOMPARE(Common.ComBaud, wantC.ComBaud);
        QCOMPARE(Common.ComParity, wantC.ComParity);
        QCOMPARE(Common.IfTimeOut, wantC.IfTimeOut);
        QCOMPARE(Common.SignalTimer, wantC.SignalTimer);
        QCOMPARE(Common.LanSendPortNumber, wantC.LanSendPortNumber);
        QCOMPARE(Common.DisplayFontEng, wantC.DisplayFontEng);
        QCOMPARE(Common.DisplayFontSizeJpn, wantC.DisplayFontSizeJpn);
        QCOMPARE(Common.MemSw3, wantC.MemSw3);
        QCOMPARE(Common.HistoryCount, 1);
        QCOMPARE(Common.HistoryFiles[0], wantC.HistoryFiles[0]);
        for (int i = 0; i < kCvCount; ++i) QCOMPARE(int(Cv.CvValues[i]), int(wantCv.CvValues[i]));
        QVERIFY(PrintConfig == wantPc);
        // Writing once more from what was read must give the same file. This also catches a
        // written setting that the comparisons above do not name.
        QCOMPARE(SettingsFileLines(Common, Cv, CvRegisterChecks{}, PrintConfigIniLines(), kWhen), lines);
    }

    // A path the code page cannot hold would come back as another path.
    void historyOutsideTheCodePageIsLeftOut()
    {
        Common.HistoryCount = 2;
        // The emoji has no code in the Japanese code page, so this entry must vanish, while the
        // next one, in kanji, stays. One entry that cannot be written must not take the others
        // with it.
        Common.HistoryFiles[0] = QStringLiteral("/home/a/caf\u00e9\U0001F600.cvf");
        Common.HistoryFiles[1] = QStringLiteral("/home/a/日本語.cvf");
        const QStringList lines = SettingsFileLines(Common, Cv, CvRegisterChecks{}, {}, kWhen);
        QCOMPARE(lines.filter("CVFile=").join('|'), QStringLiteral("CVFile=/home/a/日本語.cvf"));
    }

    void hostileData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        // The number of lines handed to the callback before the reader ends or gives up.
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QByteArray() << int(TextReadStatus::Ok) << 0;
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << int(TextReadStatus::Ok) << 2;
        // A lone LF and a lone CR each end a line, and the last line counts even without an
        // ending: a, b and c make 3.
        QTest::newRow("lf and cr") << QByteArray("a\nb\rc") << int(TextReadStatus::Ok) << 3;
        // The length is given because the constructor without it would stop at the first zero
        // byte.
        QTest::newRow("nul bytes") << QByteArray("A\0B=\0\r\n", 7) << int(TextReadStatus::Ok) << 1;
        QTest::newRow("binary junk") << QByteArray("\xff\x81\x00\xfe\x9f", 5) << int(TextReadStatus::Ok) << 1;
        QTest::newRow("lone lead byte at the end") << QByteArray("X=\x82") << int(TextReadStatus::Ok) << 1;
        // The good line before the endless one is still delivered, and the endless one is not,
        // hence 1 line along with the error status.
        QTest::newRow("endless line") << (QByteArray("X=1\r\n") + QByteArray(20000, 'A')) << int(TextReadStatus::LineTooLong)
                                      << 1;
        // 3 << 20 is 3145728 line feeds, each one an empty line. The reader delivers the first 1
        // << 20, that is 1048576, and then reports that the file is too large.
        QTest::newRow("huge file") << QByteArray(3 << 20, '\n') << int(TextReadStatus::FileTooLarge) << (1 << 20);
    }
    void hostileData()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QFETCH(int, lines);
        int n = 0;
        // The callback answers true to every line, so a stop before the end of the data comes from
        // the reader's own limits.
        QCOMPARE(int(ReadTextLines(data, [&n](const QString&) {
                     ++n;
                     return true;
                 })),
                 status);
        QCOMPARE(n, lines);
    }

    // A whole program life: read under the splash, written at exit.
    void programReadsAndWrites()
    {
        // The input mixes forms that the writer never produces: a small-letter header with other
        // text behind it, a baud rate without the blank, a small-letter key, the word valid for a
        // switch, a timeout of 4 and a relative history path.
        const QByteArray ini = "velnorix  whatever\r\n"
                               "[Program Info.]\r\n"
                               "AutoRegistration= 1\r\n"
                               "Language=japanese\r\n"
                               "COMBaud=9600\r\n"
                               "COMDSR=off\r\n"
                               "IFTimeOut= 4\r\n"
                               "[Initial Memory Switches]\r\n"
                               "MemSW1=11111111\r\n"
                               "[Initial Customized Values]\r\n"
                               "CVRegisterIF= 0\r\n"
                               "CVSpeed= 3\r\n"
                               "[Printer Customize]\r\n"
                               "pcesc_e= valid\r\n"
                               "[History Files]\r\n"
                               "CVFile=/data/one.cvf\r\n"
                               "CVFile=relative/two.cvf\r\n"
                               "CVFile=C:\\three.CVF\r\n";
        vxtest::ProgramOptions o;
        o.files << qMakePair(QStringLiteral("VELNORIX.ini"), ini);
        vxtest::Program p(std::move(o));
        QVERIFY(p.loaded());
        MainWindow& w = p.window();
        QVERIFY(Common.AutoRegistration);
        QVERIFY(w.MnuSetAutoRegist->isChecked());
        // The label may be a null pointer, so it is tested before it is asked whether it is
        // visible.
        QVERIFY(MainAutoRegistLabel() && MainAutoRegistLabel()->isVisible());
        // (The test program sets the language itself after the start.)
        QCOMPARE(Common.ComBaud, qint16(96));
        // The file says 4. The reader puts 10 in its place, and 10 is also what the exit writes
        // back.
        QCOMPARE(Common.IfTimeOut, 10);
        QCOMPARE(Common.MemSw1, QStringLiteral("11111111"));
        QVERIFY(!w.cv.ChkCVRegistIF->isChecked());
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 3);
        QCOMPARE(int(PrintConfig.PcBold), 1);
        // Three paths are in the file, but the relative one is dropped. The one with a drive
        // letter counts as absolute, even where the platform has no drives.
        QCOMPARE(Common.HistoryCount, 2);
        QVERIFY(w.MnuSepaFHist->isVisible());
        QCOMPARE(w.MnuFileHistory[0]->text(), QStringLiteral("&0) one.cvf"));
        // The menu shows the file name alone, so the path must be cut at a backslash as well as at
        // a slash. The entry moves up to number 1 because the dropped path leaves no gap.
        QCOMPARE(w.MnuFileHistory[1]->text(), QStringLiteral("&1) three.CVF"));
        QVERIFY(!w.MnuFileHistory[2]->isVisible());

        const QString path = p.folder() + "/VELNORIX.ini";
        // The exit writes the settings file, so it must come before the file is read.
        p.exit();
        const QByteArray out = readFile(path);
        QVERIFY(out.startsWith("VELNORIX    "));
        // The header carries a date and time that this test does not fix. It is cut off together
        // with its CR LF, and only the name in it is checked above.
        const QByteArray body = out.mid(out.indexOf("\r\n") + 2);
        QVERIFY2(body.startsWith("[Program Info.]\r\nAutoRegistration= 1\r\nIFTimeOut= 10\r\nInterface=Serial\r\n"),
                 body.constData());
        QVERIFY(body.contains("COMBaud= 9600\r\n"));
        QVERIFY(body.contains("MemSW1=11111111\r\nMemSW2=11110000\r\n"));
        QVERIFY(body.contains("[Initial Customized Values]\r\nCVRegisterIF= 0\r\nCVSpeed= 3\r\n"));
        QVERIFY(body.contains("[Printer Customize]\r\nPCESC_E= 1\r\n\r\n"));
        // The history is the last section and has no empty line after it, unlike the sections
        // before it.
        QVERIFY(body.endsWith("[History Files]\r\nCVFile=/data/one.cvf\r\nCVFile=C:\\three.CVF\r\n"));
    }

    // Files the reader does not take: the defaults stay and nothing is shown;
    // the file itself is left as it was until the exit rewrites it.
    void foreignOrBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // The port expected after the start. 1 is the default and means that nothing was taken
        // from the file.
        QTest::addColumn<int>("comPort");
        QTest::newRow("empty") << QByteArray() << 1;
        QTest::newRow("seven letters of the name") << QByteArray("VELNORI\r\nCOMPort=3\r\n") << 1;
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe\x81\x81\r\n\x00\x00", 10) << 1;
        // What was read before the endless line stays in force, so the port is 3. The line with
        // port 5 comes after the stop and is never reached.
        QTest::newRow("stops at an endless line")
            << (QByteArray("VELNORIX\r\nCOMPort=3\r\n") + QByteArray(100000, 'x') + "\r\nCOMPort=5\r\n") << 3;
        // The first two lines lie within the part that is read, so port 4 counts. Port 6 stands
        // behind 2 << 20 line feeds, past the size limit.
        QTest::newRow("huge file") << (QByteArray("VELNORIX\r\nCOMPort=4\r\n") + QByteArray(2 << 20, '\n') +
                                       "COMPort=6\r\n")
                                   << 4;
        // Lines that cannot be parsed or whose key is unknown do not end the reading, so the port
        // behind them is still taken.
        QTest::newRow("junk lines are skipped") << QByteArray("VELNORIX\r\n\xff\xff=\x81\r\n=\r\nC=\r\nCOMPort=2\r\n")
                                                << 2;
    }
    void foreignOrBrokenFiles()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, comPort);
        vxtest::ProgramOptions o;
        o.files << qMakePair(QStringLiteral("VELNORIX.ini"), ini);
        o.activate = false;
        vxtest::Program p(std::move(o));
        QVERIFY(p.loaded());
        QCOMPARE(int(Common.ComPort), comPort);
        QVERIFY(p.boxes.boxes.isEmpty());
        // This must be compared while the program is still running, before its exit writes the
        // file anew.
        QCOMPARE(readFile(p.folder() + "/VELNORIX.ini"), ini);
    }

    // The printer-queue link is taken from the file only when a print queue
    // is installed; otherwise the serial link opens at start.
    void driverLinkWithoutPrintQueueFallsBackToSerial()
    {
        auto fake = std::make_unique<FakePrintQueue>();
        // The queue answers but has no printer installed, which is the case that must lead to the
        // serial link.
        fake->answers = true;
        // The queue is shared by the whole process. The one in use before is kept here and put
        // back at the end for the tests that follow.
        auto previous = setPrintQueue(std::move(fake));
        {
            // The program lives only inside these braces, so it is gone before the fake queue it
            // works with is replaced.
            vxtest::ProgramOptions o;
            o.files << qMakePair(QStringLiteral("VELNORIX.ini"),
                                 QByteArray("VELNORIX\r\nInterface=WindowsDriver\r\nCOMPort=2\r\n"));
            vxtest::Program p(std::move(o));
            QVERIFY(p.loaded());
            QVERIFY(Common.NoDriverPrinter);
            QCOMPARE(int(Common.Interface), int(IfSerial));
            // The driver link shows a box with this title when it is chosen at start, as the next
            // test checks. It must not appear when the program falls back.
            QVERIFY(!p.boxes.titles().contains("Windows Driver use"));
            QVERIFY(p.window().link.FraSerialIF->isVisible());
        }
        setPrintQueue(std::move(previous));
    }

    // With a print queue installed the same file selects the driver link.
    void driverLinkWithPrintQueue()
    {
        auto fake = std::make_unique<FakePrintQueue>();
        fake->installed << InstalledPrinter{"hrv450", "HRV-450 raw", "socket://127.0.0.1:1"};
        auto previous = setPrintQueue(std::move(fake));
        {
            vxtest::ProgramOptions o;
            // The single letter D is enough to name the driver link; the full word is not needed.
            o.files << qMakePair(QStringLiteral("VELNORIX.ini"), QByteArray("VELNORIX\r\nInterface=D\r\n"));
            vxtest::Program p(std::move(o));
            QVERIFY(p.loaded());
            QCOMPARE(int(Common.Interface), int(IfWinDriver));
            QVERIFY(p.boxes.titles().contains("Windows Driver use"));
        }
        setPrintQueue(std::move(previous));
    }
};

// Supplies main() with the Qt application object, which must exist before the tests create any
// window.
QTEST_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
