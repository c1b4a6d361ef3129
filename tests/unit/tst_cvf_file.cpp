// The customization file (.cvf): its layout byte for byte, save and open
// through the File menu with the dialogs answered, the recent files, and
// files that cannot be written or read.
#include "TestSupport.h"

#include "platform/FileDialogs.h"
#include "settings/PcTab.h"
#include "settings/core/CvState.h"
#include "settings/core/PrintConfig.h"
#include "shell/CustomizationFile.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"
#include "shell/core/CvfFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

using namespace vx;

namespace {
// Passed to CvfFileLines in place of the current time, so that the header line always reads
// "Jan/02/2027  23:59" and whole files can be compared byte for byte on whatever day the tests
// run.
const QDateTime kWhen(QDate(2027, 1, 2), QTime(23, 59));

// An empty result means either an empty file or one that could not be opened. Where the difference
// matters, a test has to check QFile::exists as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The bytes are flushed and the file is closed when f goes out of scope, so the file is complete
// once this returns. QVERIFY in a helper leaves the helper alone: the test is marked as failed but
// its next lines still run.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Takes the captions in menu order and skips hidden items, so an empty result means that the menu
// shows no recent file, although its action objects still exist.
QStringList visibleHistory(MainWindow& w)
{
    QStringList out;
    for (QAction* a : w.MnuFileHistory)
        if (a->isVisible()) out << a->text();
    return out;
}
}  // namespace

// Two kinds of tests share this class. Some call the writer and the reader directly on byte
// arrays; the others start a vxtest::Program, trigger the File menu's actions and look at the
// dialogs, boxes and settings that result. Common, Cv, PcList and PrintConfig are globals, which
// the tests set and read directly. Answers must be queued before the action is triggered, because
// the whole sequence, boxes included, runs inside trigger(). The boxes are cleared after the
// start, so that the counts hold what the test itself caused.
class TestCvfFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so a row does
    // not see the globals that the row before it changed.
    void init()
    {
        ResetCommonState();
        Cv.CvValues = CvDefaultValues();
    }

    // The values of a fresh "Initial value" and an empty list: only the
    // header, the empty lines and the three section headers.
    void goldenEmpty()
    {
        // A section whose values are all at their defaults still gets its header and the empty
        // line that separates it from the next. The last header also ends with a line break, so an
        // appended row would start on a line of its own.
        const QByteArray expected = "VELNORIX    Jan/02/2027  23:59\r\n"
                                    "\r\n"
                                    "[Memory Switches]\r\n"
                                    "\r\n"
                                    "[Customized Values]\r\n"
                                    "\r\n"
                                    "[Printer Customize]\r\n";
        QCOMPARE(EncodeTextLines(CvfFileLines(Common, Cv, {}, kWhen)), expected);
    }

    // The two kinds of settings are written by different rules. One changed switch brings out all
    // four MemSW lines, the unchanged ones as zeros, while a customized value gets a line only
    // when it differs from its default. The values are set here in another order than they are
    // expected in, since the file follows the writer's order: CVSpeed comes before CV2ndDensity.
    void goldenFull()
    {
        Common.MemSw2 = QStringLiteral("11110001");
        Cv.CvValues[Cv2ndDensity] = 2;
        Cv.CvValues[CvSpeed] = 7;
        // The stored value is a choice and not the rate itself: 2 comes out as "CVBaud= 9600".
        Cv.CvValues[CvBaud] = 2;
        Cv.CvValues[CvLfCut] = 12;  // management only: not written outside it
        // The rows of the list go into the last section as they are, in list order, without being
        // parsed or reformatted.
        const QStringList rows{"PCESC_E= 1", "PCGS_!= 22", "PCFS_S= 3, 4"};
        const QByteArray expected = "VELNORIX    Jan/02/2027  23:59\r\n"
                                    "\r\n"
                                    "[Memory Switches]\r\n"
                                    "MemSW1=00000000\r\n"
                                    "MemSW2=11110001\r\n"
                                    "MemSW3=00000000\r\n"
                                    "MemSW4=00000000\r\n"
                                    "\r\n"
                                    "[Customized Values]\r\n"
                                    "CVSpeed= 7\r\n"
                                    "CV2ndDensity= 2\r\n"
                                    "CVBaud= 9600\r\n"
                                    "\r\n"
                                    "[Printer Customize]\r\n"
                                    "PCESC_E= 1\r\n"
                                    "PCGS_!= 22\r\n"
                                    "PCFS_S= 3, 4\r\n";
        QCOMPARE(EncodeTextLines(CvfFileLines(Common, Cv, rows, kWhen)), expected);
        Common.SpecialMode = true;
        QVERIFY(CvfFileLines(Common, Cv, rows, kWhen).contains("CVLFCut= 12"));
    }

    // The reader takes any text: no header needed, values upper-cased,
    // sections ignored.
    void readerTakesAnyText()
    {
        QList<QPair<QString, QString>> seen;
        // Blanks around the equals sign are dropped, so "cvspeed = 3" arrives as CVSPEED and 3.
        // The line "x=1" has the right form but a name that is not reported, and the two bytes at
        // the end, which are no text, do not turn the status into a failure.
        const auto status = ReadCvfData("no header at all\r\n[Anything]\r\ncvspeed = 3\r\nx=1\r\npcesc__a=center\n\xff\xfe",
                                        [&](const QString& k, const QString& v) { seen << qMakePair(k, v); });
        QCOMPARE(int(status), int(TextReadStatus::Ok));
        QCOMPARE(seen, (QList<QPair<QString, QString>>{{"CVSPEED", "3"}, {"PCESC__A", "CENTER"}}));
    }

    // What makes a file usable: at least one setting line, or the writer's
    // whole layout with every value at its default. Empty and cut files give
    // neither.
    void readSummary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("settingLines");
        QTest::addColumn<bool>("accepted");
        // The layout comes from the writer itself, so the rows cut from it follow when the format
        // changes.
        const QByteArray whole = EncodeTextLines(CvfFileLines(Common, Cv, {}, kWhen));
        QTest::newRow("0 bytes") << QByteArray() << 0 << false;
        QTest::newRow("cut in the header") << QByteArray("VELNOR") << 0 << false;
        // The header is 30 characters long, so indexOf gives 30 and the cut keeps 32 bytes: the
        // header with its line break and nothing more.
        QTest::newRow("cut after the header") << whole.left(whole.indexOf("\r\n") + 2) << 0 << false;
        // The header and two of the three sections are there, yet the file is refused: with no
        // setting line, the last section's header has to be present. The row without a header
        // below shows the opposite case.
        QTest::newRow("cut before the last section") << whole.left(whole.indexOf("[Printer")) << 0 << false;
        QTest::newRow("whole layout, all defaults") << whole << 0 << true;
        QTest::newRow("last section without the header") << QByteArray("\r\n[Printer Customize]\r\n") << 0 << false;
        // The line has no line break after it and still counts, so a file may end directly after
        // its last value.
        QTest::newRow("one setting, no header") << QByteArray("CVSpeed= 3") << 1 << true;
        // A switch normally has eight digits and one is left here. The line counts all the same,
        // because the summary counts setting lines and does not judge whether a value is complete.
        QTest::newRow("cut inside a value") << QByteArray("VELNORIX\r\n\r\n[Memory Switches]\r\nMemSW1=1") << 1 << true;
    }
    void readSummary()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, settingLines);
        QFETCH(bool, accepted);
        CvfReadSummary summary;
        ReadCvfData(bytes, [](const QString&, const QString&) {}, {}, &summary);
        // The status is Ok for the refused rows too. It tells how the reading went, while
        // accepted() tells whether the content makes a customization file, so a caller has to look
        // at both.
        QCOMPARE(int(summary.status), int(TextReadStatus::Ok));
        QCOMPARE(summary.settingLines, settingLines);
        QCOMPARE(summary.accepted(), accepted);
    }

    // Save as, then open in another run: the switches, values and list come
    // back; the recent files and the save item follow.
    void saveAsThenOpen()
    {
        QTemporaryDir files;
        const QString path = files.filePath("Shop Setup.cvf");
        {
            // The inner block ends the first run before the second one starts, so the two runs
            // have the file on disk in common.
            vxtest::ProgramOptions o;
            o.commandLine = "-Q";
            vxtest::Program p(std::move(o));
            p.boxes.clear();
            MainWindow& w = p.window();
            QVERIFY(!w.MnuFileSave->isEnabled());
            Common.MemSw1 = QStringLiteral("10000001");
            Cv.CvValues[CvDensity] = 10;
            Cv.CvValues[CvLfPower] = 20;
            // Combo 4 belongs to PcBold and combo 12 to PcAlignment, as the second run shows: the
            // indexes 1 and 2 chosen here come back as those two values. The click handler is what
            // puts the chosen value into the list.
            w.pc.combo(4)->setCurrentIndex(1);
            CmdPCListSet_Click(4);
            w.pc.combo(12)->setCurrentIndex(2);
            CmdPCListSet_Click(12);
            QCOMPARE(PcList.count(), 2);

            // Stands in for the file dialogs and records what they were asked. The answers are
            // used up in order, and a dialog with no answer left counts as cancelled.
            vxtest::DialogScript dialogs;
            dialogs.answers << path;
            w.MnuFileSaveNew->trigger();
            QCOMPARE(dialogs.asked.size(), 1);
            QVERIFY(dialogs.asked[0].save);
            QCOMPARE(dialogs.asked[0].title, QStringLiteral("Save the Customized value"));
            QCOMPARE(dialogs.asked[0].filter, QStringLiteral("Custom value File (*.cvf)|*.cvf"));
            QCOMPARE(dialogs.asked[0].flags, 0x2802u);
            // The new file is made after the question (answered Yes).
            QCOMPARE(p.boxes.titles(), QStringList{"Save the Customized value"});
            // Save needs a file name to write to, so it becomes available only after a successful
            // Save as.
            QVERIFY(w.MnuFileSave->isEnabled());
            QVERIFY(w.isEnabled());
            // The menu shows the name in lower case, while the path itself keeps its case: "Shop
            // Setup.cvf" appears as "shop setup.cvf".
            QCOMPARE(visibleHistory(w), QStringList{"&0) shop setup.cvf"});
            QVERIFY(w.MnuSepaFHist->isVisible());

            const QByteArray bytes = readFile(path);
            QVERIFY(bytes.contains("\r\n[Memory Switches]\r\nMemSW1=10000001\r\n"));
            // The file holds the setting's own text and not the stored number: 10 is written as 4,
            // and opening the file below has to turn the 4 back into 10. CvLfPower has the same
            // number in both places.
            QVERIFY(bytes.contains("CVDensity= 4\r\n"));
            QVERIFY(bytes.contains("CVLFPower= 20\r\n"));
            QVERIFY2(bytes.endsWith("[Printer Customize]\r\n" + PcList.PrnCustomLine[0].toLatin1() + "\r\n" +
                                    PcList.PrnCustomLine[1].toLatin1() + "\r\n"),
                     bytes.constData());
        }
        vxtest::ProgramOptions o;
        o.commandLine = "-Q";
        // The ini file is in place before the program starts, so the switch is read at startup as
        // in a real run instead of being set by the test.
        o.files << qMakePair(QStringLiteral("VELNORIX.ini"),
                             QByteArray("VELNORIX\r\nAutoRegistration= 1\r\n"));
        vxtest::Program p(std::move(o));
        p.boxes.clear();
        MainWindow& w = p.window();
        QVERIFY(Common.AutoRegistration);
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        p.boxes.script << vbCancel;  // no registration now
        w.MnuFileOpen->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(!dialogs.asked[0].save);
        QCOMPARE(dialogs.asked[0].title, QStringLiteral("Read the File for Customized value"));
        QCOMPARE(dialogs.asked[0].flags, 0x1800u);
        // Comparing the whole list of titles also proves that no failure box and no second offer
        // came up.
        QCOMPARE(p.boxes.titles(), QStringList{"Auto Registration"});
        QCOMPARE(Common.MemSw1, QStringLiteral("10000001"));
        QCOMPARE(int(Cv.CvValues[CvDensity]), 10);
        QCOMPARE(int(Cv.CvValues[CvLfPower]), 20);
        QCOMPARE(int(PrintConfig.PcBold), 1);
        QCOMPARE(int(PrintConfig.PcAlignment), 2);
        // Management mode with list editing keeps the rebuilt list.
        QCOMPARE(PcList.count(), 2);
        // The open sequence has to set this again when it ends, also when the registration was
        // declined as it is here.
        QVERIFY(Common.Interactive);
        QVERIFY(w.isEnabled());
        QCOMPARE(Common.CvFilePath, path);
    }

    // In normal mode the list is empty again once the sequence ends, also
    // with the automatic registration on; without it the list is never
    // built.
    void normalModeListEmptyAfterOpen_data()
    {
        QTest::addColumn<bool>("autoRegistration");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void normalModeListEmptyAfterOpen()
    {
        QFETCH(bool, autoRegistration);
        QTemporaryDir files;
        const QString path = files.filePath("a.cvf");
        writeFile(path, "VELNORIX\r\n[Printer Customize]\r\nPCESC_E= 1\r\nPCESC_M= 2\r\n");
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        Common.AutoRegistration = autoRegistration;
        // Stays at -1 unless a box is presented. That tells "no confirmation came" apart from "it
        // came while the list was empty", which would give 0.
        int rowsDuringLoad = -1;
        // The confirmation comes while the rebuilt list exists.
        vx::setMsgBoxPresenter([&](const MsgBoxRequest&) {
            rowsDuringLoad = PcList.count();
            return vbCancel;
        });
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        w.MnuFileOpen->trigger();
        QCOMPARE(rowsDuringLoad, autoRegistration ? 2 : -1);
        QCOMPARE(PcList.count(), 0);
        // isHidden() looks at the button's own flag. isVisible() would also be false merely
        // because the page around the button is not showing.
        QVERIFY(w.pc.CmdPCSend->isHidden());
        QVERIFY(w.pc.CmdPCClear->isHidden());
        // Emptying the list does not undo the values: PCESC_M= 2 stays in PrintConfig and in its
        // combo box.
        QCOMPARE(int(PrintConfig.PcFont), 2);
        QCOMPARE(w.pc.combo(2)->currentIndex(), 2);
    }

    // A file with 55 printing-configuration lines: the list takes 50, the
    // "LIST Full" box comes once for the file, and the lines after the
    // list's are still read before the registration is offered.
    void listFullOncePerFile()
    {
        QTemporaryDir files;
        const QString path = files.filePath("fifty-five.cvf");
        QByteArray bytes = "VELNORIX\r\n[Printer Customize]\r\n";
        // The values run 0, 1, 2, 0 and so on, so the same three lines keep coming back. They
        // still fill the list, since repeated rows are not merged.
        for (int i = 0; i < 55; ++i) bytes += "PCESC_M= " + QByteArray::number(i % 3) + "\r\n";
        // PCESC_E is the 56th printing line and finds no room in the list either. Its value must
        // be applied all the same, which the check of PcBold shows, and the one box has to cover
        // all six lines that did not fit.
        bytes += "[Customized Values]\r\nCVSpeed= 4\r\nPCESC_E= 1\r\n";
        writeFile(path, bytes);
        vxtest::ProgramOptions o;
        o.commandLine = "-Q";  // management mode keeps the loaded list
        vxtest::Program p(std::move(o));
        p.boxes.clear();
        MainWindow& w = p.window();
        Common.AutoRegistration = true;
        p.boxes.script << vbOK << vbCancel;  // LIST Full, then no registration now
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        w.MnuFileOpen->trigger();
        QCOMPARE(p.boxes.titles(), (QStringList{"LIST Full", "Auto Registration"}));
        QCOMPARE(p.boxes.boxes[0].text, QStringLiteral("PC Setting list is full."));
        QCOMPARE(PcList.count(), 50);
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 4);
        QCOMPARE(int(PrintConfig.PcBold), 1);
        // A full list does not make the reading a failure, so the file still enters the recent
        // files.
        QCOMPARE(Common.HistoryCount, 1);
    }

    // Two files whose names differ only in case are two entries, and each
    // recent-file item opens its own file.
    void namesDifferingInCase()
    {
        // This needs a folder on a case-sensitive file system; elsewhere the second write would
        // replace the first file.
        QTemporaryDir files;
        const QString upper = files.filePath("F03.cvf");
        const QString lower = files.filePath("f03.CVF");
        writeFile(upper, "VELNORIX\r\nCVSpeed= 3\r\n");
        writeFile(lower, "VELNORIX\r\nCVSpeed= 5\r\n");
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        vxtest::DialogScript dialogs;
        dialogs.answers << upper << lower;
        w.MnuFileOpen->trigger();
        w.MnuFileOpen->trigger();
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 5);
        QCOMPARE(Common.HistoryCount, 2);
        QCOMPARE(Common.HistoryFiles[0], lower);
        QCOMPARE(Common.HistoryFiles[1], upper);
        // Opening an entry moves it to the head, so item 1 is a different file each time: with
        // [f03, F03] it opens F03 and gives speed 3, then with [F03, f03] it opens f03 and gives
        // 5.
        w.MnuFileHistory[1]->trigger();
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 3);
        QCOMPARE(Common.HistoryFiles[0], upper);
        w.MnuFileHistory[1]->trigger();
        QCOMPARE(int(Cv.CvValues[CvSpeed]), 5);
        QVERIFY(p.boxes.boxes.isEmpty());
    }

    // Save as asks before it creates a file; No goes back to the dialog,
    // an existing file is not asked about (the dialog asks to overwrite).
    void saveAsAsksBeforeCreating_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("english") << false;
        QTest::newRow("japanese") << true;
    }
    void saveAsAsksBeforeCreating()
    {
        QFETCH(bool, japanese);
        QTemporaryDir files;
        const QString path = files.filePath("new.cvf");
        vxtest::ProgramOptions o;
        o.japanese = japanese;
        vxtest::Program p(std::move(o));
        p.boxes.clear();
        MainWindow& w = p.window();
        vxtest::DialogScript dialogs;
        // The refused question leads to a second dialog. It finds no answer left and so ends the
        // sequence; with another path queued here, the save would go on.
        dialogs.answers << path;  // then cancel
        p.boxes.script << vbNo;
        w.MnuFileSaveNew->trigger();
        QCOMPARE(p.boxes.titles(), QStringList{"Save the Customized value"});
        QCOMPARE(p.boxes.boxes[0].text,
                 path + u'\n' +
                     (japanese ? QStringLiteral("このファイルはまだありません。作成しますか？")
                               : QStringLiteral("This file does not exist yet. Do you want to create it?")));
        QCOMPARE(p.boxes.boxes[0].style, unsigned(vbYesNo | vbExclamation));
        QCOMPARE(dialogs.asked.size(), 2);
        // The second dialog starts with the refused name, so the user can correct it instead of
        // typing it again.
        QCOMPARE(dialogs.asked[1].fileName, path);
        QVERIFY(!QFile::exists(path));
        // The current file changes only once a save goes through, so a refused name must not
        // become the target of the plain Save.
        QVERIFY(Common.CvFilePath.isEmpty());

        p.boxes.clear();
        dialogs.answers << path;
        p.boxes.script << vbYes;
        w.MnuFileSaveNew->trigger();
        QCOMPARE(p.boxes.titles(), QStringList{"Save the Customized value"});
        QVERIFY(QFile::exists(path));
        QCOMPARE(Common.CvFilePath, path);

        p.boxes.clear();
        dialogs.answers << path;
        w.MnuFileSaveNew->trigger();
        QVERIFY(p.boxes.boxes.isEmpty());
        // Two dialogs from the refused try and one from each of the two later saves.
        QCOMPARE(dialogs.asked.size(), 4);
    }

    // The file the program writes with every value at its default holds no
    // setting line; it is still a customization file and registers.
    void defaultFileOpens()
    {
        QTemporaryDir files;
        const QString path = files.filePath("defaults.cvf");
        // Written before the program starts, from the defaults that init() has just set, so the
        // file holds the header and the three section headers and no values.
        writeFile(path, EncodeTextLines(CvfFileLines(Common, Cv, {}, kWhen)));
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        Common.AutoRegistration = true;
        p.boxes.script << vbCancel;
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        w.MnuFileOpen->trigger();
        QCOMPARE(p.boxes.titles(), QStringList{"Auto Registration"});
        QCOMPARE(Common.HistoryCount, 1);
    }

    // Both dialogs were really asked, so the unchanged state below comes from the cancelling and
    // not from actions that never ran.
    void cancelledDialogsDoNothing()
    {
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        vxtest::DialogScript dialogs;
        w.MnuFileSaveNew->trigger();
        w.MnuFileOpen->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY(p.boxes.boxes.isEmpty());
        QVERIFY(Common.CvFilePath.isEmpty());
        QCOMPARE(Common.HistoryCount, 0);
        QVERIFY(!w.MnuFileSave->isEnabled());
        QVERIFY(w.isEnabled());
    }

    void overwriteAsksFirst()
    {
        QTemporaryDir files;
        const QString path = files.filePath("b.cvf");
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        vxtest::DialogScript dialogs;
        dialogs.answers << path;
        w.MnuFileSaveNew->trigger();
        // Replaces what the save wrote with a marker, so that a declined overwrite can be told
        // from one that wrote the same content again.
        writeFile(path, "old");
        p.boxes.clear();
        p.boxes.script << vbNo;
        w.MnuFileSave->trigger();
        QCOMPARE(p.boxes.boxes.size(), 1);
        QCOMPARE(p.boxes.boxes[0].title, QStringLiteral("OverWrite"));
        QCOMPARE(p.boxes.boxes[0].text,
                 QStringLiteral("Overwriting the following file with the customized value.\n     ") + path);
        // The second button of a Yes/No box is No, so pressing Enter without reading does not
        // overwrite the file.
        QCOMPARE(p.boxes.boxes[0].style, unsigned(vbYesNo | vbDefaultButton2));
        QCOMPARE(readFile(path), QByteArray("old"));
        p.boxes.script << vbYes;
        w.MnuFileSave->trigger();
        QVERIFY(readFile(path).startsWith("VELNORIX    "));
    }

    // The folder does not exist, so the file cannot be created. The failure box is the only one:
    // the question about creating a new file is not asked first. Neither the recent files nor the
    // Save item may take up the name.
    void failedSave()
    {
        QTemporaryDir files;
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        vxtest::DialogScript dialogs;
        dialogs.answers << files.filePath("no/such/folder/c.cvf");
        w.MnuFileSaveNew->trigger();
        QCOMPARE(p.boxes.titles(), QStringList{"Failed to Save"});
        QCOMPARE(p.boxes.boxes[0].text, QStringLiteral("Saving of customized value failed."));
        QCOMPARE(p.boxes.boxes[0].style, unsigned(vbOKOnly | vbInformation));
        QCOMPARE(Common.HistoryCount, 0);
        QVERIFY(!w.MnuFileSave->isEnabled());
    }

    // Files that cannot be read: the box, the values read before the failure
    // stay, the views are redrawn, the recent files and the registration are
    // left alone.
    void failedRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("speed");
        // 9 is the speed that remains when nothing was taken from the file, so a row that expects
        // it proves that no value was applied.
        QTest::newRow("missing") << QByteArray() << false << 9;
        // The speed of 4 comes from before the line of 50000 digits. The 2 after it must not
        // arrive, since the reading stops at that line.
        QTest::newRow("endless line") << (QByteArray("CVSpeed= 4\r\n") + QByteArray(50000, '7') + "\r\nCVSpeed= 2\r\n")
                                      << true << 4;
        // 3 << 20 adds 3145728 line breaks, so here the size of the whole file is what stops the
        // reading and not the length of a line.
        QTest::newRow("huge") << (QByteArray("CVSpeed= 5\r\n") + QByteArray(3 << 20, '\n')) << true << 5;
        // This row and the next can be read without an error but hold no setting line and no
        // complete layout. They must end in the same box as a file that cannot be read.
        QTest::newRow("0 bytes") << QByteArray() << true << 9;
        QTest::newRow("cut after the header") << QByteArray("VELNORIX    Jan/02/2027  23:59\r\n\r\n[Memory") << true
                                              << 9;
    }
    void failedRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(int, speed);
        QTemporaryDir files;
        const QString path = files.filePath("e.cvf");
        if (exists) writeFile(path, bytes);
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        // The registration is switched on so that an offer made by mistake after the failure would
        // show up as a second title.
        Common.AutoRegistration = true;
        // The recent file is entered by hand, and its menu item shown by hand, so that the read
        // starts from the history instead of the open dialog.
        Common.HistoryCount = 1;
        Common.HistoryFiles[0] = path;
        w.MnuFileHistory[0]->setVisible(true);
        w.MnuFileHistory[0]->trigger();
        QCOMPARE(p.boxes.titles(), QStringList{"Failed to Read"});
        QCOMPARE(p.boxes.boxes[0].text, QStringLiteral("Reading of the file for the Customization value failed."));
        QCOMPARE(int(Cv.CvValues[CvSpeed]), speed);
        QCOMPARE(Common.HistoryCount, 1);
        // The failure path has to give control back to the user just as the successful one does.
        QVERIFY(Common.Interactive);
        if (exists) QCOMPARE(readFile(path), bytes);
    }

    // A FIFO or a device chosen as a customization file is refused at once
    // instead of blocking the window.
    void fifoIsRefused()
    {
        QTemporaryDir files;
        const QString path = files.filePath("pipe.cvf");
        // Opening a FIFO for reading normally waits until somebody writes to it, and /dev/zero
        // never comes to an end. A reader that did not check the kind of file would hang this test
        // rather than fail it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        for (const QString& target : {path, QStringLiteral("/dev/zero")}) {
            vxtest::Program p;
            p.boxes.clear();
            // ReadCVFile is called directly, without the menu, so the file name and the flag are
            // set by hand first.
            Common.CvFilePath = target;
            Common.CancelFlag = true;
            ReadCVFile();
            QCOMPARE(p.boxes.titles(), QStringList{"Failed to Read"});
        }
    }

    void failedReadJapanese()
    {
        vxtest::ProgramOptions o;
        o.japanese = true;
        vxtest::Program p(std::move(o));
        p.boxes.clear();
        Common.CvFilePath = QStringLiteral("/no/such/file.cvf");
        Common.CancelFlag = true;
        ReadCVFile();
        QCOMPARE(p.boxes.boxes.size(), 1);
        // The text is translated, but the title stays in English in both languages.
        QCOMPARE(p.boxes.boxes[0].text, QStringLiteral("ファイルの読み込みに失敗しました。"));
        QCOMPARE(p.boxes.boxes[0].title, QStringLiteral("Failed to Read"));
    }

    // The order of the recent files.
    void history_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("after");
        // Turns numbers into paths, so names({3, 0}) is /h/F3.cvf followed by /h/F0.cvf. The rows
        // can then be read as plain orders of entries.
        auto names = [](std::initializer_list<int> ns) {
            QStringList out;
            for (int n : ns) out << QStringLiteral("/h/F%1.cvf").arg(n);
            return out;
        };
        QTest::newRow("first") << 0 << "/h/F9.cvf" << names({9});
        QTest::newRow("already first") << 4 << "/h/F0.cvf" << names({0, 1, 2, 3});
        QTest::newRow("entry 3 moves to the head") << 5 << "/h/F3.cvf" << names({3, 0, 1, 2, 4});
        QTest::newRow("new one in front") << 3 << "/h/F7.cvf" << names({7, 0, 1, 2});
        // The list holds ten entries at most: F0 to F9 move down by one and F9 falls out.
        QTest::newRow("eleventh drops the oldest") << 10 << "/h/F10.cvf" << names({10, 0, 1, 2, 3, 4, 5, 6, 7, 8});
        // Case-sensitive file names: another file.
        QTest::newRow("case differs: a new entry") << 3 << "/h/f2.CVF" << (QStringList{"/h/f2.CVF"} + names({0, 1, 2}));
        // The cleaned path is /h/F2.cvf, which is already in the list. The entry moves to the head
        // with its stored spelling, not with the one just opened.
        QTest::newRow("same file, unclean path: old text kept") << 3 << "/h/./x/../F2.cvf" << names({2, 0, 1});
        // The leading steps climb past the root from the working directory, and going up from the
        // root stays there, so the path ends at /h/F1.cvf. No such file has to exist, because only
        // the names matter here.
        QTest::newRow("same file, relative path") << 3 << "../../../../../../../../../../../../h/F1.cvf"
                                                  << names({1, 0, 2});
    }
    void history()
    {
        QFETCH(int, before);
        QFETCH(QString, opened);
        QFETCH(QStringList, after);
        vxtest::Program p;
        p.boxes.clear();
        MainWindow& w = p.window();
        for (int i = 0; i < before; ++i) Common.HistoryFiles[i] = QStringLiteral("/h/F%1.cvf").arg(i);
        Common.HistoryCount = before;
        // The menu is first brought in line with the list filled by hand, so that the captions
        // checked below show what the update changed.
        BuildFileHistoryMenu();
        Common.CvFilePath = opened;
        UpdateFileHistory();
        QStringList got;
        for (int i = 0; i < Common.HistoryCount; ++i) got << Common.HistoryFiles[i];
        QCOMPARE(got, after);
        QStringList captions;
        // The expected caption is the position as one digit and the file name in lower case:
        // /h/F10.cvf at the head gives "&0) f10.cvf".
        for (int i = 0; i < after.size(); ++i)
            captions << QStringLiteral("&%1) ").arg(QString::number(i, 16).toUpper()) +
                            after[i].mid(after[i].lastIndexOf('/') + 1).toLower();
        QCOMPARE(visibleHistory(w), captions);
        QVERIFY(w.MnuSepaFHist->isVisible());
    }

    void historyCaptions_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        // Both kinds of separators end the folder part. FileHistoryCaption keeps the case of the
        // name, so the lower case seen in the menu is not its doing.
        QTest::newRow("drive path") << "C:\\Shop\\ONE.CVF" << "&3) ONE.CVF";
        QTest::newRow("root path") << "/srv/x/Two.cvf" << "&3) Two.cvf";
        QTest::newRow("no folder") << "Three.cvf" << "&3) Three.cvf";
        QTest::newRow("blanks trimmed") << "/a/ four.cvf " << "&3) four.cvf";
    }
    void historyCaptions()
    {
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QCOMPARE(FileHistoryCaption(3, path), caption);
    }

    void historyClear()
    {
        vxtest::ProgramOptions o;
        o.commandLine = "-Q";
        // The CVFile lines are taken in file order, so x.cvf becomes item 0 and y.cvf item 1.
        o.files << qMakePair(QStringLiteral("VELNORIX.ini"),
                             QByteArray("VELNORIX\r\nCVFile=/a/x.cvf\r\nCVFile=/a/y.cvf\r\n"));
        vxtest::Program p(std::move(o));
        p.boxes.clear();
        MainWindow& w = p.window();
        QCOMPARE(visibleHistory(w), (QStringList{"&0) x.cvf", "&1) y.cvf"}));
        QVERIFY(w.MnuSetHistFileClear->isVisible());
        w.MnuSetHistFileClear->trigger();
        QVERIFY(p.boxes.boxes.isEmpty());
        QCOMPARE(Common.HistoryCount, 0);
        QVERIFY(visibleHistory(w).isEmpty());
        QVERIFY(!w.MnuSepaFHist->isVisible());
        const QString ini = p.folder() + "/VELNORIX.ini";
        // The ini file is looked at after the program has ended, so that the check covers what is
        // left for the next start and not just the cleared menu.
        p.exit();
        QVERIFY(!readFile(ini).contains("[History Files]"));
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc output has to be
// included at the end, after the class.
QTEST_MAIN(TestCvfFile)
#include "tst_cvf_file.moc"
