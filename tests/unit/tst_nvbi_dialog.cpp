// The NV bit image window over a fake serial line: loading, the file list,
// showing stored images, saving, opening pictures (BMP, JPEG, icon), the
// selection list and its limits, the registration frames and its failures,
// and the main window's single print and open commands.
#include "TestSupport.h"

#include "graphics/DlgNVBI.h"
#include "graphics/NvbiPicture.h"
#include "graphics/core/NvbiFile.h"
#include "graphics/core/NvbiFrames.h"
#include "graphics/core/NvbiReduce.h"
#include "link/core/HexCodec.h"
#include "platform/FileDialogs.h"
#include "platform/InputBox.h"
#include "platform/core/SerialControl.h"
#include "settings/OtherTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// Compared with the tail of the written bytes, so the fake printer can answer at the moment the
// last byte of the query goes out.
const QByteArray kModelQuery("\x1d\x49\x01", 3);

// Builds the hex text of one dot column of y bytes, two digits a byte: `first` is padded on the
// right with zeros and cut to 2 * y digits. col(2, "80") gives "8000", and col(1) gives "00", an
// all-white column.
QString col(int y, const QString& first = {})
{
    return (first + QString(2 * y, QLatin1Char('0'))).left(2 * y);
}

// A stored image file of x by y bytes; `columns` lines, each from `line`.
void writeNvb(const QString& name, int x, int y, int columns = -1, const QString& line = {},
              const QString& header = QStringLiteral("VELNORIX    Dec.18.2026  10:55"))
{
    // The folder must exist already, so a Rig has to be built first. A failing check here leaves
    // just this helper, not the test that called it.
    QFile f(NVBIFolder() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // File layout: a tag line, a size line such as "0101", then one line of hex digits for each
    // dot column, each ended by CR LF.
    QByteArray out = header.toLatin1() + "\r\n" + NvbiSizeLine({x, y}).toLatin1() + "\r\n";
    // A negative count asks for the full image, 8 dot columns for each byte of width: x = 2 gives
    // 16 lines. A smaller explicit count makes a file that ends early.
    if (columns < 0) columns = 8 * x;
    // A given `line` goes out unchanged even if its length does not fit y, which lets a test store
    // short columns such as "F".
    for (int c = 0; c < columns; ++c) out += (line.isEmpty() ? col(y) : line).toLatin1() + "\r\n";
    f.write(out);
}

// One program life serves the whole suite (each life costs a start-up and
// an exit); every case starts from a clean NV image folder, an empty box
// record, a fresh fake line and the mode and language it asks for, which the
// window reads when it loads.
struct Shared {
    // Not owned: the Program holds the fake line after start-up, so this pointer is good for as
    // long as `program` lives.
    FakeSerial* serial = nullptr;
    std::unique_ptr<Program> program;
    // What the fake printer puts into the input after a model query. A test may change it between
    // two registrations, since the hook reads it at each query.
    QByteArray modelReply;
    // The value of Common.IfTimeOut at each byte sent, in sending order.
    QList<int> timeOutsSeen;
};
// Set by initTestCase and deleted by cleanupTestCase. Rig uses it without a check, so no Rig may
// be built outside that span.
Shared* g_shared = nullptr;

// Resets the shared program for one test and gives short names to its parts; the references point
// into g_shared, so changes made through a Rig reach the hook. Build it before writing image files
// and before creating the window, because it empties the folder and sets what the window reads on
// loading.
struct Rig {
    FakeSerial* serial;
    Program* program;
    QByteArray& modelReply;
    QList<int>& timeOutsSeen;
    // With `folder` false the image folder is removed and not made again, which is how the
    // missing-folder case gets its state.
    explicit Rig(bool special = false, bool japanese = false, bool folder = true)
        : serial(g_shared->serial), program(g_shared->program.get()), modelReply(g_shared->modelReply),
          timeOutsSeen(g_shared->timeOutsSeen)
    {
        // With this answer a registration goes on to send its images; registerRefused puts in
        // another byte to have the check fail.
        modelReply = QByteArray(1, '\x75');
        // Runs for each byte sent, after the byte has joined `written`, so the comparison sees the
        // whole query on its last byte. The time-out is noted first. The hook uses this Rig, so a
        // test must keep its Rig for as long as it sends.
        serial->onOutput = [this](quint8) {
            timeOutsSeen << Common.IfTimeOut;
            if (serial->written.endsWith(kModelQuery)) serial->input += modelReply;
        };
        serial->isOpen = true;
        serial->input.clear();
        serial->written.clear();
        timeOutsSeen.clear();
        Common.SpecialMode = special;
        Common.Language = japanese;
        // A recognisable starting value, different from the 12 used during a registration, so a
        // test can tell that the old time-out has been put back.
        Common.IfTimeOut = 7;
        Common.CommError = false;
        // The menu check and the combo box belong to the main window, which outlives each test; a
        // case that changes them would otherwise pass its setting on to the next.
        Main().MnuSetModelCheck->setChecked(true);
        Main().other.CboPrintNVBI->setCurrentIndex(0);
        // Removes subfolders too, as some cases make folders with names ending in .nvb. The
        // removal has to come before mkpath, or the new folder would be lost.
        QDir(NVBIFolder()).removeRecursively();
        if (folder) QDir().mkpath(NVBIFolder());
        program->boxes.clear();
        // Answers left over from an earlier case would otherwise be given to this one's message
        // boxes.
        program->boxes.script.clear();
    }
    QStringList titles() const { return program->boxes.titles(); }
};

// Exact comparison: the entries of the file list are in capitals with a blank in front, so a
// caller passes " LOGO", not "logo". Returns -1 if there is no such entry.
int rowOf(QListWidget* l, const QString& text)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text() == text) return i;
    return -1;
}
QStringList texts(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}
// Selects an entry of the file list as a user would, which makes the window load and draw that
// image. The entry must exist; a failed check returns from this helper alone.
void show(DlgNVBI& d, const QString& entry)
{
    const int row = rowOf(d.LstNVBIFile, entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    // Qt reports a change of row, not a repeated setting of the same one. Dropping the selection
    // first makes the window load the image again even when its entry is already current.
    d.LstNVBIFile->setCurrentRow(-1);
    d.LstNVBIFile->setCurrentRow(row);
}
// The smallest image, 8 x 8 dots, with its top left dot black.
void drawCorner(DlgNVBI& d)
{
    // Index 0 stands for 8 dots in both boxes. The size is set before the dot is drawn, and the
    // clearing removes whatever was in the area, so exactly one dot is black.
    d.CboNVBISizeX->setCurrentIndex(0);
    d.CboNVBISizeY->setCurrentIndex(0);
    d.PicNVBI->clearPicture();
    d.PicNVBI->pset(0, 0, true);
}
// Puts one more copy of a stored image into the selection. A click on a disabled button does
// nothing in Qt, so if showing the image leaves Add off, the selection stays as it was.
void add(DlgNVBI& d, const QString& entry)
{
    show(d, entry);
    d.CmdAddNVBI->click();
}

// Takes the place of the input box while it is in scope: each request is recorded in `asked` and
// answered at once with the current `answer`. An empty answer counts as Cancel. The text is read
// at each call, so a test can change it between two saves.
struct InputAnswer {
    QList<InputBoxRequest> asked;
    QString answer;
    // The presenter refers to this object by address, so it must stay where it was built until the
    // destructor has put the earlier presenter back.
    InputAnswer() { previous = setInputBoxPresenter([this](const InputBoxRequest& r) { asked << r; return answer; }); }
    ~InputAnswer() { setInputBoxPresenter(previous); }
    InputBoxPresenter previous;
};
// The same arrangement for the file dialog: `answer` is the chosen path, and empty means
// cancelled.
struct FileAnswer {
    QList<FileDialogRequest> asked;
    QString answer;
    FileAnswer() { previous = setFileDialogPresenter([this](const FileDialogRequest& r) { asked << r; return answer; }); }
    ~FileAnswer() { setFileDialogPresenter(previous); }
    FileDialogPresenter previous;
};

// Runs `act` on the window once it is open modally (its load runs waits that
// dispatch events, so a plain single shot could come too early).
void whenOpen(const std::function<void(DlgNVBI&)>& act)
{
    // Without a parent, so it outlives this function and deletes itself after the first hit. The
    // caller sets it up before the call that opens the window, because that call does not return
    // until the window is closed; `act` therefore has to close the window itself.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        DlgNVBI* d = DlgNVBI::current();
        // Existing and being visible is not enough: `act` waits until the window is also the
        // active modal one.
        if (!d || !d->isVisible() || QApplication::activeModalWidget() != d) return;
        // Stopped before `act` runs, since `act` dispatches events itself and a running timer
        // would then start it a second time inside the first.
        timer->stop();
        timer->deleteLater();
        act(*d);
    });
    timer->start();
}

// A file that cannot be opened gives the same empty result as an empty file, so compare with known
// content rather than with emptiness.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QStringList fileLines(const QString& path)
{
    QStringList l = QString::fromLatin1(fileBytes(path)).split(QStringLiteral("\r\n"));
    // The CR LF after the last line makes split() return one more empty piece. Dropping it makes
    // "a", CR LF, "b", CR LF count as two lines; blank lines in the middle are kept.
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}
}  // namespace

// Qt Test runs each private slot as a case, once for each row of the slot with the same name plus
// _data. The cases share one Program, so each begins with a Rig, then writes its files, then
// creates the window, whose file list is filled on loading.
class TestNvbiDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        g_shared = new Shared;
        auto fake = std::make_unique<FakeSerial>();
        // The pointer is taken before the ownership moves into the options, since `fake` is empty
        // afterwards.
        g_shared->serial = fake.get();
        ProgramOptions o;
        o.serial = std::move(fake);
        g_shared->program = std::make_unique<Program>(std::move(o));
        QVERIFY(g_shared->program->loaded());
    }
    void cleanupTestCase()
    {
        // Deleting the shared record ends the program too, and the fake line with it.
        delete g_shared;
        g_shared = nullptr;
    }
    // Both flags change together, so two rows cover both languages as well as both modes.
    void loadWindow_data()
    {
        QTest::addColumn<bool>("special");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("normal, English") << false << false;
        QTest::newRow("management, Japanese") << true << true;
    }
    void loadWindow()
    {
        QFETCH(bool, special);
        QFETCH(bool, japanese);
        Rig rig(special, japanese);
        // Four names to sort out: the extension counts in either case, while the text file and the
        // folder called sub.nvb must not be listed. The entries come out sorted, in capitals,
        // without extension and with a blank in front.
        writeNvb("logo.nvb", 1, 1);
        writeNvb("Alpha.NVB", 1, 1);
        writeNvb("notes.txt", 1, 1);
        QDir(NVBIFolder()).mkdir("sub.nvb");
        DlgNVBI d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Set and Registration of NV Bit image"));
        QCOMPARE(texts(d.LstNVBIFile), (QStringList{" ALPHA", " LOGO"}));
        // Entry i stands for 8 * (i + 1) dots, so 72 widths run from 8 to 576 and 50 heights from
        // 8 to 400.
        QCOMPARE(d.CboNVBISizeX->count(), 72);
        QCOMPARE(d.CboNVBISizeY->count(), 50);
        QCOMPARE(d.CboNVBISizeX->itemText(0), QStringLiteral("   8"));
        QCOMPARE(d.CboNVBISizeX->itemText(71), QStringLiteral(" 576"));
        QCOMPARE(d.CboNVBISizeY->itemText(49), QStringLiteral(" 400"));
        // The starting size: entry 19 is 160 dots wide and entry 9 is 80 high. The picture widget
        // is 2 larger each way, 162 by 82.
        QCOMPARE(d.CboNVBISizeX->currentIndex(), 19);
        QCOMPARE(d.CboNVBISizeY->currentIndex(), 9);
        QCOMPARE(d.PicNVBI->size(), QSize(162, 82));
        // Nothing is shown and nothing is selected yet, so adding, registering, moving and
        // deleting all have to be off.
        QVERIFY(!d.MnuFileRegist->isEnabled());
        QVERIFY(!d.CmdAddNVBI->isEnabled());
        QVERIFY(!d.CmdUpDown[0]->isEnabled() && !d.CmdUpDown[1]->isEnabled());
        QVERIFY(!d.CmdSelNVBIDel->isEnabled());
        QCOMPARE(d.LblSelNVBICount->text(), QStringLiteral("0"));
        QVERIFY(d.LblCount->isHidden());
        // Deleting from the selection and the size label are visible in special mode alone.
        QCOMPARE(d.CmdSelNVBIDel->isHidden(), !special);
        QCOMPARE(d.LblNVSize->isHidden(), !special);
        QVERIFY(d.ShpPrBase->isHidden() && d.isEnabled());
        QCOMPARE(d.MnuFile->title(), japanese ? QStringLiteral("ファイル(&F)") : QStringLiteral("&File"));
        QCOMPARE(d.MnuFileRegist->text(),
                 japanese ? QStringLiteral("プリンターに登録(&P)") : QStringLiteral("&Register to Printer"));
        QCOMPARE(d.CmdAddNVBI->text(), japanese ? QStringLiteral("追加") : QStringLiteral("Add"));
        QCOMPARE(d.CmdSelNVBIDel->text(), japanese ? QStringLiteral("削除") : QStringLiteral("Del"));
        QVERIFY(rig.titles().isEmpty());

        // The picture frame follows the window: 170 narrower and 50 lower
        // than the area under the menu bar; a tiny window leaves it alone.
        d.show();
        d.resize(700, 500);
        QTRY_COMPARE_WITH_TIMEOUT(d.size(), QSize(700, 500), vxtest::kHangGuardMs);
        const int inner = 500 - d.menuBar->height();
        QTRY_COMPARE_WITH_TIMEOUT(d.PicFrame->size(), QSize(530, inner - 50), vxtest::kHangGuardMs);
        // At 180 wide the rule would give a frame of 10; the frame keeps the 530 it got at the
        // larger size instead.
        d.resize(180, 300);
        QTRY_COMPARE_WITH_TIMEOUT(d.size().width(), 180, vxtest::kHangGuardMs);
        QCOMPARE(d.PicFrame->size(), QSize(530, inner - 50));
    }

    void missingFolder_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << false << "Software does not use this function. (Software environment ERROR!)";
        QTest::newRow("Japanese") << true << "この機能は本ソフトの環境に適していないため使用できません。";
    }
    void missingFolder()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        // The third argument leaves the image folder out, so the window finds none when it loads.
        Rig rig(false, japanese, false);
        DlgNVBI d;
        QCOMPARE(rig.titles(), QStringList{"Environment ERROR"});
        QCOMPARE(rig.program->boxes.boxes[0].text, text);
        QCOMPARE(rig.program->boxes.boxes[0].style, unsigned(vbOKOnly | vbInformation));
        // The window still opens after the message, but everything that reads from the folder or
        // sets an image size is off.
        QVERIFY(!d.LstNVBIFile->isEnabled());
        QVERIFY(!d.MnuFileOpen->isEnabled());
        QVERIFY(!d.CboNVBISizeX->isEnabled() && !d.CboNVBISizeY->isEnabled());
        // Saving still fails cleanly: there is no folder to write into.
        InputAnswer input;
        input.answer = "x";
        d.MnuFileSave->trigger();
        // The English wording of this box is checked in saveShown, so only the Japanese texts are
        // compared here.
        if (japanese) {
            QCOMPARE(input.asked[0].title, QStringLiteral("ビットイメージデータの保存"));
            QCOMPARE(input.asked[0].prompt, QStringLiteral("ファイル名を入力してください。"));
        }
        // The name is asked for first and the failure reported afterwards, so the second box shows
        // that the save was really tried.
        QCOMPARE(rig.titles(), (QStringList{"Environment ERROR", "Write Error"}));
        QCOMPARE(rig.program->boxes.boxes[1].text,
                 japanese ? QStringLiteral("ビットイメージの保存に失敗しました。")
                          : QStringLiteral("Failed to store the bit image."));
        // A failed save must not have made the folder as a side effect.
        QVERIFY(!QDir(NVBIFolder()).exists());
    }

    void showStored()
    {
        Rig rig;
        // 16 x 16 dots: column 0 has the top dot, column 3 the bottom one; the
        // file ends after 4 columns (the rest stay white).
        QFile f(NVBIFolder() + "/dots.nvb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("QUORNFIELD  x\r\n0202\r\n8000\r\n\r\nFF\r\n00010203\r\n");
        f.close();
        DlgNVBI d;
        show(d, " DOTS");
        QVERIFY(rig.titles().isEmpty());
        QCOMPARE(d.CboNVBISizeX->currentIndex(), 1);
        QCOMPARE(d.CboNVBISizeY->currentIndex(), 1);
        // 2 bytes wide is 16 columns, and each column takes 2 bytes: 32 in all.
        QCOMPARE(d.ShownImageSize, qint16(2 * 8 * 2));
        QCOMPARE(d.PicNVBI->drawingArea(), QSize(16, 16));
        QStringList black;
        // Walks column by column, top to bottom, which is the order of the expected list below.
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                if (d.PicNVBI->point(x, y) == 0) black << QStringLiteral("%1,%2").arg(x).arg(y);
        QCOMPARE(black, (QStringList{"0,0", "2,0", "2,1", "2,2", "2,3", "2,4", "2,5", "2,6", "2,7", "3,15"}));
        QVERIFY(d.CmdAddNVBI->isEnabled());
        QVERIFY(d.isEnabled() && d.ShpPrBase->isHidden());
    }

    // Each row breaks one thing: no content, no blanks after the tag word, a size line that is not
    // four digits, no size line, or content that is not text.
    void brokenStored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("tag without blanks") << QByteArray("VELNORIXDec.18.2026\r\n0101\r\n");
        QTest::newRow("size line of 5") << QByteArray("VELNORIX    x\r\n01010\r\n00\r\n");
        QTest::newRow("no size line") << QByteArray("VELNORIX    x\r\n");
        // The explicit length keeps the two zero bytes at the end, where a plain string literal
        // would stop.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
    }
    void brokenStored()
    {
        QFETCH(QByteArray, content);
        Rig rig;
        writeNvb("good.nvb", 1, 1);
        QFile f(NVBIFolder() + "/bad.nvb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        DlgNVBI d;
        // A good image goes first so that Add is on. Add starts disabled, so without this step the
        // check after the broken file would prove nothing.
        show(d, " GOOD");
        QVERIFY(d.CmdAddNVBI->isEnabled());
        show(d, " BAD");
        QCOMPARE(rig.titles(), QStringList{"Data Error"});
        QCOMPARE(rig.program->boxes.boxes[0].text, QStringLiteral("This NVBI file is broken."));
        QVERIFY(!d.CmdAddNVBI->isEnabled());
        QVERIFY(d.isEnabled());
        QCOMPARE(fileBytes(NVBIFolder() + "/bad.nvb"), content);  // nothing touched
    }

    void saveShown()
    {
        Rig rig(true);
        DlgNVBI d;
        drawCorner(d);
        InputAnswer input;
        // The blanks in front become part of the file name, while the list entry for the saved
        // file shows just one, " CORNER".
        input.answer = "  Corner";
        d.MnuFileSave->trigger();
        QCOMPARE(input.asked.size(), 1);
        QCOMPARE(input.asked[0].title, QStringLiteral("Store Bit image"));
        QCOMPARE(input.asked[0].prompt, QStringLiteral("Inout the file name for storing bit image."));
        QVERIFY(rig.titles().isEmpty());
        const QString path = NVBIFolder() + "/  Corner.nvb";
        const QStringList l = fileLines(path);
        // One tag line, one size line and 8 columns for an image 8 dots wide.
        QCOMPARE(l.size(), 10);
        QVERIFY2(NvbiTagAccepted(l[0]) && l[0].startsWith("VELNORIX    "), qPrintable(l[0]));
        // Day, year and time are checked for their number of digits; the month may be any text
        // without blanks.
        QVERIFY(QRegularExpression("^VELNORIX    \\S+\\.\\d\\d\\.\\d{4}  \\d\\d.\\d\\d$").match(l[0]).hasMatch());
        // The black dot at the top of column 0 is the highest bit of its byte, hence 80; the other
        // seven columns are white.
        QCOMPARE(l.mid(1), (QStringList{"0101", "80", "00", "00", "00", "00", "00", "00", "00"}));
        QVERIFY(texts(d.LstNVBIFile).contains(" CORNER"));
        // The entry opens the file with the blanks in its name.
        d.PicNVBI->clearPicture();
        show(d, " CORNER");
        QVERIFY(rig.titles().isEmpty());
        QCOMPARE(d.PicNVBI->point(0, 0), qint64(0));
        QCOMPARE(d.PicNVBI->point(1, 0), NvbiColourNumber(255, 255, 255));
        QVERIFY(d.LblCount->isHidden());
        QVERIFY(d.isEnabled());

        // Saving again asks before overwriting; No keeps the file.
        const QByteArray before = fileBytes(path);
        d.PicNVBI->pset(1, 0, true);
        // Answers are queued before the trigger, because the box is opened and answered inside it.
        rig.program->boxes.script << vbNo;
        d.MnuFileSave->trigger();
        QCOMPARE(rig.titles(), QStringList{"Overwrite"});
        QCOMPARE(rig.program->boxes.boxes[0].style, unsigned(vbYesNo | vbInformation | vbDefaultButton2));
        QCOMPARE(fileBytes(path), before);
        rig.program->boxes.clear();
        rig.program->boxes.script << vbYes;
        d.MnuFileSave->trigger();
        QCOMPARE(rig.titles(), QStringList{"Overwrite"});
        QCOMPARE(fileLines(path)[3], QStringLiteral("80"));
        QCOMPARE(fileLines(path)[2], QStringLiteral("80"));

        // Cancel (empty answer) does nothing.
        rig.program->boxes.clear();
        input.answer.clear();
        d.MnuFileSave->trigger();
        QVERIFY(rig.titles().isEmpty());
    }

    // The name shown in capitals opens and overwrites the file it came from.
    void caseOfNames()
    {
        Rig rig;
        // FF in every column makes the image black throughout, so dot 0,0 tells whether the file
        // was loaded.
        writeNvb("logo.nvb", 1, 1, -1, "FF");
        DlgNVBI d;
        show(d, " LOGO");
        QVERIFY(rig.titles().isEmpty());
        QCOMPARE(d.PicNVBI->point(0, 0), qint64(0));
        // The lookup ignores case: "LOGO" finds logo.nvb, also on file systems that tell the two
        // apart.
        QVERIFY(d.NVBIFileExists("LOGO"));
        QVERIFY(!d.NVBIFileExists("nothing"));
        InputAnswer input;
        input.answer = "Logo";
        rig.program->boxes.script << vbYes;
        d.MnuFileSave->trigger();
        QCOMPARE(rig.titles(), QStringList{"Overwrite"});
        // Saving as "Logo" must write into the existing logo.nvb and not leave a second file whose
        // name differs in case alone.
        QCOMPARE(QDir(NVBIFolder()).entryList(QDir::Files), QStringList{"logo.nvb"});
    }

    // A name may start with ':' (the prefix of Qt's built-in resource paths).
    void colonName()
    {
        Rig rig;
        DlgNVBI d;
        drawCorner(d);
        InputAnswer input;
        input.answer = ":logo";
        d.MnuFileSave->trigger();
        QVERIFY(rig.titles().isEmpty());
        QCOMPARE(QDir(NVBIFolder()).entryList(QDir::Files), QStringList{":logo.nvb"});
        // Saving, looking up and showing each build a path from this name. Qt takes a path that
        // begins with ':' for a built-in resource, so the name must not be used without its folder
        // in front.
        QVERIFY(d.NVBIFileExists(":LOGO"));
        d.PicNVBI->clearPicture();
        show(d, " :LOGO");
        QVERIFY(rig.titles().isEmpty());
        QCOMPARE(d.PicNVBI->point(0, 0), qint64(0));
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("name");
        // Three names that must be refused: one leading out of the folder, one with a backslash,
        // which some systems would take as a plain character, and one whose target exists as a
        // folder and so cannot be opened for writing.
        QTest::newRow("path separator") << "../escape";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("target is a folder") << "folder";
    }
    void saveFailures()
    {
        QFETCH(QString, name);
        Rig rig;
        QDir(NVBIFolder()).mkdir("folder.nvb");
        DlgNVBI d;
        InputAnswer input;
        input.answer = name;
        d.MnuFileSave->trigger();
        QCOMPARE(rig.titles(), QStringList{"Write Error"});
        QCOMPARE(rig.program->boxes.boxes[0].text, QStringLiteral("Failed to store the bit image."));
        // The place where "../escape" would have ended up if the name had been joined to the
        // folder unchecked.
        QVERIFY(!QFile::exists(Common.ProgramDir + "/escape.nvb"));
        // Lists files alone, so folder.nvb does not count; the expected result is that no image
        // file was made.
        QCOMPARE(QDir(NVBIFolder()).entryList(QDir::Files), QStringList{});
        QVERIFY(d.isEnabled());
    }

    void existsNeedsTwentyBytes()
    {
        Rig rig;
        QFile f(NVBIFolder() + "/tiny.nvb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte short of the limit: a file of 19 bytes counts as absent and one of 20 as
        // present.
        f.write(QByteArray(19, 'x'));
        f.close();
        DlgNVBI d;
        QVERIFY(!d.NVBIFileExists("tiny"));
        // The file grows while the window is open, and the next call sees it, so the answer comes
        // from the disk at each call.
        QVERIFY(f.open(QIODevice::Append));
        f.write("x");
        f.close();
        QVERIFY(d.NVBIFileExists("tiny"));
    }

    // entryX and entryY are positions in the size boxes, where entry i means 8 * (i + 1) dots. A
    // size is rounded up to the next 8: 150 becomes 152, entry 18, and 30 becomes 32, entry 3. A
    // width of 600 is cut to the largest, 576, entry 71.
    void openPicture_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("entryX");
        QTest::addColumn<int>("entryY");
        QTest::newRow("bmp 150 x 30") << "bmp" << 150 << 30 << 18 << 3;
        QTest::newRow("bmp wider than 576") << "bmp" << 600 << 10 << 71 << 1;
        QTest::newRow("jpeg 64 x 16") << "jpg" << 64 << 16 << 7 << 1;
        QTest::newRow("icon 32 x 32") << "ico" << 32 << 32 << 3 << 3;
    }
    void openPicture()
    {
        QFETCH(QString, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, entryX);
        QFETCH(int, entryY);
        // Qt's image formats can come from plugins, so a row whose format cannot be written on
        // this machine is skipped rather than failed.
        if (!QImageWriter::supportedImageFormats().contains(format.toLatin1()))
            QSKIP("image format not available");
        Rig rig;
        // Left half black blocks, right half a light colour, and pure red
        // (black by the rule) / pure blue (white) stripes at the bottom.
        QImage pic(width, height, QImage::Format_RGB32);
        pic.fill(qRgb(230, 230, 230));
        QPainter p(&pic);
        p.fillRect(0, 0, width / 2, height / 2, Qt::black);
        p.fillRect(0, height - 4, width / 2, 4, QColor(255, 0, 0));
        p.fillRect(width / 2, height - 4, width - width / 2, 4, QColor(0, 0, 255));
        p.end();
        const QString path = Common.ProgramDir + "/picture." + format;
        // Without a format argument Qt picks one from the file extension. Quality 100 keeps the
        // JPEG losses small enough for the dot comparison.
        QVERIFY(pic.save(path, nullptr, 100));

        DlgNVBI d;
        FileAnswer files;
        files.answer = path;
        d.MnuFileOpen->trigger();
        QCOMPARE(files.asked.size(), 1);
        QCOMPARE(files.asked[0].title, QStringLiteral("Read the User Fonts"));
        QCOMPARE(files.asked[0].filter,
                 QStringLiteral("Bitmap file (*.bmp)|*.bmp|Image file (*.jpg)|*.jpg;*.jpeg|Icon file (*.ico)|*.ico"));
        QCOMPARE(files.asked[0].flags, 0x1800u);
        QVERIFY2(rig.titles().isEmpty(), qPrintable(rig.titles().join(',')));
        QCOMPARE(d.CboNVBISizeX->currentIndex(), entryX);
        QCOMPARE(d.CboNVBISizeY->currentIndex(), entryY);
        const int w = qMin(width, 576);
        // Takes every third column and every row of the part that fits the window; beyond 576 the
        // picture is cut off.
        for (int x = 0; x < w; x += 3)
            for (int y = 0; y < height; y += 1) {
                // For 150 x 30 black is expected where x < 75 and either y < 15, the black block,
                // or y >= 26, the red stripe. The right half is white everywhere, its blue stripe
                // included.
                const bool black = x < width / 2 && (y < height / 2 || y >= height - 4);
                // JPEG edges blur: look only away from them.
                if (format == "jpg" && (qAbs(x - width / 2) < 3 || qAbs(y - height / 2) < 3 || qAbs(y - (height - 4)) < 3))
                    continue;
                QCOMPARE(d.PicNVBI->point(x, y) == 0, black);
            }
        // The area beyond the picture (150 wide in 152) stays white.
        for (int x = w; x < d.PicNVBI->drawingArea().width(); ++x) QVERIFY(d.PicNVBI->point(x, 0) != 0);
        QVERIFY(d.isEnabled() && d.ShpPrBase->isHidden());
    }

    void openPictureFailures()
    {
        Rig rig;
        DlgNVBI d;
        FileAnswer files;
        files.answer.clear();  // cancelled
        d.MnuFileOpen->trigger();
        QVERIFY(rig.titles().isEmpty());
        const QString path = Common.ProgramDir + "/not-a-picture.bmp";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Starts with the two letters of a bitmap but has no valid header after them, so
        // recognising the type succeeds no further than that.
        f.write("BM this is not a bitmap");
        f.close();
        files.answer = path;
        d.MnuFileOpen->trigger();
        QCOMPARE(rig.titles(), QStringList{"Read Error"});
        QCOMPARE(rig.program->boxes.boxes[0].text, QStringLiteral("Failed to load the bit image file."));
        QVERIFY(d.isEnabled());

        // A bitmap header announcing 60000 x 60000 pixels and holding none:
        // refused without trying to hold gigabytes.
        QByteArray bomb("BM");
        // Appends a number as four bytes, lowest first, as the bitmap format wants it: 54 becomes
        // 36 00 00 00.
        auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) bomb += char((v >> (8 * i)) & 0xFF); };
        // The file header gives a total of 70 bytes with the pixels starting at 54; the 40-byte
        // information header then claims 60000 by 60000. At 24 bits a pixel that would be about
        // 10.8 billion bytes, against the 16 present.
        le32(54 + 16); le32(0); le32(54);
        le32(40); le32(60000); le32(60000);
        bomb += QByteArray::fromHex("01001800"); le32(0); le32(0); le32(2835); le32(2835); le32(0); le32(0);
        bomb += QByteArray(16, '\0');
        const QString bombPath = Common.ProgramDir + "/bomb.bmp";
        QFile b(bombPath);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(bomb);
        b.close();
        // Cleared so that the error below can come from the second file alone.
        rig.program->boxes.clear();
        files.answer = bombPath;
        d.MnuFileOpen->trigger();
        QCOMPARE(rig.titles(), QStringList{"Read Error"});
        QVERIFY(d.isEnabled());
    }

    // Eight images of 28800 bytes pass the limit at the eighth add.
    void dataFull()
    {
        Rig rig(true);
        // 72 bytes wide is 576 columns of 50 bytes each, 28800 in all, the largest size the boxes
        // offer.
        writeNvb("big.nvb", 72, 50);
        DlgNVBI d;
        // Seven copies make 201600 bytes, still under the limit of 220000.
        for (int i = 1; i <= 7; ++i) add(d, " BIG");
        QVERIFY(rig.titles().isEmpty());
        QVERIFY(d.CmdAddNVBI->isEnabled());
        // The eighth copy goes over the limit and is taken all the same: the count becomes 8 and
        // the total 230400, then the message appears and Add goes off.
        add(d, " BIG");
        QCOMPARE(rig.titles(), QStringList{"Data Full"});
        QCOMPARE(rig.program->boxes.boxes[0].text, QStringLiteral("Data is full."));
        QCOMPARE(d.SelTotalSize, 230400);
        QCOMPARE(d.LstSelNVBI->count(), 8);
        QCOMPARE(d.LblSelNVBICount->text(), QStringLiteral("8"));
        QVERIFY(!d.CmdAddNVBI->isEnabled());
        // First the size of the current entry, then in brackets the total of the selection.
        QCOMPARE(d.LblNVSize->text(), QStringLiteral(" 28800 ( 230400 )"));
        // Removes the current entry, the one added last, which brings the total back to 201600 and
        // under the limit.
        d.CmdSelNVBIDel->click();
        QCOMPARE(d.SelTotalSize, 7 * 28800);
        QVERIFY(d.CmdAddNVBI->isEnabled());
        // Showing the image again keeps Add open while under the limits.
        show(d, " BIG");
        QVERIFY(d.CmdAddNVBI->isEnabled());
    }

    void exactLimit()
    {
        Rig rig(true);
        writeNvb("big.nvb", 72, 50);
        writeNvb("rest.nvb", 46, 50);  // 18400 bytes: 7 x 28800 + 18400 = 220000
        writeNvb("one.nvb", 1, 1);
        DlgNVBI d;
        for (int i = 0; i < 7; ++i) add(d, " BIG");
        add(d, " REST");
        // A total equal to the limit is still allowed, without a message and with Add left on.
        QCOMPARE(d.SelTotalSize, 220000);
        QVERIFY(rig.titles().isEmpty());
        QVERIFY(d.CmdAddNVBI->isEnabled());
        // 8 bytes more make 220008, the smallest total that can go over.
        add(d, " ONE");
        QCOMPARE(rig.titles(), QStringList{"Data Full"});
        QVERIFY(!d.CmdAddNVBI->isEnabled());
        d.CmdSelNVBIDel->click();  // back to exactly 220000
        QCOMPARE(d.SelTotalSize, 220000);
        QVERIFY(d.CmdAddNVBI->isEnabled());
    }

    void hundredEntries()
    {
        Rig rig(true);
        writeNvb("one.nvb", 1, 1);
        DlgNVBI d;
        show(d, " ONE");
        // One showing is enough for all the clicks. 100 images of 8 bytes are 800 bytes, far below
        // the size limit, so it is the number of entries that stops the adding, and unlike the
        // size limit it does so without a message.
        for (int i = 0; i < 100; ++i) d.CmdAddNVBI->click();
        QCOMPARE(d.LstSelNVBI->count(), 100);
        QVERIFY(!d.CmdAddNVBI->isEnabled());
        d.CmdAddNVBI->click();  // refused while disabled
        QCOMPARE(d.LstSelNVBI->count(), 100);
        // Loading an image normally turns Add on; with 100 entries it must stay off.
        show(d, " ONE");
        QVERIFY(!d.CmdAddNVBI->isEnabled());
        d.CmdSelNVBIDel->click();
        QVERIFY(d.CmdAddNVBI->isEnabled());
        QVERIFY(rig.titles().isEmpty());
    }

    void moveAndRemove()
    {
        Rig rig(true);
        // Three different sizes, columns times bytes a column, so that a size left behind when its
        // name moves shows up in the label and in SelImageSizes.
        writeNvb("a.nvb", 1, 1);   // 8
        writeNvb("b.nvb", 2, 1);   // 16
        writeNvb("c.nvb", 1, 3);   // 24
        DlgNVBI d;
        add(d, " A");
        QCOMPARE(d.LblNVSize->text(), QStringLiteral(" 8 ( 8 )"));
        QVERIFY(d.MnuFileRegist->isEnabled());
        add(d, " B");
        add(d, " C");
        // The entry added last becomes the current one: 24 is the size of C and 48 the total. As
        // the last row it can move up but not down.
        QCOMPARE(d.LblNVSize->text(), QStringLiteral(" 24 ( 48 )"));
        QVERIFY(d.CmdUpDown[0]->isEnabled() && !d.CmdUpDown[1]->isEnabled());

        d.LstSelNVBI->setCurrentRow(0);
        QVERIFY(!d.CmdUpDown[0]->isEnabled() && d.CmdUpDown[1]->isEnabled());
        QCOMPARE(d.LblNVSize->text(), QStringLiteral(" 8 ( 48 )"));
        // Button 1 moves the entry down and button 0 moves it up. The name and its size change
        // places with the neighbour, and the selection stays with the moved entry; the total does
        // not change.
        d.CmdUpDown[1]->click();  // first down
        QCOMPARE(texts(d.LstSelNVBI), (QStringList{" B", " A", " C"}));
        QCOMPARE(d.LstSelNVBI->currentRow(), 1);
        QCOMPARE(d.SelImageSizes[0], qint16(16));
        QCOMPARE(d.SelImageSizes[1], qint16(8));
        QVERIFY(d.CmdUpDown[0]->isEnabled() && d.CmdUpDown[1]->isEnabled());
        QCOMPARE(d.LblNVSize->text(), QStringLiteral(" 8 ( 48 )"));
        d.CmdUpDown[0]->click();  // back up
        QCOMPARE(texts(d.LstSelNVBI), (QStringList{" A", " B", " C"}));
        QCOMPARE(d.LstSelNVBI->currentRow(), 0);

        d.LstSelNVBI->setCurrentRow(2);
        d.CmdSelNVBIDel->click();  // the last: the new last is selected
        QCOMPARE(texts(d.LstSelNVBI), (QStringList{" A", " B"}));
        QCOMPARE(d.LstSelNVBI->currentRow(), 1);
        // B is now current with 16, and the total has lost the 24 of C.
        QCOMPARE(d.LblNVSize->text(), QStringLiteral(" 16 ( 24 )"));
        QCOMPARE(d.LblSelNVBICount->text(), QStringLiteral("2"));
        d.LstSelNVBI->setCurrentRow(0);
        // Deleting the first entry has to shift the remaining sizes as well: slot 0 must now hold
        // the 16 of B.
        d.CmdSelNVBIDel->click();
        QCOMPARE(texts(d.LstSelNVBI), QStringList{" B"});
        QCOMPARE(d.SelImageSizes[0], qint16(16));
        d.CmdSelNVBIDel->click();
        QCOMPARE(d.LstSelNVBI->count(), 0);
        // An empty selection shows a bare 0 without the bracketed total.
        QCOMPARE(d.LblNVSize->text(), QStringLiteral("0"));
        QCOMPARE(d.LblSelNVBICount->text(), QStringLiteral("0"));
        QCOMPARE(d.SelTotalSize, 0);
        QVERIFY(!d.MnuFileRegist->isEnabled() && !d.CmdSelNVBIDel->isEnabled());
        QVERIFY(!d.CmdUpDown[0]->isEnabled() && !d.CmdUpDown[1]->isEnabled());
        QVERIFY(rig.titles().isEmpty());
    }

    // Two images of 16 x 8 dots: every byte in order.
    void registerTwo()
    {
        Rig rig(true);
        // Each column is a single byte, 81, so 16 equal bytes are expected on the line.
        writeNvb("one.nvb", 2, 1, -1, "81");
        // The single digit F is filled up on the right and goes out as F0.
        writeNvb("two.nvb", 2, 1, 10, "F");  // 10 columns: 6 white ones added
        DlgNVBI d;
        add(d, " ONE");
        add(d, " TWO");
        rig.program->boxes.clear();
        rig.program->boxes.script << vbOK;
        rig.serial->written.clear();
        rig.timeOutsSeen.clear();
        QCOMPARE(Common.IfTimeOut, 7);
        // What the window shows while each byte goes out: counter and bar.
        QStringList labels;
        QList<int> widths;
        // The Rig's own hook is kept and called first in the new one; without it the model query
        // would get no reply.
        const auto reply = rig.serial->onOutput;
        rig.serial->onOutput = [&](quint8 b) {
            reply(b);
            // A value is recorded when it differs from the last one, so both lists hold the
            // sequence of changes, not one item for each byte.
            if (labels.isEmpty() || labels.last() != d.LblCount->text()) labels << d.LblCount->text();
            if (widths.isEmpty() || widths.last() != d.progress()) widths << d.progress();
        };
        d.MnuFileRegist->trigger();
        // The label reads image/images and the bytes left, counting the one going out: 16 at the
        // first byte and 1 at the last. The second file holds 10 columns, so its tenth byte goes
        // out at 16 - 9 = 7.
        QVERIFY2(labels.contains("1/2  16") && labels.contains("1/2  1") && labels.contains("2/2  7"),
                 qPrintable(labels.join('|')));
        QVERIFY(!labels.contains("2/2  6"));  // the white columns go out after the counter is emptied
        QCOMPARE(widths.first(), 5);  // the model query
        QVERIFY(widths.contains(10));  // the header
        // Whole-number division: with 16 bytes left the bar stands at 110 - 2 = 108, with 1 left
        // at 110 - 0 = 110.
        QVERIFY(widths.contains(110 - 16 / 6) && widths.contains(110 - 1 / 6));
        QCOMPARE(widths.last(), d.progressFull());  // the test page
        QCOMPARE(rig.titles(), QStringList{"NVBI Registration"});
        QCOMPARE(rig.program->boxes.boxes[0].text, QStringLiteral("Register the NV Bit image to Printer."));
        QCOMPARE(rig.program->boxes.boxes[0].style, unsigned(vbOKCancel | vbInformation | vbDefaultButton2));
        // The model query, CR LF, then FS q with the number of images, 2. Each image follows as
        // width and height in bytes, two bytes each with the low one first, then its columns; the
        // missing six of the second are sent as 00. The test page comes last.
        const QString expected = QStringLiteral("1D4901") + "0D0A1C7102" + "02000100" + QString("81").repeated(16)
                                 + "02000100" + QString("F0").repeated(10) + QString("00").repeated(6)
                                 + NVImagePrint(2);
        QCOMPARE(bytesToHex(rig.serial->written), expected);
        QCOMPARE(Common.IfTimeOut, 7);
        // The longer time-out is in force from after the model query through the last byte of the
        // test page, and 7 is back once the handler has ended.
        QVERIFY(rig.timeOutsSeen.contains(12));
        QCOMPARE(rig.timeOutsSeen.first(), 7);  // the model query runs before the raise
        QCOMPARE(rig.timeOutsSeen.last(), 12);
        QVERIFY(d.isEnabled() && d.LblCount->isHidden() && d.ShpPrBase->isHidden());
        QCOMPARE(d.LstSelNVBI->count(), 2);  // the selection stays
    }

    // The window manager can close the window while the registration has
    // disabled it, and Esc reaches it in the moments it is enabled: the
    // window stays until the registration has ended, then closes as before.
    void closeWaitsForTheRegistration()
    {
        Rig rig;
        writeNvb("one.nvb", 2, 1, -1, "81");
        DlgNVBI d;
        // Shown for real, because windowHandle() and the visibility checks below need a native
        // window.
        d.show();
        add(d, " ONE");
        rig.program->boxes.clear();
        rig.program->boxes.script << vbOK;
        rig.serial->written.clear();
        int tries = 0;
        bool stayed = true;
        const auto reply = rig.serial->onOutput;
        // Tries both ways of closing at every byte sent, so the window is tested throughout the
        // transmission. `stayed` keeps a single failure, however brief.
        rig.serial->onOutput = [&](quint8 b) {
            reply(b);
            ++tries;
            QTest::keyClick(&d, Qt::Key_Escape);
            d.windowHandle()->close();
            stayed = stayed && d.isVisible();
        };
        d.MnuFileRegist->trigger();
        // The replaced hook refers to local variables and to the window, so the usual one goes
        // back before anything else can be sent.
        rig.serial->onOutput = reply;
        // Query 3, header 5, size 4 and 16 columns are already 28 bytes before the test page; a
        // smaller number would mean that the hook hardly ran.
        QVERIFY(tries > 20);
        QVERIFY(stayed);
        // The attempts to close must not have cut the data short: the test page still ends it.
        QVERIFY(bytesToHex(rig.serial->written).endsWith(NVImagePrint(1)));
        QCOMPARE(rig.titles(), QStringList{"NVBI Registration"});
        // The same request that was held off during the registration now closes the window.
        d.windowHandle()->close();
        QVERIFY(!d.isVisible());
    }

    void registerRefused()
    {
        Rig rig;
        writeNvb("one.nvb", 1, 1);
        DlgNVBI d;
        add(d, " ONE");
        rig.serial->written.clear();
        rig.program->boxes.clear();
        d.MnuFileRegist->trigger();  // default button: Cancel
        QCOMPARE(rig.titles(), QStringList{"NVBI Registration"});
        // The question comes before the model query, so Cancel leaves the line untouched.
        QVERIFY(rig.serial->written.isEmpty());

        // A refused model check sends only GS I 1, even with the menu's check off.
        Main().MnuSetModelCheck->setChecked(false);
        // An answer the check does not accept, which brings up the second box, "Register".
        rig.modelReply = QByteArray(1, '\x35');
        rig.program->boxes.clear();
        // Used in order: OK to the registration question, then No to the question about the model.
        rig.program->boxes.script << vbOK << vbNo;
        d.MnuFileRegist->trigger();
        QCOMPARE(rig.titles(), (QStringList{"NVBI Registration", "Register"}));
        QCOMPARE(rig.serial->written, kModelQuery);
        QCOMPARE(Common.IfTimeOut, 7);
        QVERIFY(d.isEnabled());
    }

    // The second image is spoiled after both are selected. Empty content stands for deleting the
    // file.
    void registerBrokenSecond_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("wrong tag") << QByteArray("VELNORIXDec\r\n0101\r\n00\r\n");
        QTest::newRow("size line of 3") << QByteArray("VELNORIX    x\r\n010\r\n00\r\n");
        QTest::newRow("file gone") << QByteArray();
    }
    void registerBrokenSecond()
    {
        QFETCH(QByteArray, content);
        Rig rig;
        // The first image stays good, so the failure comes in the middle of the data and not at
        // the start.
        writeNvb("one.nvb", 1, 1, -1, "01");
        writeNvb("two.nvb", 1, 1);
        DlgNVBI d;
        add(d, " ONE");
        add(d, " TWO");
        // Done after adding: the selection keeps the names, and the files are read again while
        // registering, so a change made in between counts.
        if (content.isEmpty()) {
            QFile::remove(NVBIFolder() + "/two.nvb");
        } else {
            QFile f(NVBIFolder() + "/two.nvb");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        rig.serial->written.clear();
        rig.program->boxes.clear();
        rig.program->boxes.script << vbOK;
        d.MnuFileRegist->trigger();
        QCOMPARE(rig.titles(), (QStringList{"NVBI Registration", "Send Error"}));
        QCOMPARE(rig.program->boxes.boxes[1].text, QStringLiteral("Failed to send the bit image data."));
        QCOMPARE(rig.program->boxes.boxes[1].style, unsigned(vbOKOnly | vbExclamation));
        // The header has announced two images and the first has gone out whole. Of the second
        // nothing is sent, not even its size, and no test page follows.
        QCOMPARE(bytesToHex(rig.serial->written),
                 QStringLiteral("1D4901") + "0D0A1C7102" + "01000100" + QString("01").repeated(8));
        QCOMPARE(Common.IfTimeOut, 7);
        QVERIFY(d.isEnabled());
    }

    // The port goes away after the model check: the header fails, the
    // registration ends quietly and the time-out comes back.
    void registerHeaderFails()
    {
        Rig rig;
        writeNvb("one.nvb", 1, 1);
        DlgNVBI d;
        add(d, " ONE");
        rig.serial->onOutput = [&](quint8) {
            // Replaces the Rig's hook, so it has to supply the reply to the model query itself.
            if (rig.serial->written.endsWith(kModelQuery)) {
                rig.serial->input += QByteArray(1, '\x75');
                // Closed from the event loop and not inside the write of the last query byte, so
                // that write still completes on an open port.
                QTimer::singleShot(0, [&] { rig.serial->isOpen = false; });
            }
        };
        rig.serial->written.clear();
        rig.program->boxes.clear();
        rig.program->boxes.script << vbOK;
        d.MnuFileRegist->trigger();
        QVERIFY(!rig.titles().contains("Send Error"));
        // The query is all that went out: not one byte of the header reached the line.
        QCOMPARE(rig.serial->written, kModelQuery);
        QCOMPARE(Common.IfTimeOut, 7);
        QVERIFY(d.isEnabled());
        rig.serial->isOpen = true;
    }

    // Entry i prints image i + 1. Entry 9 is of interest because its number, 10, is the byte 0A,
    // the same value as the line feeds around it; 254 reaches the largest number, 255, sent as FF.
    void singlePrint_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("first") << 0;
        QTest::newRow("entry 9") << 9;
        QTest::newRow("last") << 254;
    }
    void singlePrint()
    {
        QFETCH(int, index);
        Rig rig;
        OtherTab& t = Main().other;
        QCOMPARE(t.CboPrintNVBI->count(), 255);
        t.CboPrintNVBI->setCurrentIndex(index);
        t.CmdPrintNVBI->click();
        const int n = index + 1;
        // A line of text naming the image, a line feed, FS p with the number and a zero byte, then
        // five line feeds. No model query comes first.
        QCOMPARE(bytesToHex(rig.serial->written),
                 TextToHex("NVBit Image No." + QString::number(n)) + "0A1C70" + byteToHex(quint8(n)) + "000A0A0A0A0A");
        QVERIFY(rig.titles().isEmpty());
        // The main window must be usable again and its progress bar hidden once the click has been
        // handled.
        QVERIFY(Main().isEnabled());
        QVERIFY(Main().ShpPrBase->isHidden());
    }

    void clickInsideItsHandlersWait_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("open a picture (cancelled)") << "open";
        QTest::newRow("show a stored image") << "show";
    }
    // The window's own handlers dispatch events (and wait) while it is
    // enabled, under the main window's operation that opened it: a click on
    // Add that the display queued meanwhile starts no second handler inside
    // them. Once the handler is through, the same click adds.
    void clickInsideItsHandlersWait()
    {
        QFETCH(QString, handler);
        Rig rig;
        writeNvb("one.nvb", 1, 1);
        writeNvb("two.nvb", 1, 1);
        FileAnswer files;  // Open's file dialog is cancelled
        // -1 remains if the action does not run at all, so that case fails too instead of passing
        // as 0.
        int addedDuring = -1, addedAfter = -1;
        bool addEnabled = false;
        // Prepared before the menu command further down, which blocks until the window closes.
        whenOpen([&](DlgNVBI& d) {
            show(d, " ONE");
            addEnabled = d.CmdAddNVBI->isEnabled();
            // Posted events wait in the queue until something dispatches them, unlike click(),
            // which would act at once. The press and release together make one click, and the
            // release carries no held button.
            const auto queueClickOnAdd = [&d] {
                const QPoint at = d.CmdAddNVBI->rect().center();
                for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(d.CmdAddNVBI,
                                                new QMouseEvent(t, at, d.CmdAddNVBI->mapToGlobal(at), Qt::LeftButton,
                                                                t == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                              : Qt::NoButton,
                                                                Qt::NoModifier));
            };
            // Queued before the handler starts, so it is the handler's own event dispatching that
            // delivers it.
            queueClickOnAdd();
            if (handler == "open") {
                d.MnuFileOpen->trigger();
            } else {
                QListWidget* l = d.LstNVBIFile;
                // A mouse click on the row itself, sent to the viewport, where a list widget
                // receives its mouse events.
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(rowOf(l, " TWO"))).center());
            }
            addedDuring = d.LstSelNVBI->count();
            queueClickOnAdd();
            // Gives the event loop time to deliver the second click now that no handler is
            // running.
            QTest::qWait(50);
            addedAfter = d.LstSelNVBI->count();
            d.MnuFileClose->trigger();
        });
        Main().MnuSetNVBI->trigger();
        // Add was on when the first click was queued, so the count of 0 is not due to a disabled
        // button.
        QVERIFY(addEnabled);
        QCOMPARE(addedDuring, 0);
        // One and not two: the click that arrived inside the handler was dropped, not kept for
        // later.
        QCOMPARE(addedAfter, 1);
        QVERIFY2(rig.titles().isEmpty(), qPrintable(rig.titles().join(',')));
        if (handler == "open") QCOMPARE(files.asked.size(), 1);
    }

    void openFromMainWindow_data()
    {
        // The menu command and the button on the other tab must both open the window.
        QTest::addColumn<bool>("button");
        QTest::newRow("menu") << false;
        QTest::newRow("button") << true;
    }
    void openFromMainWindow()
    {
        QFETCH(bool, button);
        Rig rig;
        writeNvb("one.nvb", 1, 1);
        // Starting values that fail the checks below if the window does not open and the action is
        // therefore not run.
        bool seen = false;
        int added = -1;
        QString boxes;
        whenOpen([&](DlgNVBI& dlg) {
            DlgNVBI* d = &dlg;
            seen = d->isModal() && d->isVisible();
            add(*d, " ONE");
            added = d->LstSelNVBI->count();
            boxes = rig.titles().join(',');
            d->MnuFileClose->trigger();
        });
        if (button)
            Main().other.CmdNVBISet->click();
        else
            Main().MnuSetNVBI->trigger();
        QVERIFY(seen);
        QCOMPARE(boxes, QString());
        QCOMPARE(added, 1);
        // Closing must also clear the pointer to the current window, which whenOpen relies on to
        // find the next one.
        QVERIFY(!DlgNVBI::current());
        // A new window starts with an empty selection.
        whenOpen([&](DlgNVBI& d) {
            added = d.LstSelNVBI->count();
            d.MnuFileClose->trigger();
        });
        Main().MnuSetNVBI->trigger();
        QCOMPARE(added, 0);
    }
};

// Supplies main() with an application object and runs the class. Since the class with Q_OBJECT is
// defined in a .cpp, its generated meta-object code has to be included after it.
QTEST_MAIN(TestNvbiDialog)
#include "tst_nvbi_dialog.moc"
