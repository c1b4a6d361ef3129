// Start values, generated lists, the management switch, the first
// activation and the single instance.
#include "TestSupport.h"

#include "link/LinkControl.h"
#include "platform/core/Instance.h"
#include "platform/core/Site.h"
#include "shell/DlgTitle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// A settings file that differs from the start-up defaults in every group.
QByteArray customSettings()
{
    // The first line is the header that carries date and time, which body() cuts off again. CVFile
    // stands twice because the history is a list kept under one repeated key.
    return "VELNORIX    Dec/18/2026  10:00\r\n"
           "[Program Info.]\r\n"
           "AutoRegistration= 1\r\nAutoRegistMessage= 0\r\nIFTimeOut= 15\r\nSignalTimer= 1000\r\n"
           "Language=Japanese\r\nDisplayFontEng=DejaVu Serif\r\nDisplayFontSizeEng= 13\r\n"
           "DisplayFontJPN=IPAGothic\r\nDisplayFontSizeJPN= 12\r\n"
           "Interface=Serial\r\nCOMPort= 2\r\nCOMBaud=9600\r\nCOMParity=E\r\nCOMBitLen= 7\r\nCOMCont=X\r\n"
           "COMDSR=OFF\r\nLANSendPortNumber= 9300\r\nLANReceivePortNumber= 9301\r\n"
           "\r\n[Initial Memory Switches]\r\n"
           "MemSW1=10000001\r\nMemSW2=01110000\r\nMemSW3=00100000\r\nMemSW4=00000011\r\n"
           "\r\n[Initial Customized Values]\r\n"
           "CVSpeed= 5\r\nCVAckPosition= 2\r\nCVPaperWidth= 58\r\n"
           "\r\n[Printer Customize]\r\n"
           "PCESC_E= 1\r\nPCESC__a= CENTER\r\n"
           "\r\n[History Files]\r\n"
           "CVFile=/srv/shop/first.cvf\r\nCVFile=/srv/shop/second.cvf\r\n";
}

// One program life on the given settings file; returns the file it leaves.
QByteArray lifeOn(const QByteArray& settings, const std::function<void()>& duringSplash = {})
{
    // The program start runs inside the Program constructor below, so a callback can only reach
    // the splash from a timer set going beforehand. At 5 ms it gets in early and then again on
    // each tick.
    QTimer dismiss;
    // With no callback given the timer is never started, and the life runs undisturbed.
    if (duringSplash) {
        dismiss.setInterval(5);
        QObject::connect(&dismiss, &QTimer::timeout, duringSplash);
        dismiss.start();
    }
    ProgramOptions o;
    o.japanese = true;  // the harness sets the language after the start: keep the file's
    o.files << qMakePair(QStringLiteral("VELNORIX.ini"), settings);
    Program p(std::move(o));
    // Stopped as soon as the constructor returns, so the callback acts during the start only and
    // not during the exit.
    dismiss.stop();
    // The settings are written on exit, so the file has to be read after this call and while p,
    // whose folder holds it, still exists.
    p.exit();
    QFile f(QDir(p.folder()).filePath("VELNORIX.ini"));
    // A file that cannot be opened gives an empty array. splashDismissedAtOnce would not take that
    // for a good life, as it looks for known lines in the first result.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The file without its header line (date and time of writing).
QByteArray body(const QByteArray& file) { return file.mid(file.indexOf("\r\n")); }

// Finds the visible title window among the top-level widgets, or gives null while none is up. The
// About box is a DlgTitle too, so aboutBoxClosesOnEsc uses the same search. Callers poll from
// timers and must expect null.
DlgTitle* splash()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<DlgTitle*>(w); d && d->isVisible()) return d;
    return nullptr;
}
}  // namespace

// Tests that need a running program build their own Program and then read the global Common and
// the main window. With activate set to false the start stops short of the first activation, which
// leaves the loaded state to look at; otherwise the constructor goes through the activation as
// well.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The expected text is 000, the year in two digits, one character for the month, then 0001.
    // January 2027 gives 000 27 1 0001. October, November and December become X, Y and Z so that
    // the month stays one character wide. March 2009 shows that the year keeps its leading zero,
    // and the differing days leave no trace in the result.
    void serialNumber_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("january") << QDate(2027, 1, 5) << "000271" "0001";
        QTest::newRow("september") << QDate(2026, 9, 30) << "000269" "0001";
        QTest::newRow("october") << QDate(2026, 10, 1) << "00026X0001";
        QTest::newRow("november") << QDate(2026, 11, 1) << "00026Y0001";
        QTest::newRow("december") << QDate(2026, 12, 17) << "00026Z0001";
        QTest::newRow("year 2009") << QDate(2009, 3, 1) << "000093" "0001";
    }
    void serialNumber()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(BuildSerialNumber(date), expected);
    }

    // The command line has to equal the switch exactly: case, blanks and further text all count.
    // An empty siteSwitch means that no site entry is written. The last two rows show that a site
    // entry displaces -Q even when it is malformed, so there is no falling back to the default.
    void managementSwitch_data()
    {
        QTest::addColumn<QString>("siteSwitch");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("special");
        QTest::newRow("default switch") << "" << "-Q" << true;
        QTest::newRow("other case") << "" << "-q" << false;
        QTest::newRow("more text") << "" << "-Q x" << false;
        QTest::newRow("leading blank") << "" << " -Q" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("site switch") << "-M" << "-M" << true;
        QTest::newRow("site switch replaces default") << "-M" << "-Q" << false;
        QTest::newRow("malformed site switch turns it off") << "QQ" << "-Q" << false;
    }
    void managementSwitch()
    {
        QFETCH(QString, siteSwitch);
        QFETCH(QString, commandLine);
        QFETCH(bool, special);
        // Asked only for the rows that put an entry into the site file; the other rows do not
        // depend on it.
        if (!siteSwitch.isEmpty()) VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.commandLine = commandLine;
        if (!siteSwitch.isEmpty()) o.site << "ManagementSwitch=" + siteSwitch;
        o.activate = false;
        Program p(std::move(o));
        // Checked before anything else, since the checks below reach into the window.
        QVERIFY(p.loaded());
        QCOMPARE(Common.SpecialMode, special);
        // isHidden() tells the control's own state. isVisible() would also be false just because
        // the window or the tab page around the control is not shown.
        QCOMPARE(p.window().pc.CmdPCSend->isHidden(), !special);
        QCOMPARE(p.window().cv.ChkCVRegistSpecial->isEnabled(), special);
    }

    void startValues()
    {
        ProgramOptions o;
        o.activate = false;
        Program p(std::move(o));
        // Still set because the activation was held back; firstActivation checks that it is
        // cleared afterwards.
        QVERIFY(Common.StartUpMode);
        QCOMPARE(Common.Language, false);
        QCOMPARE(Common.CommError, true);
        QCOMPARE(Common.CancelFlag, true);
        QCOMPARE(Common.Interactive, true);
        QCOMPARE(Common.RequestCode, quint8(0));
        QCOMPARE(Common.SignalTimer, qint16(200));
        QCOMPARE(Common.DisplayFontName, QStringLiteral("Times New Roman"));
        QCOMPARE(Common.Interface, quint8(IfSerial));
        QCOMPARE(Common.ComBaud, qint16(192));
        QCOMPARE(Common.IfTimeOut, 7);
        QCOMPARE(Common.LanSendPortNumber, 9100);
        QCOMPARE(Common.LanReceivePortNumber, 9101);
        QCOMPARE(Common.MemSw2, QStringLiteral("11110000"));
        // Entries 0 and 14 hold their index plus one, "1" and "15", while entry 6 holds a text
        // that does not follow this count.
        QCOMPARE(Common.DensityPaper[6], QStringLiteral("F230AA"));
        QCOMPARE(Common.DensityPaper[0], QStringLiteral("1"));
        QCOMPARE(Common.DensityPaper[14], QStringLiteral("15"));
        QCOMPARE(Common.SerialNumber, BuildSerialNumber(QDate::currentDate()));
        // The canonical path has symbolic links resolved, so the comparison also holds where the
        // temporary folder is reached through one.
        QCOMPARE(Common.ProgramDir, QDir(p.folder()).canonicalPath());

        MainWindow& m = p.window();
        QVERIFY(!m.MnuFileSave->isEnabled());
        QVERIFY(!m.MnuEdit->isEnabled());
        // No settings file was given, so the history is empty and neither its separator nor its
        // entries may show.
        QVERIFY(!m.MnuSepaFHist->isVisible());
        for (QAction* a : m.MnuFileHistory) QVERIFY(!a->isVisible());
        QVERIFY(m.MnuSetModelCheck->isChecked());
        QVERIFY(m.MnuViewAutoRegist->isChecked());
        QVERIFY(!m.MnuSetAutoRegist->isChecked());
        // The tabs appear only with the first activation; firstActivation checks the opposite.
        QVERIFY(m.SSTabMain->isHidden());
        QVERIFY(m.ShpPrBase->isHidden());
        QVERIFY(m.isEnabled());
    }

    void generatedLists()
    {
        ProgramOptions o;
        // The lists are already filled when the window is loaded, so no activation is needed.
        o.activate = false;
        Program p(std::move(o));
        MainWindow& m = p.window();
        QComboBox* area = m.pc.CboPCPrintArea;
        // The values run from 0 to 576, which makes 577 items with the index equal to the value.
        QCOMPARE(area->count(), 577);
        QCOMPARE(area->itemText(0), QStringLiteral("   0"));
        // The number in brackets is the value divided by 12: 360 / 12 = 30 and 576 / 12 = 48. 361
        // does not divide evenly and has none, and 0 has none either. The left margin list below
        // has the same length but shows 360 without the bracket.
        QCOMPARE(area->itemText(360), QStringLiteral(" 360 (30)"));
        QCOMPARE(area->itemText(361), QStringLiteral(" 361"));
        QCOMPARE(area->itemText(384), QStringLiteral(" 384 (32)"));
        QCOMPARE(area->itemText(504), QStringLiteral(" 504 (42)"));
        QCOMPARE(area->itemText(576), QStringLiteral(" 576 (48)"));
        QCOMPARE(m.pc.CboPCLeftMargin->count(), 577);
        QCOMPARE(m.pc.CboPCLeftMargin->itemText(360), QStringLiteral(" 360"));

        // Each step is worth 0.14 V: 50 gives 7.00, 73 gives 10.22 and 255 gives 35.70. The volts
        // are padded to two digits before the point.
        for (QComboBox* v : {m.cv.CboCVHighVolt, m.cv.CboCVLowVolt}) {
            QCOMPARE(v->count(), 256);
            QCOMPARE(v->itemText(0), QStringLiteral("   0 (00.00V)"));
            QCOMPARE(v->itemText(50), QStringLiteral("  50 (07.00V)"));
            QCOMPARE(v->itemText(73), QStringLiteral("  73 (10.22V)"));
            QCOMPARE(v->itemText(255), QStringLiteral(" 255 (35.70V)"));
        }
        QComboBox* lf = m.cv.CboCVLFCut;
        QCOMPARE(lf->count(), 256);
        QCOMPARE(lf->itemText(0), QStringLiteral("   0"));
        // Three forms in one list: 0 has no unit, 1 takes the singular, and from 2 on it is the
        // plural.
        QCOMPARE(lf->itemText(1), QStringLiteral("   1 dot"));
        QCOMPARE(lf->itemText(2), QStringLiteral("   2 dots"));
        QCOMPARE(lf->itemText(255), QStringLiteral(" 255 dots"));
        // 58 to 83 mm with both ends included makes 26 items, so the index is the width less 58.
        QCOMPARE(m.cv.CboCVPaperWidth->count(), 26);
        QCOMPARE(m.cv.CboCVPaperWidth->itemText(0), QStringLiteral(" 58mm"));
        QCOMPARE(m.cv.CboCVPaperWidth->itemText(25), QStringLiteral(" 83mm"));
        // The 1/6 inch entry comes ahead of the numbers, so here the index is the value plus one:
        // item 1 is 0.
        QCOMPARE(m.pc.CboPCLFPitch->count(), 257);
        QCOMPARE(m.pc.CboPCLFPitch->itemText(0), QStringLiteral(" 1/6 inch"));
        QCOMPARE(m.pc.CboPCLFPitch->itemText(1), QStringLiteral("   0"));
        QCOMPARE(m.pc.CboPCCalcPitchX->itemText(0), QStringLiteral(" 203"));
        // The first item shows 360 where the count would have 0. The items after it keep index and
        // value equal, as item 1 shows.
        QCOMPARE(m.pc.CboPCCalcPitchY->itemText(0), QStringLiteral(" 360"));
        QCOMPARE(m.pc.CboPCCalcPitchY->itemText(1), QStringLiteral("   1"));
        QCOMPARE(m.pc.CboPCCalcPitchY->count(), 256);
        QCOMPARE(m.pc.CboPCRightSPC->count(), 256);
        // This list starts at 1, hence 255 items and not 256. The repeat list below starts at 1 as
        // well, but pads to three characters instead of four.
        QCOMPARE(m.other.CboPrintNVBI->count(), 255);
        QCOMPARE(m.other.CboPrintNVBI->currentText(), QStringLiteral("   1"));
        QCOMPARE(m.other.CboTestPrnRepeat->count(), 99);
        QCOMPARE(m.other.CboTestPrnRepeat->currentText(), QStringLiteral("  1"));
        QCOMPARE(m.other.CboTestPrnRepeat->itemText(98), QStringLiteral(" 99"));
    }

    void firstActivation_data()
    {
        QTest::addColumn<bool>("special");
        QTest::newRow("normal mode") << false;
        QTest::newRow("management mode") << true;
    }
    void firstActivation()
    {
        QFETCH(bool, special);
        // The port that is not there is COM1 by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.commandLine = special ? "-Q" : "";
        // The options leave activate alone, so the constructor also goes through the first
        // activation, and the port error box has been answered and recorded by the time it
        // returns.
        Program p(std::move(o));
        MainWindow& m = p.window();
        QVERIFY(!Common.StartUpMode);
        // True although the COM port could not be opened, as the box checked below shows.
        // LinkIsOpen() alone therefore does not tell that a port is usable.
        QVERIFY(LinkIsOpen());
        QVERIFY(m.MnuViewCloseSignal->isVisible());
        QVERIFY(!m.MnuViewOpenSignal->isVisible());
        QVERIFY(m.MnuSetSignalTiming[0]->isChecked());
        QVERIFY(!m.SSTabMain->isHidden());
        QCOMPARE(m.other.TxtSendData->text(), QStringLiteral("Test Print!!"));
        QCOMPARE(m.other.TxtSerialNo->text(), Common.SerialNumber);
        QVERIFY(!m.MnuFileSendReset->isEnabled());
        QVERIFY(!m.MnuFileSendDeviceName->isEnabled());
        // The serial panel opened on the port that is not there.
        QVERIFY(!m.link.FraSerialIF->isHidden());
        // The whole list is compared, so a second box during the activation would fail the test
        // too.
        QCOMPARE(p.boxes.titles(), QStringList{"Port ERROR!"});
        // The text, then which device and why.
        QCOMPARE(p.boxes.boxes[0].text, "COM port was not opened.\r\n" + p.folder() + "/no-such-port1: " +
                                            QString::fromLocal8Bit(strerror(ENOENT)));
        QCOMPARE(m.link.LblSerialPort->text(), QStringLiteral(" COM1:"));

        // This menu item runs against the others: it shows in normal mode and goes away in
        // management mode.
        QCOMPARE(m.MnuSetSpecialMode->isVisible(), !special);
        QCOMPARE(m.MnuSetModelCheck->isVisible(), special);
        QCOMPARE(m.MnuSetHistFileClear->isVisible(), special);
        QCOMPARE(m.MnuViewDSPFontName->isVisible(), special);
        // Menu actions have a visibility of their own, but these controls sit on tab pages that
        // may not be the current one, so isHidden() is asked instead.
        QCOMPARE(m.other.LstRecData->isHidden(), !special);
        QCOMPARE(m.other.TxtSerialNo->isHidden(), !special);
        QCOMPARE(m.info.LblModelID[6]->isHidden(), !special);
        QCOMPARE(m.pc.LblPCCmds->isHidden(), !special);
        QCOMPARE(m.cv.SSTabCV->isTabEnabled(2), special);
    }

    void japaneseBoxes()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.japanese = true;
        Program p(std::move(o));
        // The title is the same as in English; only the sentence in the text is translated,
        // followed by the same path and system reason.
        QCOMPARE(p.boxes.titles(), QStringList{"Port ERROR!"});
        QCOMPARE(p.boxes.boxes[0].text, QString::fromUtf8("シリアルポートが開けませんでした。\r\n") + p.folder() +
                                            "/no-such-port1: " + QString::fromLocal8Bit(strerror(ENOENT)));
    }

    void editMenuFollowsTab()
    {
        Program p;
        MainWindow& m = p.window();
        m.MnuViewChangeTab[4]->trigger();
        QCOMPARE(m.SSTabMain->currentIndex(), 4);
        QVERIFY(m.MnuEdit->isEnabled());
        // The tab is changed directly this time, without the menu, so the Edit menu has to follow
        // the tab itself and not the menu action.
        m.SSTabMain->setCurrentIndex(1);
        QVERIFY(!m.MnuEdit->isEnabled());
    }

    // The user tries to end the splash from its first moment on: start-up
    // still runs on the settings file, and the exit writes back every value.
    void splashDismissedAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "escape";
        QTest::newRow("window close box") << "close";
        QTest::newRow("window hidden") << "hide";
    }
    void splashDismissedAtOnce()
    {
        QFETCH(QString, how);
        // The first life turns the handwritten settings into a file the program wrote itself. The
        // second life starts from that file, so any difference afterwards comes from disturbing
        // the splash and not from formatting.
        const QByteArray undisturbed = lifeOn(customSettings());
        // One or more lines from every group must have survived. Without this, two files full of
        // defaults would compare equal and the test would prove nothing.
        for (const char* line : {"AutoRegistration= 1", "COMPort= 2", "MemSW1=10000001", "CVSpeed= 5",
                                 "PCESC_E= 1", "CVFile=/srv/shop/second.cvf"})
            QVERIFY2(undisturbed.contains(line), line);

        // Counts the ticks that found the splash up. At zero nobody tried to end it and the row
        // would pass without testing anything.
        int tries = 0;
        bool survived = true;
        const QByteArray after = lifeOn(undisturbed, [&] {
            DlgTitle* d = splash();
            if (!d) return;
            ++tries;
            if (how == QLatin1String("escape")) {
                QTest::keyClick(d, Qt::Key_Escape);
            } else if (how == QLatin1String("close")) {
                d->windowHandle()->close();
            } else {
                // hide() is not a request that the dialog can turn down as it can Esc or a close,
                // so this way says nothing about survival. It leaves the start to go on with its
                // splash gone.
                d->hide();
                return;
            }
            // Once false it stays false, so a single tick that ended the splash is enough to fail.
            survived = survived && d->isVisible();
        });
        QVERIFY(tries > 0);
        if (how != QLatin1String("hide")) QVERIFY(survived);
        QCOMPARE(body(after), body(undisturbed));
    }

    void aboutBoxClosesOnEsc()
    {
        Program p;
        // Esc once the box is up, however late that is.
        QTimer esc;
        // The menu action below returns only when the box has closed, so both timers must be set
        // up before it is triggered.
        QObject::connect(&esc, &QTimer::timeout, [&] {
            if (DlgTitle* d = splash()) {
                // Stopped before the key is sent, so that Esc goes out once. The stopped timer is
                // also the sign, checked at the end, that the box was seen.
                esc.stop();
                QTest::keyClick(d, Qt::Key_Escape);
            }
        });
        esc.start(10);
        bool closedByTheGuard = false;
        QTimer::singleShot(vxtest::kHangGuardMs, [&] {  // keeps a failing case from hanging
            if (DlgTitle* d = splash()) {
                closedByTheGuard = true;
                d->accept();
            }
        });
        p.window().MnuHelpVersion->trigger();
        QVERIFY(!closedByTheGuard);
        // If the menu action had opened no box it would have come back at once with this timer
        // still running.
        QVERIFY(!esc.isActive());
    }

    // A second start in a folder in use ends before any of the start's
    // work: it never looks at the folder's site file (read before the
    // splash shows, and one with an unknown key is named on standard error
    // once read), makes no folder and writes no settings; all it says is
    // which program folder is in use and by which process.
    void secondInstanceEndsAtOnce()
    {
        QTemporaryDir dir;
        QFile site(dir.filePath(QStringLiteral("VELNORIX.site")));
        QVERIFY(site.open(QIODevice::WriteOnly));
        site.write("Colour=red\n");
        site.close();
        InstanceLock held;
        // The lock is held by the test process itself, which is why the message is expected to
        // name this process's id.
        QVERIFY(held.acquire(dir.path()));
        // Listed after the lock is taken, so whatever the lock puts into the folder is in both
        // listings. Hidden entries are included so that a new dot file would be noticed as well.
        const QStringList locked = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELNORIX_PROGRAM_DIR", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(VELNORIX_BIN), {});
        QVERIFY(second.waitForFinished(vxtest::kHangGuardMs));
        // The exit code means something only after a normal exit, so this comes first. Being
        // turned away counts as a regular end with code 0.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("program folder %1 is in use by process %2")
                                   .arg(QDir(dir.path()).absolutePath())
                                   .arg(QCoreApplication::applicationPid())),
                 qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("VELNORIX.site")) && !said.contains(QLatin1String("Colour")),
                 qPrintable(said));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), locked);

        // Once the first instance is gone the lock is free again.
        held.release();
        // held still exists at this point, so it is release() that frees the folder and not the
        // end of the object.
        InstanceLock again;
        QVERIFY(again.acquire(dir.path()));
    }
};

// The main window and its dialogs are widgets and need the QApplication that this macro creates.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
