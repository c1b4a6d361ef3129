// The keys of the settings and customization files: the program keys, the
// memory-switch and customized-value keys, and what ApplySettingValue
// returns and touches on the window.
#include "TestSupport.h"

#include "settings/PcTab.h"
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"
#include "shell/MainWindow.h"
#include "shell/SettingsFile.h"
#include "shell/core/Common.h"
#include "shell/core/SettingKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>
#include <functional>

using namespace vx;

namespace {
// The setting a row of the tables looks at, as a number.
int field(const QString& name)
{
    // Built once, on the first call, but each lambda reads the global when it is run, so a lookup
    // sees the value the row has just set. The casts bring flags and enumerations to the one
    // number type the tables compare.
    static const QMap<QString, std::function<int()>> fields{
        {"AutoRegistration", [] { return int(Common.AutoRegistration); }},
        {"AutoRegistMessage", [] { return int(Common.AutoRegistMessage); }},
        {"SignalTimer", [] { return int(Common.SignalTimer); }},
        {"IfTimeOut", [] { return Common.IfTimeOut; }},
        {"Interface", [] { return int(Common.Interface); }},
        {"Language", [] { return int(Common.Language); }},
        {"LptPort", [] { return int(Common.LptPort); }},
        {"LptDelay", [] { return int(Common.LptDelay); }},
        {"ComPort", [] { return int(Common.ComPort); }},
        {"ComBaud", [] { return int(Common.ComBaud); }},
        {"ComParity", [] { return int(Common.ComParity); }},
        {"ComBitLen", [] { return int(Common.ComBitLen); }},
        {"ComCont", [] { return int(Common.ComCont); }},
        {"ComDsr", [] { return int(Common.ComDsr); }},
        {"DisplayFontSizeJpn", [] { return Common.DisplayFontSizeJpn; }},
        {"DisplayFontSizeEng", [] { return Common.DisplayFontSizeEng; }},
        {"HistoryCount", [] { return Common.HistoryCount; }},
        {"LanSendPortNumber", [] { return Common.LanSendPortNumber; }},
        {"LanReceivePortNumber", [] { return Common.LanReceivePortNumber; }},
    };
    // The lookup is guarded because a const QMap answers a missing key with a default value, here
    // an empty std::function that would throw when called.
    if (fields.contains(name)) return fields[name]();
    // A name outside the map is taken as the combo name of a CvSpec, and its index finds the
    // number in Cv.CvValues. That is how the printer-key rows can name "CboCVSpeed" without an
    // entry above.
    for (const CvSpec& s : CvSpecs())
        if (name == QString::fromLatin1(s.combo)) return Cv.CvValues[s.index];
    // qFatal ends the whole test program, so a misspelt name in a table cannot pass for a setting
    // that happens to hold -1.
    qFatal("no field %s", qPrintable(name));
    return -1;
}
}  // namespace

// Most tests here are tables: a _data function fills the rows, and the function of the same name
// runs once per row, applies one key and reads the result back through field(). The last test goes
// through the real window instead. All of them work on the globals Common and Cv.
class TestSettingKeys : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees what an earlier one wrote.
    void init()
    {
        // The rows for ignored values depend on this reset: they expect the number it leaves, such
        // as 200 for SignalTimer or 9100 for LanSendPortNumber.
        ResetCommonState();
        ResetCvState();
    }

    void programKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("driverInstalled");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        // The parameters are in a different order from the columns, so that the driver flag can be
        // left out. The chain of << has to follow the addColumn order: key, value, driver, field,
        // expected.
        auto row = [](const char* name, const char* k, const char* v, const char* f, int e, bool drv = false) {
            QTest::newRow(name) << k << QString::fromUtf8(v) << drv << f << e;
        };
        row("autoreg 1", "AUTOREGISTRATION", "1", "AutoRegistration", 1);
        row("autoreg 0 ignored", "AUTOREGISTRATION", "0", "AutoRegistration", 0);
        row("autoreg message 0", "AUTOREGISTMESSAGE", "0", "AutoRegistMessage", 0);
        row("autoreg message 1 ignored", "AUTOREGISTMESSAGE", "1", "AutoRegistMessage", 1);
        row("signal timer", "SIGNALTIMER", "1500", "SignalTimer", 1500);
        // A value that is not taken shows as the reset value 200. Here 0 is refused, 10000 for its
        // five digits, and 0.2 because it rounds to 0.
        row("signal timer 0 ignored", "SIGNALTIMER", "0", "SignalTimer", 200);
        row("signal timer five digits ignored", "SIGNALTIMER", "10000", "SignalTimer", 200);
        row("signal timer rounding to 0 ignored", "SIGNALTIMER", "0.2", "SignalTimer", 200);
        // Three outcomes are kept apart: 45 is stored as it is, 4 and "ab" are replaced by 10, and
        // 61 and 100 leave the reset value 7.
        row("timeout listed", "IFTIMEOUT", "45", "IfTimeOut", 45);
        row("timeout 4 gives 10", "IFTIMEOUT", "4", "IfTimeOut", 10);
        row("timeout 100 unchanged", "IFTIMEOUT", "100", "IfTimeOut", 7);
        row("timeout 61 unchanged", "IFTIMEOUT", "61", "IfTimeOut", 7);
        row("timeout word gives 10", "IFTIMEOUT", "ab", "IfTimeOut", 10);
        row("interface r", "INTERFACE", "r", "Interface", 0);
        row("interface parallel", "INTERFACE", "Parallel", "Interface", 1);
        row("interface lan", "INTERFACE", "lan", "Interface", 4);
        row("interface usb not taken", "INTERFACE", "USB", "Interface", 0);
        // The same kind of value gives 0 or 3 depending on the driver flag, which programKeys()
        // turns into Common.NoDriverPrinter before the key is applied.
        row("interface driver without queue", "INTERFACE", "WindowsDriver", "Interface", 0);
        row("interface driver with queue", "INTERFACE", "driver", "Interface", 3, true);
        row("interface d with queue", "INTERFACE", "D", "Interface", 3, true);
        row("language j", "LANGUAGE", "j", "Language", 1);
        row("language japanese", "LANGUAGE", "Japanese", "Language", 1);
        row("language other", "LANGUAGE", "German", "Language", 0);
        row("lpt port 3", "LPTPORT", "3", "LptPort", 3);
        // A single digit out of range falls back to 1, while the two-character "12" is ignored.
        // Both end as 1, since that is also the reset value.
        row("lpt port 4 gives 1", "LPTPORT", "4", "LptPort", 1);
        row("lpt port 12 ignored", "LPTPORT", "12", "LptPort", 1);
        row("lpt delay", "LPTDELAY", "255", "LptDelay", 255);
        row("lpt delay 256 ignored", "LPTDELAY", "256", "LptDelay", 0);
        // Ports 7 and 8 are kept as given; 9, 0 and a letter become 1.
        row("com port 7", "COMPORT", "7", "ComPort", 7);
        row("com port 8", "COMPORT", "8", "ComPort", 8);
        row("com port 9 gives 1", "COMPORT", "9", "ComPort", 1);
        row("com port 0 gives 1", "COMPORT", "0", "ComPort", 1);
        row("com port x gives 1", "COMPORT", "x", "ComPort", 1);
        // ComBaud holds the rate divided by 100, so 38400 is stored as 384. The refused 1200
        // leaves 192, which stands for 19200.
        row("com baud 38400", "COMBAUD", "38400", "ComBaud", 384);
        row("com baud 1200 ignored", "COMBAUD", "1200", "ComBaud", 192);
        // Either the whole word or its first letter is taken, in either case: "even" gives 2 and
        // "O" gives 1. "MARK" matches neither and leaves 0.
        row("parity even", "COMPARITY", "even", "ComParity", 2);
        row("parity o", "COMPARITY", "O", "ComParity", 1);
        row("parity mark ignored", "COMPARITY", "MARK", "ComParity", 0);
        row("bit length 7", "COMBITLEN", "7", "ComBitLen", 7);
        row("bit length 6 ignored", "COMBITLEN", "6", "ComBitLen", 8);
        row("control xon/xoff", "COMCONT", "xon/xoff", "ComCont", 1);
        row("control x", "COMCONT", "X", "ComCont", 1);
        row("dsr off", "COMDSR", "off", "ComDsr", 0);
        row("dsr 0", "COMDSR", "0", "ComDsr", 0);
        row("dsr maybe ignored", "COMDSR", "maybe", "ComDsr", 1);
        row("font size jpn", "DISPLAYFONTSIZEJPN", "72", "DisplayFontSizeJpn", 72);
        row("font size eng 5 ignored", "DISPLAYFONTSIZEENG", "5", "DisplayFontSizeEng", 11);
        // The half does not round up: 12.5 is stored as 12, not 13.
        row("font size rounded", "DISPLAYFONTSIZEENG", "12.5", "DisplayFontSizeEng", 12);
        // For CVFILE the number compared is the history length: 1 when the path was added, 0 when
        // it was refused. The extension is matched without regard to case, as "/a/b.CvF" shows.
        row("history drive path", "CVFILE", "C:\\a.cvf", "HistoryCount", 1);
        row("history root path", "CVFILE", "/a/b.CvF", "HistoryCount", 1);
        row("history relative ignored", "CVFILE", "a/b/c.cvf", "HistoryCount", 0);
        row("history other extension ignored", "CVFILE", "/a/b.txt", "HistoryCount", 0);
        row("history too short ignored", "CVFILE", "/.cvf", "HistoryCount", 0);
        row("send port four digits", "LANSENDPORTNUMBER", "9200", "LanSendPortNumber", 9200);
        row("send port three digits", "LANSENDPORTNUMBER", "515", "LanSendPortNumber", 515);
        // The limit is four digits, so 65535 is refused although it is a possible port number, and
        // 9100 stays.
        row("send port five digits ignored", "LANSENDPORTNUMBER", "65535", "LanSendPortNumber", 9100);
        row("send port 0 ignored", "LANSENDPORTNUMBER", "0", "LanSendPortNumber", 9100);
        row("send port word ignored", "LANSENDPORTNUMBER", "abcd", "LanSendPortNumber", 9100);
        row("receive port", "LANRECEIVEPORTNUMBER", "9102", "LanReceivePortNumber", 9102);
    }
    void programKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, driverInstalled);
        QFETCH(QString, field);
        QFETCH(int, expected);
        // This has to come after init(), which resets Common, and before the key is applied,
        // because the interface rows are decided by it.
        Common.NoDriverPrinter = !driverInstalled;
        // True means that the key is a program key, not that its value was taken; the rows with
        // ignored values expect true as well.
        QVERIFY(ApplyProgramKey(Common, key, value));
        // The fetched column is a local variable called field and hides the function, hence the
        // leading colons.
        QCOMPARE(::field(field), expected);
    }

    void displayFontNamesUnchanged()
    {
        // The full-width letters and the mixed case must come back exactly as written, with no
        // folding to one form.
        QVERIFY(ApplyProgramKey(Common, "DISPLAYFONTJPN", QStringLiteral("ＭＳ ゴシック")));
        QVERIFY(ApplyProgramKey(Common, "DISPLAYFONTENG", "arial Narrow"));
        QCOMPARE(Common.DisplayFontJpn, QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(Common.DisplayFontEng, QStringLiteral("arial Narrow"));
    }

    // The eleventh history line is ignored; the entries keep their order.
    void historyHoldsTen()
    {
        // The eleventh call must return true too: the key is still recognised when the list is
        // full.
        for (int i = 0; i < 11; ++i) QVERIFY(ApplyProgramKey(Common, "CVFILE", QStringLiteral("/f/%1.cvf").arg(i)));
        QCOMPARE(Common.HistoryCount, 10);
        QCOMPARE(Common.HistoryFiles[0], QStringLiteral("/f/0.cvf"));
        QCOMPARE(Common.HistoryFiles[9], QStringLiteral("/f/9.cvf"));
    }

    void notProgramKeys()
    {
        // False leaves the key to other handling. The list mixes memory-switch, customized-value
        // and printing-configuration keys with one that is none of these.
        for (const char* k : {"XY", "MEMSW1", "CVSPEED", "PCESC_E", "CV2NDDENSITY"})
            QVERIFY2(!ApplyProgramKey(Common, k, "1"), k);
    }

    void printerKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        auto row = [](const char* name, const char* k, const char* v, const char* f, int e, bool special = false) {
            QTest::newRow(name) << k << v << special << f << e;
        };
        // The stored number is the value plus 6, with the value read as a signed 16-bit number:
        // 65533 is -3 and gives 3, 65530 is -6 and gives 0, and 8 gives 14. Values outside -6 to
        // 8, such as 9, leave the reset value 6.
        row("density 65533", "CVDENSITY", "65533", "CboCVDensity", 3);
        row("density 65530", "CVDENSITY", "65530", "CboCVDensity", 0);
        row("density 0", "CVDENSITY", "0", "CboCVDensity", 6);
        row("density 8", "CVDENSITY", "8", "CboCVDensity", 14);
        row("density 9 unchanged", "CVDENSITY", "9", "CboCVDensity", 6);
        row("density 65536 unchanged", "CVDENSITY", "65536", "CboCVDensity", 6);
        // Here the width itself is stored, not a position in a list; 84 and 580 leave 80.
        row("paper width 58", "CVPAPERWIDTH", "58", "CboCVPaperWidth", 58);
        row("paper width 84 unchanged", "CVPAPERWIDTH", "84", "CboCVPaperWidth", 80);
        row("paper width 580 unchanged", "CVPAPERWIDTH", "580", "CboCVPaperWidth", 80);
        row("speed 1", "CVSPEED", "1", "CboCVSpeed", 1);
        row("speed 0 unchanged", "CVSPEED", "0", "CboCVSpeed", 9);
        row("speed 10 unchanged", "CVSPEED", "10", "CboCVSpeed", 9);
        // The number in the file and the stored one differ: 257 is stored as 2, while a 2 in the
        // file is not accepted and leaves 1.
        row("paper color 257", "CVPAPERCOLOR", "257", "CboCVPaper", 2);
        row("paper color 2 unchanged", "CVPAPERCOLOR", "2", "CboCVPaper", 1);
        row("2nd density", "CV2NDDENSITY", "5", "CboCV2ndDensity", 5);
        row("2nd density 7 unchanged", "CV2NDDENSITY", "7", "CboCV2ndDensity", 2);
        row("pne 300", "CVPNESENSITIVITY", "300", "CboCVPNE", 5);
        row("pne 250 unchanged", "CVPNESENSITIVITY", "250", "CboCVPNE", 4);
        row("ack 3", "CVACKPOSITION", "3", "CboCVAckPosition", 3);
        row("ack 4 unchanged", "CVACKPOSITION", "4", "CboCVAckPosition", 1);
        row("busy 4", "CVINPUTBUFFERBUSY", "4", "CboCVBufferBusy", 4);
        // Unlike ComBaud of the program keys, this holds a small code: 2400 gives 0 and 38400
        // gives 4.
        row("baud 2400", "CVBAUD", "2400", "CboCVBaud", 0);
        row("baud 38400", "CVBAUD", "38400", "CboCVBaud", 4);
        row("parity odd", "CVPARITY", "ODD", "CboCVParity", 1);
        row("parity e", "CVPARITY", "E", "CboCVParity", 2);
        row("flow x", "CVFLOW", "X", "CboCVFlow", 1);
        row("flow xon/xoff", "CVFLOW", "XON/XOFF", "CboCVFlow", 1);
        row("bit length 7", "CVBITLENGTH", "7", "CboCVBitLen", 7);
        // These keys change a value only while Common.SpecialMode is on, which the last argument
        // of row() sets. The same "4" leaves 0 without it and is stored as 1 with it.
        row("head division outside management", "CVHEADDIVISION", "4", "CboCVHeadDivision", 0);
        row("head division in management", "CVHEADDIVISION", "4", "CboCVHeadDivision", 1, true);
        row("head heat 35", "CVHEADOVERHEATRECOVERY", "35", "CboCVHeadHeat", 5, true);
        row("head heat outside management", "CVHEADOVERHEATRECOVERY", "35", "CboCVHeadHeat", 0);
        row("lf power 255", "CVLFPOWER", "255", "CboCVLFPower", 255, true);
        row("lf power outside management", "CVLFPOWER", "3", "CboCVLFPower", 8);
        row("lf cut 256 unchanged", "CVLFCUT", "256", "CboCVLFCut", 0, true);
        row("high voltage", "CVHIGHVOLTAGE", "210", "CboCVHighVolt", 210, true);
        // The text length counts, not only the number: "0100" has four characters, so 123 stays.
        row("low voltage four characters unchanged", "CVLOWVOLTAGE", "0100", "CboCVLowVolt", 123, true);
    }
    void printerKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, special);
        QFETCH(QString, field);
        QFETCH(int, expected);
        Common.SpecialMode = special;
        const PrinterKeyEffect e = ApplyMemSwCvKey(Common, Cv, key, value);
        // The kind tells whose key it was, not whether the value changed; the rows marked
        // unchanged expect CvValue too.
        QCOMPARE(int(e.kind), int(PrinterKeyEffect::CvValue));
        QCOMPARE(::field(field), expected);
    }

    void memorySwitches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("switches");
        // Each row lists all four switches, so a write to the wrong one fails the test as well.
        // The reset state is all zeros except for switch 2, "11110000".
        QTest::newRow("eight characters") << "MEMSW3" << "10101010"
                                          << QStringList{"00000000", "11110000", "10101010", "00000000"};
        // Only the length of eight is checked; letters are stored as they are.
        QTest::newRow("characters not examined") << "MEMSW4" << "ABCDEFGH"
                                                 << QStringList{"00000000", "11110000", "00000000", "ABCDEFGH"};
        QTest::newRow("seven characters ignored") << "MEMSW1" << "1010101"
                                                  << QStringList{"00000000", "11110000", "00000000", "00000000"};
        QTest::newRow("no switch 5") << "MEMSW5" << "11111111"
                                     << QStringList{"00000000", "11110000", "00000000", "00000000"};
    }
    void memorySwitches()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QStringList, switches);
        ApplyMemSwCvKey(Common, Cv, key, value);
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between macro arguments.
        QCOMPARE((QStringList{Common.MemSw1, Common.MemSw2, Common.MemSw3, Common.MemSw4}), switches);
    }

    void registerChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("special");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("checked");
        // A register key stores no number that is looked at here; the result names the check box
        // and the state it should get, and ApplyMemSwCvKey is given no window to set it on.
        QTest::newRow("cv 1") << "CVREGISTERCV" << "1" << false << int(ChkCVRegistBox) << true;
        QTest::newRow("cv 0") << "CVREGISTERCV" << "0" << false << int(ChkCVRegistBox) << false;
        QTest::newRow("if other") << "CVREGISTERIF" << "YES" << false << int(ChkCVRegistIFBox) << false;
        // Outside management the key is still recognised and reported as a check, but "1" then
        // yields unchecked.
        QTest::newRow("special outside management") << "CVREGISTERSPECIAL" << "1" << false
                                                    << int(ChkCVRegistSpecialBox) << false;
        QTest::newRow("special in management") << "CVREGISTERSPECIAL" << "1" << true << int(ChkCVRegistSpecialBox)
                                               << true;
    }
    void registerChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, special);
        QFETCH(int, check);
        QFETCH(bool, checked);
        Common.SpecialMode = special;
        const PrinterKeyEffect e = ApplyMemSwCvKey(Common, Cv, key, value);
        QCOMPARE(int(e.kind), int(PrinterKeyEffect::CvCheck));
        QCOMPARE(e.check, check);
        QCOMPARE(e.checked, checked);
    }

    void otherKeysAreNotPrinterKeys()
    {
        // Near misses are included: "MEMSW" without a digit, "CVNOTHING" with a known prefix only,
        // and "COMPORT", which belongs to ApplyProgramKey.
        for (const char* k : {"XY", "PCESC_E", "CVNOTHING", "MEMSW", "COMPORT"})
            QCOMPARE(int(ApplyMemSwCvKey(Common, Cv, k, "1").kind), int(PrinterKeyEffect::NotMine));
    }

    // On the window: 255 during start-up and for every key but a
    // printing-configuration key; afterwards that key's number, also for a
    // value that was not taken, with its control showing the record.
    void applySettingValueOnTheWindow()
    {
        vxtest::Program p;
        QVERIFY(p.loaded());
        MainWindow& w = p.window();
        // The returned number is also the number of the control: 4 comes back, and combo(4) must
        // show the new record.
        QCOMPARE(int(ApplySettingValue("PCESC_E", "1")), 4);
        QCOMPARE(int(PrintConfig.PcBold), 1);
        QCOMPARE(w.pc.combo(4)->currentIndex(), 1);
        // The value 10 is not stored and the record reads 3, yet the key's number 18 is returned.
        QCOMPARE(int(ApplySettingValue("PCBARCODEWIDTH", "10")), 18);
        QCOMPARE(int(PrintConfig.PcBarcodeWidth), 3);
        QCOMPARE(int(ApplySettingValue("PCGS_(D1", "0")), 32);
        // 255 does not mean that nothing happened: the speed is written to Cv all the same, as the
        // next line checks.
        QCOMPARE(int(ApplySettingValue("CVSPEED", "4")), 255);
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 4);
        QCOMPARE(int(ApplySettingValue("MEMSW1", "11111111")), 255);
        QCOMPARE(int(ApplySettingValue("ZZ", "1")), 255);
        QCOMPARE(int(ApplySettingValue("CVREGISTERCV", "0")), 255);
        // Here the check reported by the printer-key function has reached the real check box.
        QVERIFY(!w.cv.ChkCVRegist->isChecked());
        // During start-up the record still changes, PcFont becoming 1, but the control is left
        // alone: combo(2) stays at 0 and 255 is returned.
        Common.StartUpMode = true;
        QCOMPARE(int(ApplySettingValue("PCESC_M", "1")), 255);
        QCOMPARE(int(PrintConfig.PcFont), 1);
        QCOMPARE(w.pc.combo(2)->currentIndex(), 0);
        // Common is global and outlives the window, so the flag is cleared before p is destroyed
        // at the end of the function.
        Common.StartUpMode = false;
    }
};

// The window test needs widgets, so this main creates a full application object, unlike the
// guiless one.
QTEST_MAIN(TestSettingKeys)
#include "tst_setting_keys.moc"
