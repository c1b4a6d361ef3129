// Access codes of management mode: the stored hashes, the comparison, the
// code dialog and what each code shows on the main window.
#include "TestSupport.h"

#include "platform/core/Site.h"
#include "shell/DlgPSWD.h"
#include "shell/MainWindow.h"
#include "shell/core/AccessCode.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// storedForm and helperScript spell the prefix "pbkdf2-sha256$1000$" out as text, so changing this
// count means changing those two checks as well.
constexpr int kFastIterations = 1000;  // the smallest count a site file may hold

// Hashes with the program's own functions and a salt of sixteen equal bytes, so the text is the
// same on every run. Two calls for one code with different salt bytes give different texts that
// both match the code, which the same-code-twice row of matching_data relies on.
QString storedHash(const QString& code, char saltByte)
{
    return FormatAccessCodeHash(HashAccessCode(code, QByteArray(16, saltByte), kFastIterations));
}

// Site lines for codes 1 to 3 (an empty code leaves that one unset).
QStringList siteCodes(const QString& c1, const QString& c2, const QString& c3)
{
    // The number in the key follows the argument's position, not the count of lines written:
    // siteCodes("", "", "CHARLIE3") returns the single line AccessCode3=..., salted with 'c'.
    QStringList lines;
    const QString codes[3] = {c1, c2, c3};
    for (int i = 0; i < 3; ++i)
        if (!codes[i].isEmpty()) lines << QStringLiteral("AccessCode%1=").arg(i + 1) + storedHash(codes[i], char('a' + i));
    return lines;
}

// Runs `steps` on the access-code dialog as soon as it is up (it is modal).
// Every case's steps end with the dialog closed; one still open after them
// (a code refused, a check failed inside the steps) would wait for an answer
// no one gives, so it is closed here and the case fails on what it asserts.
void onCodeDialog(std::function<void(DlgPSWD*)> steps)
{
    // Call this before triggering the menu item, because trigger() returns only when the modal
    // dialog has closed. The timer looks every 5 ms until the dialog is the active modal widget.
    // The steps are copied into the lambda, but whatever they capture by reference has to outlive
    // that trigger() call.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        if (auto* d = qobject_cast<DlgPSWD*>(QApplication::activeModalWidget())) {
            // Stopped before the steps run, since a click inside them can process events, and
            // another tick would then start the same steps a second time. The timer is inside its
            // own signal here, so it is released with deleteLater rather than deleted.
            timer->stop();
            timer->deleteLater();
            // A QVERIFY or QCOMPARE that fails in the steps returns from the steps only. The test
            // function still carries on after its trigger() call, so the checks there run as well.
            steps(d);
            if (d->isVisible()) {
                QWARN("the code dialog stayed open after the case's steps: closed");
                d->reject();
            }
        }
    });
    timer->start();
}

// Finds a control by object name anywhere below the main window, or gives null. An index such as
// the one in "CmdPCUpDown(0)" is simply part of the name.
QWidget* control(const char* name) { return Main().findChild<QWidget*>(QString::fromLatin1(name)); }

// A name that is not found gives false, the same answer as a hidden control. The warning is what
// tells a misspelt name apart in a case that expects the control hidden.
bool shown(const char* name)
{
    QWidget* w = control(name);
    if (!w) {
        QWARN(qPrintable(QStringLiteral("%1 not on the window").arg(QString::fromLatin1(name))));
        return false;
    }
    // isHidden() looks at the control's own state. isVisible() would also be false for a control
    // whose parent is not showing, such as one on a tab page that is not in front.
    return !w->isHidden();
}
}  // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row of the
// _data slot that shares its name. The cases up to helperScript work on the hashing functions and
// the script alone; from codeDialog on, each starts a Program and, except for commandLineSwitch,
// goes through the code dialog.
class TestAccessCode : public QObject {
    Q_OBJECT
private slots:
    // Known PBKDF2-HMAC-SHA256 answers (RFC 7914 and the common test vectors).
    void derivation_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("c=1") << "password" << QByteArray("salt") << 1
                             << QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("c=2") << "password" << QByteArray("salt") << 2
                             << QByteArray::fromHex("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
        QTest::newRow("c=4096") << "password" << QByteArray("salt") << 4096
                                << QByteArray::fromHex("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    }
    void derivation()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, key);
        // Counts of 1 and 2 must work here although a stored hash with 999 is refused: the lower
        // limit belongs to reading the stored text, not to the derivation.
        QCOMPARE(DeriveAccessCodeKey(password, salt, iterations), key);
    }

    void constantTimeEqual_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("abcdef") << QByteArray("abcdef") << true;
        QTest::newRow("first byte differs") << QByteArray("xbcdef") << QByteArray("abcdef") << false;
        QTest::newRow("last byte differs") << QByteArray("abcdex") << QByteArray("abcdef") << false;
        // The explicit length matters: without it "\x00" would be taken as an empty string, and
        // the row would compare different lengths instead of 01h with 00h, which differ in the
        // lowest bit only.
        QTest::newRow("one bit") << QByteArray("\x01", 1) << QByteArray("\x00", 1) << false;
        // Three bytes against six that begin the same: a comparison that stopped at the shorter
        // length would wrongly call them equal.
        QTest::newRow("prefix") << QByteArray("abc") << QByteArray("abcdef") << false;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("high bytes") << QByteArray("\xff\x80", 2) << QByteArray("\xff\x80", 2) << true;
    }
    void constantTimeEqual()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(ConstantTimeEqual(a, b), equal);
        // The swapped call puts the shorter value of the prefix row first once and second once, so
        // the length check is tried from both sides. The rows check the answer, not the time
        // taken.
        QCOMPARE(ConstantTimeEqual(b, a), equal);
    }

    // Takes one hash to text and back. Iterations, salt and key must all survive, because the key
    // can only be derived again from the same salt and count.
    void storedForm()
    {
        const AccessCodeHash h = HashAccessCode(QStringLiteral("ABC123"), QByteArray(16, 's'), kFastIterations);
        const QString text = FormatAccessCodeHash(h);
        QVERIFY(text.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        QVERIFY(!text.contains(QStringLiteral("ABC123")));
        const auto back = ParseAccessCodeHash(text);
        // Has to come before the fields are read: a refused text gives a result that tests false
        // and holds nothing to dereference.
        QVERIFY(back);
        QCOMPARE(back->iterations, kFastIterations);
        QCOMPARE(back->salt, h.salt);
        QCOMPARE(back->key, h.key);
        QVERIFY(AccessCodeMatches(QStringLiteral("ABC123"), text));
        // Blanks around the stored text are ignored, so a site line may carry them. Blanks around
        // the typed entry are not, as the rows of matching_data show.
        QVERIFY(AccessCodeMatches(QStringLiteral("ABC123"), QStringLiteral("  ") + text + QStringLiteral(" ")));
    }

    // Anything but the documented form is a code that is not configured.
    void malformedStoredHash_data()
    {
        QTest::addColumn<QString>("text");
        // Salt and key are well formed, so in the rows built from them one thing is wrong at a
        // time and the refusal can be traced to it.
        const QString salt = QString::fromLatin1(QByteArray(16, 's').toBase64());
        const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        QTest::newRow("empty") << QString();
        QTest::newRow("the code itself") << "ABC123";
        QTest::newRow("other scheme") << "pbkdf2-sha1$1000$" + salt + "$" + key;
        QTest::newRow("three fields") << "pbkdf2-sha256$1000$" + salt;
        QTest::newRow("five fields") << "pbkdf2-sha256$1000$" + salt + "$" + key + "$x";
        // One below kFastIterations, which storedForm shows to be accepted, so the pair pins the
        // lower limit exactly.
        QTest::newRow("too few iterations") << "pbkdf2-sha256$999$" + salt + "$" + key;
        QTest::newRow("too many iterations") << "pbkdf2-sha256$10000001$" + salt + "$" + key;
        // Read as a floating-point number this would be 10000, a count within the limits; it must
        // be refused because the field takes plain digits.
        QTest::newRow("iterations not a number") << "pbkdf2-sha256$1e4$" + salt + "$" + key;
        QTest::newRow("salt not base64") << "pbkdf2-sha256$1000$not*base64$" + key;
        QTest::newRow("short salt") << "pbkdf2-sha256$1000$" + QString::fromLatin1(QByteArray(4, 's').toBase64()) + "$" + key;
        // SHA-256 gives 32 bytes, so 31 is one short. The text is still valid base64 and only the
        // decoded length gives it away.
        QTest::newRow("short key") << "pbkdf2-sha256$1000$" + salt + "$" + QString::fromLatin1(QByteArray(31, 'k').toBase64());
        // The closing $ still makes four fields, the last one empty, so this gets past a count of
        // fields, unlike the three-field row.
        QTest::newRow("empty key") << "pbkdf2-sha256$1000$" + salt + "$";
    }
    void malformedStoredHash()
    {
        QFETCH(QString, text);
        QVERIFY(!ParseAccessCodeHash(text));
        QVERIFY(!AccessCodeMatches(QStringLiteral("ABC123"), text));
        // An empty entry must not match a code that is not configured; otherwise pressing the set
        // button on an empty field would open management mode.
        QVERIFY(!AccessCodeMatches(QString(), text));
    }

    void matching_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("expected");
        const QStringList three{storedHash("ALPHA1", 'a'), storedHash("BRAVO2", 'b'), storedHash("CHARLIE3", 'c')};
        QTest::newRow("code 1") << three << "ALPHA1" << 1;
        QTest::newRow("code 2") << three << "BRAVO2" << 2;
        QTest::newRow("code 3") << three << "CHARLIE3" << 3;
        QTest::newRow("wrong") << three << "DELTA4" << 0;
        // Matching is exact about case. The same entry is accepted in codeDialog_data, so
        // upper-casing takes place on the dialog's side before the comparison.
        QTest::newRow("lower case is not upper-cased here") << three << "alpha1" << 0;
        QTest::newRow("blank before") << three << " ALPHA1" << 0;
        QTest::newRow("blank after") << three << "ALPHA1 " << 0;
        QTest::newRow("prefix of a code") << three << "ALPHA" << 0;
        // The key derivation alone would take these for the code itself.
        QTest::newRow("code and a NUL") << three << QString::fromLatin1("ALPHA1\0", 7) << 0;
        // HMAC fills a key shorter than its 64-byte block with zero bytes, so "ALPHA1" and
        // "ALPHA1" with nine NULs derive the same key. Six letters and nine NULs make the 15
        // characters the entry field holds. The explicit length keeps fromLatin1 from stopping at
        // the first NUL.
        QTest::newRow("code and NULs to 15") << three << QString::fromLatin1("ALPHA1\0\0\0\0\0\0\0\0\0", 15) << 0;
        QTest::newRow("empty entry") << three << "" << 0;
        QTest::newRow("none configured") << QStringList{"", "", ""} << "ALPHA1" << 0;
        QTest::newRow("none configured, empty entry") << QStringList{"", "", ""} << "" << 0;
        QTest::newRow("only code 3") << QStringList{"", "", storedHash("CHARLIE3", 'c')} << "CHARLIE3" << 3;
        // The unusable first code neither ends the search nor shifts the numbering: BRAVO2 is
        // still reported as 2.
        QTest::newRow("malformed code 1 skipped") << QStringList{"pbkdf2-sha256$1$x$y", three[1], ""} << "BRAVO2" << 2;
        // The salts 'x' and 'y' make the two stored texts differ, yet both match ECHO5. Slots 2
        // and 3 both fit and the result is 2.
        QTest::newRow("same code twice: the lower number")
            << QStringList{"", storedHash("ECHO5", 'x'), storedHash("ECHO5", 'y')} << "ECHO5" << 2;
    }
    void matching()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, entry);
        QFETCH(int, expected);
        QCOMPARE(MatchAccessCode(entry, {codes[0], codes[1], codes[2]}), expected);
    }

    // The helper script prints a line that the program accepts for the
    // upper-cased code, and refuses codes the entry field cannot hold.
    void helperScript_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("entry");
        QTest::newRow("mixed case") << "Secret9\n" << true << "SECRET9";
        QTest::newRow("15 characters") << "abcdefghijklmno\n" << true << "ABCDEFGHIJKLMNO";
        // Only the end of the input closes this entry, so the script must accept a last line
        // without a line break.
        QTest::newRow("no line end") << "x-7#" << true << "X-7#";
        QTest::newRow("empty") << "\n" << false << "";
        // One character more than the row of 15 that is accepted. The dialog's field stops at 15,
        // so a longer code could never be typed in.
        QTest::newRow("16 characters") << "abcdefghijklmnop\n" << false << "";
        QTest::newRow("blank inside") << "ab cd\n" << false << "";
        QTest::newRow("leading blank") << " abcd\n" << false << "";
    }
    void helperScript()
    {
        QFETCH(QString, input);
        QFETCH(bool, ok);
        QFETCH(QString, entry);
        // Asked for accepted rows only; a refused row returns before any site file is written.
        if (ok) VX_NEED(vxtest::lackOfTrustedFolders());  // read back through a site file
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) QSKIP("python3 not installed");
        QProcess p;
        p.start(python, {QStringLiteral(VELNORIX_SOURCE_DIR "/scripts/hash-access-code"), QStringLiteral("2"),
                         QStringLiteral("--iterations"), QString::number(kFastIterations)});
        QVERIFY(p.waitForStarted());
        p.write(input.toUtf8());
        // Gives the script its end of input. Without this the row that has no line end could leave
        // it waiting for more until the time limit.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(vxtest::kHangGuardMs));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        QCOMPARE(p.exitCode() == 0, ok);
        if (!ok) {
            // A refusal must show in the exit code and leave standard output empty, so that no
            // half-made line can end up in a site file.
            QVERIFY(out.isEmpty());
            return;
        }
        QVERIFY(out.startsWith(QStringLiteral("AccessCode2=pbkdf2-sha256$1000$")));
        QVERIFY(!out.contains(input.trimmed()));
        // Takes everything after the first '='. The base64 fields end in '=' themselves (a 32-byte
        // key has one, a 16-byte salt two), and these stay in the value.
        const QString value = out.section(u'=', 1);
        QVERIFY(AccessCodeMatches(entry, value));
        QVERIFY(!AccessCodeMatches(entry + u'X', value));
        // Through the site file, as an installation would hold it.
        SiteSettings site;
        QTemporaryDir dir;
        QVERIFY(vxtest::writeFile(dir.filePath(SiteSettings::fileName()), out.toUtf8() + "\n"));
        site.load(dir.path());
        // The result 2 ties the script's argument to the slot: the AccessCode2 line must be read
        // back as the second code.
        QCOMPARE(MatchAccessCode(entry, site.accessCodes()), 2);
    }

    // What each entry in the dialog does to the main window.
    void codeDialog_data()
    {
        QTest::addColumn<QStringList>("site");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("accepted");
        // Being accepted and editing the list are separate: codes 1 and 2 give both, code 3 opens
        // management mode without the list controls, and a refused entry gives neither.
        QTest::addColumn<bool>("listEditing");
        const QStringList all = siteCodes("ALPHA1", "BRAVO2", "CHARLIE3");
        QTest::newRow("code 1") << all << "ALPHA1" << true << true;
        QTest::newRow("code 2") << all << "BRAVO2" << true << true;
        QTest::newRow("code 3") << all << "CHARLIE3" << true << false;
        QTest::newRow("code 1 in lower case") << all << "alpha1" << true << true;
        QTest::newRow("code 3 mixed case") << all << "Charlie3" << true << false;
        QTest::newRow("blank before") << all << " ALPHA1" << false << false;
        QTest::newRow("blank after") << all << "ALPHA1 " << false << false;
        QTest::newRow("wrong") << all << "ZULU" << false << false;
        QTest::newRow("none configured") << QStringList() << "ALPHA1" << false << false;
        QTest::newRow("none configured, empty") << QStringList() << "" << false << false;
        QTest::newRow("code stored in the clear") << QStringList{"AccessCode1=ALPHA1"} << "ALPHA1" << false << false;
    }
    void codeDialog()
    {
        QFETCH(QStringList, site);
        QFETCH(QString, entry);
        QFETCH(bool, accepted);
        QFETCH(bool, listEditing);
        if (!site.isEmpty()) VX_NEED(vxtest::lackOfTrustedFolders());  // the codes come by the site file
        ProgramOptions o;
        o.site = site;
        Program p(std::move(o));
        QVERIFY(p.loaded());
        MainWindow& m = p.window();
        // Boxes recorded while the program loaded must not count, since the checks below expect
        // none or exactly one.
        p.boxes.clear();

        bool stayedOpen = false;
        QString entryAfterBox;
        onCodeDialog([&](DlgPSWD* d) {
            // The flag is already set while the dialog waits, so any way of closing it without an
            // accepted code counts as cancelled. Only an accepted code clears it.
            QVERIFY(Common.CancelFlag);
            d->TxtCode->setText(entry);
            d->CmdSet->click();
            // Read straight after the click: an accepted code has closed the dialog by then, a
            // refused one has left it open and needs the cancel button.
            stayedOpen = d->isVisible();
            entryAfterBox = d->TxtCode->text();
            if (stayedOpen) d->CmdCancel->click();
        });
        m.MnuSetSpecialMode->trigger();

        QCOMPARE(Common.SpecialMode, accepted);
        QCOMPARE(Common.CancelFlag, !accepted);
        QCOMPARE(stayedOpen, !accepted);
        if (accepted) {
            QVERIFY(p.boxes.boxes.isEmpty());
        } else {
            // A wrong code is told once and the entry stays for another try.
            QCOMPARE(p.boxes.boxes.size(), 1);
            QCOMPARE(p.boxes.boxes[0].title, QStringLiteral("Code ERROR!"));
            QCOMPARE(p.boxes.boxes[0].text, QStringLiteral("Code is not correct."));
            QCOMPARE(p.boxes.boxes[0].style, unsigned(vbOKOnly | vbExclamation));
            // The field cuts what setText gives it to 15 characters, hence left(15). The entries
            // used here are shorter and must come back whole, blanks included.
            QCOMPARE(entryAfterBox, entry.left(15));
        }

        // The menus of management mode.
        QCOMPARE(m.MnuSetSpecialMode->isVisible(), !accepted);
        QCOMPARE(m.MnuSepaS2->isVisible(), !accepted);
        QCOMPARE(m.MnuViewDSPFontName->isVisible(), accepted);
        QCOMPARE(m.MnuSetModelCheck->isVisible(), accepted);
        // Only the command-line switch shows these two.
        QVERIFY(!m.MnuSetHistFileClear->isVisible());
        QVERIFY(!m.MnuFileSendDeviceName->isVisible());

        for (const char* name : {"LblModelComment(6)", "LblModelID(8)", "LstRecData", "CmdRecDataClear",
                                 "LblRecDataT", "LblSerialNoReg", "TxtSerialNo", "CmdSerialNoReg", "LblPCCmds"})
            QVERIFY2(shown(name) == accepted, name);
        // The serial link is in use: the device-name row stays hidden.
        QVERIFY(!shown("LblModelComment(9)"));
        QVERIFY(!shown("LblModelID(9)"));
        QCOMPARE(m.cv.SSTabCV->isTabEnabled(2), accepted);

        // These follow listEditing, not accepted: with code 3 the controls checked above are shown
        // while these five stay hidden.
        for (const char* name : {"CmdPCUpDown(0)", "CmdPCUpDown(1)", "CmdPCClear", "CmdPCDel", "CmdPCSend"})
            QVERIFY2(shown(name) == listEditing, name);
        QCOMPARE(m.cv.ChkCVRegistSpecial->isEnabled(), listEditing);
    }

    void deviceNameRowOnParallelLink()
    {
        // The codes come by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.site = siteCodes("", "", "CHARLIE3");
        Program p(std::move(o));
        QVERIFY(p.loaded());
        // The row follows the link in use when the code is accepted.
        Common.Interface = IfParallel;
        onCodeDialog([](DlgPSWD* d) {
            d->TxtCode->setText(QStringLiteral("charlie3"));
            d->CmdSet->click();
        });
        p.window().MnuSetSpecialMode->trigger();
        // Put back before the checks, because a failing QVERIFY leaves the function at once and
        // would carry the parallel setting into the cases that follow.
        Common.Interface = IfSerial;
        QVERIFY(Common.SpecialMode);
        QVERIFY(shown("LblModelComment(9)"));
        QVERIFY(shown("LblModelID(9)"));
    }

    // Several wrong tries, then the right one: no limit, one box per try.
    void retriesThenRightCode()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.site = siteCodes("ALPHA1", "", "");
        Program p(std::move(o));
        QVERIFY(p.loaded());
        p.boxes.clear();
        onCodeDialog([](DlgPSWD* d) {
            // Near misses on both sides of ALPHA1: a single letter, the code without its last
            // character, and the code with one added.
            for (const char* wrong : {"A", "ALPHA", "ALPHA12"}) {
                d->TxtCode->setText(QString::fromLatin1(wrong));
                d->CmdSet->click();
            }
            d->TxtCode->setText(QStringLiteral("Alpha1"));
            d->CmdSet->click();
        });
        p.window().MnuSetSpecialMode->trigger();
        QCOMPARE(p.boxes.boxes.size(), 3);
        QVERIFY(Common.SpecialMode);
        QVERIFY(shown("CmdPCSend"));
    }

    // Cancelling after a wrong attempt, by the button or by closing the
    // window, leaves normal mode as it was.
    void cancelLeavesNormalMode_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("window closed") << 2;
    }
    void cancelLeavesNormalMode()
    {
        QFETCH(int, how);
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.site = siteCodes("ALPHA1", "BRAVO2", "CHARLIE3");
        Program p(std::move(o));
        QVERIFY(p.loaded());
        onCodeDialog([how](DlgPSWD* d) {
            d->TxtCode->setText(QStringLiteral("nope"));
            d->CmdSet->click();
            // The right code is left in the field on purpose: closing the dialog must not check
            // what has been typed.
            d->TxtCode->setText(QStringLiteral("ALPHA1"));  // typed, never set
            if (how == 0) d->CmdCancel->click();
            if (how == 1) QTest::keyClick(d, Qt::Key_Escape);
            if (how == 2) d->close();
        });
        p.window().MnuSetSpecialMode->trigger();
        QVERIFY(Common.CancelFlag);
        QVERIFY(!Common.SpecialMode);
        QVERIFY(p.window().MnuSetSpecialMode->isVisible());
        QVERIFY(!shown("CmdPCSend"));
        QVERIFY(!shown("LstRecData"));
        QVERIFY(!p.window().cv.SSTabCV->isTabEnabled(2));
        // The wrong try before the cancel ran a check, and its hourglass must not remain on the
        // main window.
        QVERIFY(p.window().cursor().shape() != Qt::WaitCursor);
    }

    // Enter accepts (the set button is the default), the entry is masked
    // and holds 15 characters.
    void entryField()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.site = siteCodes("ALPHA1", "", "");
        Program p(std::move(o));
        QVERIFY(p.loaded());
        onCodeDialog([](DlgPSWD* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Input code"));
            QCOMPARE(d->TxtCode->echoMode(), QLineEdit::Password);
            QCOMPARE(d->TxtCode->maxLength(), 15);
            QVERIFY(d->TxtCode->text().isEmpty());
            // Being the default button is what lets Return in the entry field press it. The steps
            // never click it themselves, so management mode at the end proves that the key did.
            QVERIFY(d->CmdSet->isDefault());
            d->TxtCode->setFocus();
            QTest::keyClicks(d->TxtCode, QStringLiteral("alpha1"));
            QTest::keyClick(d->TxtCode, Qt::Key_Return);
        });
        p.window().MnuSetSpecialMode->trigger();
        QVERIFY(Common.SpecialMode);
    }

    void dialogTexts_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("wrongText");
        QTest::newRow("english") << false << "Input code for Special user" << "Set" << "Cancel" << "Code is not correct.";
        QTest::newRow("japanese") << true << "コードを入力して下さい。" << "設定" << "キャンセル" << "コードが違います。";
    }
    void dialogTexts()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, prompt);
        QFETCH(QString, set);
        QFETCH(QString, cancel);
        QFETCH(QString, wrongText);
        VX_NEED(vxtest::lackOfTrustedFolders());
        ProgramOptions o;
        o.japanese = japanese;
        o.site = siteCodes("ALPHA1", "", "");
        Program p(std::move(o));
        QVERIFY(p.loaded());
        p.boxes.clear();
        QString family;
        onCodeDialog([&](DlgPSWD* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Input code"));
            QCOMPARE(d->LblComment->text(), prompt);
            QCOMPARE(d->CmdSet->text(), set);
            QCOMPARE(d->CmdCancel->text(), cancel);
            family = d->LblComment->font().family();
            d->TxtCode->setText(QStringLiteral("x"));
            d->CmdSet->click();
            d->CmdCancel->click();
        });
        p.window().MnuSetSpecialMode->trigger();
        QCOMPARE(p.boxes.boxes.size(), 1);
        QCOMPARE(p.boxes.boxes[0].text, wrongText);
        QCOMPARE(p.boxes.boxes[0].title, QStringLiteral("Code ERROR!"));
        // Only the Japanese text is tied to the display font; the English row reads the family but
        // makes no claim about it.
        if (japanese) QCOMPARE(family, Common.DisplayFontName);
    }

    // Deriving the codes takes its time on a thread of its own: the window
    // keeps its events and repaints, shows the hourglass, has its controls
    // disabled meanwhile, and neither Esc nor closing ends it midway.
    void checkDoesNotBlockTheWindow()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        constexpr int kSlow = 100000;  // the default count: about 0.2 s per code
        ProgramOptions o;
        for (int i = 0; i < 3; ++i) {
            const QString code = QStringLiteral("SLOW%1").arg(i + 1);
            o.site << QStringLiteral("AccessCode%1=").arg(i + 1) +
                          FormatAccessCodeHash(HashAccessCode(code, QByteArray(16, char('k' + i)), kSlow));
        }
        Program p(std::move(o));
        QVERIFY(p.loaded());
        p.boxes.clear();

        struct Sample {
            bool anyEnabled;
            bool hourglass;
        };
        // Filled by the sampler while the first click is still running, so an empty list would
        // mean that the click processed no events.
        QList<Sample> samples;
        int paints = 0;
        bool openAfterWrong = false;
        bool enabledAfterWrong = false;
        onCodeDialog([&](DlgPSWD* d) {
            struct PaintCounter : QObject {
                int* n;
                explicit PaintCounter(int* c) : n(c) {}
                // Only counts. Returning false passes each event on, so the dialog still paints
                // and handles its keys as usual.
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::Paint) ++*n;
                    return false;
                }
            } counter(&paints);
            QTimer sampler;
            sampler.setInterval(10);
            QObject::connect(&sampler, &QTimer::timeout, [&] {
                samples << Sample{d->TxtCode->isEnabled() || d->CmdSet->isEnabled() || d->CmdCancel->isEnabled(),
                                  d->cursor().shape() == Qt::WaitCursor};
                // Tries Esc and closing once, in the middle of the check. Later samples then show
                // that the controls are still disabled, and openAfterWrong that the dialog
                // survived both.
                if (samples.size() == 2) {
                    QTest::keyClick(d, Qt::Key_Escape);
                    d->close();
                }
                // Asks for a repaint at each tick, so there is something to paint during the check
                // and the count shows whether it was carried out.
                d->update();
            });
            d->TxtCode->setText(QStringLiteral("wrong"));
            d->installEventFilter(&counter);
            sampler.start();
            d->CmdSet->click();
            // Stopped before the controls are looked at and the second code is set, so the samples
            // describe the wrong try alone.
            sampler.stop();
            d->removeEventFilter(&counter);
            openAfterWrong = d->isVisible();
            enabledAfterWrong = d->TxtCode->isEnabled() && d->CmdSet->isEnabled() && d->CmdCancel->isEnabled() &&
                                d->cursor().shape() != Qt::WaitCursor;
            d->TxtCode->setText(QStringLiteral("slow2"));
            d->CmdSet->click();
        });
        p.window().MnuSetSpecialMode->trigger();

        // Five samples at 10 ms need a check of at least about 50 ms, which is why this case uses
        // kSlow: with kFastIterations the check could end before the sampler had ticked.
        QVERIFY2(samples.size() >= 5, qPrintable(QString::number(samples.size())));
        for (const Sample& s : samples) {
            QVERIFY(!s.anyEnabled);
            QVERIFY(s.hourglass);
        }
        QVERIFY(paints > 0);
        QVERIFY(openAfterWrong);
        QVERIFY(enabledAfterWrong);
        // One box for the whole case: the wrong entry is told once, and neither the Esc and close
        // in between nor the accepted "slow2" adds another.
        QCOMPARE(p.boxes.titles(), QStringList{"Code ERROR!"});
        QVERIFY(Common.SpecialMode);
        QVERIFY(shown("CmdPCSend"));
    }

    // Started with the switch, the program is in management mode without a
    // code, and the code item is gone.
    void commandLineSwitch()
    {
        ProgramOptions o;
        o.commandLine = QStringLiteral("-Q");
        Program p(std::move(o));
        QVERIFY(p.loaded());
        QVERIFY(Common.SpecialMode);
        QVERIFY(!p.window().MnuSetSpecialMode->isVisible());
        // Unlike after a typed code, where codeDialog requires this item to stay hidden. The
        // switch also brings the list controls that code 3 does not give.
        QVERIFY(p.window().MnuSetHistFileClear->isVisible());
        QVERIFY(shown("CmdPCSend"));
    }
};

QTEST_MAIN(TestAccessCode)
#include "tst_access_code.moc"
