// The site file, the program folders of the portable and the installed
// program, and the single-instance lock where the program folder cannot hold it.
#include "OrdinaryUser.h"
#include "TestSupport.h"

#include "platform/core/Folders.h"
#include "platform/core/Instance.h"
#include "platform/core/Site.h"
#include "shell/core/AccessCode.h"
#include "shell/core/Common.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {
// Made when used: the hash's text needs the library's own statics.
QString code1()
{
    // The result is one whole KEY=VALUE line without its line end, so each caller adds its own.
    // The salt is fixed because ignoredLinesNamed_data calls this twice, once for the file and
    // once for the expected value, and the two texts must be equal.
    return QStringLiteral("AccessCode1=") +
           FormatAccessCodeHash(HashAccessCode(QStringLiteral("ALPHA1"), "saltsalt", 1000));
}

// Returns the path of the new site file, or an empty string when it could not be written. The
// default mode lets only the owner write, which the trust check accepts; writableByOthers passes
// the modes that it refuses.
QString writeSite(const QTemporaryDir& dir, const QByteArray& content, mode_t mode = 0644)
{
    const QString path = dir.filePath(SiteSettings::fileName());
    return vxtest::writeFile(path, content, mode) ? path : QString();
}

// Creates an empty file, or empties one that is there; the folder must exist already. The file is
// closed when f goes out of scope.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// What fn writes on standard error, as text.
QString stderrOf(const std::function<void()>& fn) { return QString::fromLocal8Bit(vxtest::stderrOf(fn)); }

// The bytes this process has read so far (read and the like, from
// /proc/self/io), or -1 where the kernel does not tell.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    // A line reads like "rchar: 12345": mid(6) drops the six characters of "rchar:" and trimmed()
    // the blank after it. The count covers the whole process, this read included, so a caller may
    // only compare two results and must leave some slack.
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    }
    // Where both calls of a pair end here, their difference is 0, so the limit in byteCap holds
    // without having measured anything.
    return -1;
}

// Remembers one environment variable when made and puts it back when destroyed. A failed QVERIFY
// or QCOMPARE returns early from the function, and the destructor restores the variable then too,
// so later tests see the environment as it was.
struct EnvGuard {
    explicit EnvGuard(const char* name) : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (had) qputenv(name, old);
        else qunsetenv(name);
    }
    // Only the pointer is kept, so the text must outlive the guard; the callers pass string
    // literals.
    const char* name;
    // An unset variable and one set to nothing both give an empty old. This flag tells them apart,
    // so that the first is unset again and the second is set to empty.
    bool had;
    QByteArray old;
};
}  // namespace

// QtTest runs the private slots in turn, and a slot named X_data fills the table whose rows X then
// runs through one by one. The settings live in the process-wide Site(), so tests that load a file
// into it in this process call Site().clear() at their end; otherwise one row's values could show
// up in the next. siteFileTrust loads in a child process instead and leaves the parent's Site()
// alone.
class TestSite : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the bytes of a site file, the switch and two ports expected from it, and a
    // part of the one message expected. The values of a row must follow the order of the addColumn
    // calls.
    void siteValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("managementSwitch");
        QTest::addColumn<QString>("com1");
        QTest::addColumn<QString>("com2");
        QTest::addColumn<QString>("problem");  // part of the one line said, or empty
        // This fills the length limit exactly and holds no "=". Whatever a row appends to it lies
        // wholly past the limit, so a reader that cut the line there and went on would see
        // "COM2=/dev/tail" as a setting.
        const QByteArray longKey(SiteSettings::kMaxLineBytes, 'X');
        // "COM1=/dev/" is 10 bytes, so with kMaxLineBytes - 10 more the line is exactly as long as
        // allowed: 4095 bytes, its line end not counted.
        const QByteArray fullLine = "COM1=/dev/" + QByteArray(SiteSettings::kMaxLineBytes - 10, 'y');
        const QString ttyS1 = QStringLiteral("/dev/ttyS1");
        // These are the defaults that other rows fall back on: -Q for the switch, /dev/ttyS0 for
        // COM1 and /dev/ttyS1 for COM2.
        QTest::newRow("empty file") << QByteArray() << "-Q" << "/dev/ttyS0" << ttyS1 << "";
        QTest::newRow("no switch given") << QByteArray("COM1=/dev/ttyUSB0\n") << "-Q" << "/dev/ttyUSB0" << ttyS1 << "";
        QTest::newRow("own switch") << QByteArray("ManagementSwitch=-M\n") << "-M" << "/dev/ttyS0" << ttyS1 << "";
        // One row for several liberties: a key in any case, blanks around key and value, and a CR
        // before the LF. A CR left on the value would make the device path wrong.
        QTest::newRow("blanks and CR LF") << QByteArray(" managementswitch = -M \r\nCOM1 = /dev/ttyUSB1\r\n") << "-M"
                                          << "/dev/ttyUSB1" << ttyS1 << "";
        QTest::newRow("comment is not a setting") << QByteArray("#ManagementSwitch=QQ\n") << "-Q" << "/dev/ttyS0"
                                                  << ttyS1 << "";
        // The installation ships this file with every line a comment: it sets
        // nothing and says nothing.
        QFile shipped(QStringLiteral(VELNORIX_SOURCE_DIR "/packaging/VELNORIX.site"));
        // The file is read from the source tree when the test runs, so a change to it is tried
        // here without touching the test.
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QTest::newRow("site file as installed") << shipped.readAll() << "-Q" << "/dev/ttyS0" << ttyS1 << "";
        // A malformed switch gives an empty string and not the default -Q, so a mistyped attempt
        // to change it does not leave -Q working. An empty value counts as malformed as well,
        // unlike the empty values of other keys in ignoredLinesNamed_data. The COM1 line after it
        // must still be read.
        for (const char* bad : {"QQ", "-q", "-QQ", "Q", "-1", ""}) {
            QTest::addRow("malformed switch '%s' turns it off", bad)
                << (QByteArray("ManagementSwitch=") + bad + "\nCOM1=/dev/ttyUSB0\n") << "" << "/dev/ttyUSB0" << ttyS1
                << "ManagementSwitch is not a hyphen and one upper-case letter";
        }
        // The later, malformed line wins over the good -M before it and turns the switch off. A
        // port behaves the other way round: a bad COM1 keeps the good one before it.
        QTest::newRow("malformed after a good one") << QByteArray("ManagementSwitch=-M\nManagementSwitch=M\n") << ""
                                                    << "/dev/ttyS0" << ttyS1 << "ManagementSwitch";
        // The tail of an over-long line was once read as a line of its own.
        QTest::newRow("long line skipped whole")
            << (longKey + "COM2=/dev/tail\nCOM1=/dev/after\n") << "-Q" << "/dev/after" << ttyS1
            << "line 1 is longer than 4095 bytes; it is ignored";
        // Skipping the rest of a long line must also end at the end of the file, where no line end
        // follows.
        QTest::newRow("long last line without line end")
            << ("COM1=/dev/first\n" + longKey + "COM2=/dev/tail") << "-Q" << "/dev/first" << ttyS1
            << "line 2 is longer than 4095 bytes";
        // mid(5) drops "COM1=", which leaves the 4090 bytes of the device path expected in full.
        // COM2 on the next line shows that reading goes on at the right byte.
        QTest::newRow("line of the longest length is read")
            << (fullLine + "\nCOM2=/dev/next\n") << "-Q" << QString::fromLatin1(fullLine.mid(5)) << "/dev/next" << "";
        // 100000 bytes are more than 24 times the line limit. However many reads the skipping
        // takes, the line is reported once and still counts as one line.
        QTest::newRow("very long line of many blocks")
            << (QByteArray(100000, 'z') + "\nCOM2=/dev/next\n") << "-Q" << "/dev/ttyS0" << "/dev/next"
            << "line 1 is longer than 4095 bytes";
    }
    void siteValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, managementSwitch);
        QFETCH(QString, com1);
        QFETCH(QString, com2);
        QFETCH(QString, problem);
        // The file must be read: the folders up to / must be trusted.
        VX_NEED(vxtest::lackOfTrustedFolders());
        QTemporaryDir dir;
        const QString path = writeSite(dir, content);
        SiteSettings s;
        // Loading and the copy of Site() both happen while standard error is captured; the
        // comparisons below use the copy.
        const QString said = stderrOf([&] {
            LoadSiteSettings(path);
            s = Site();
        });
        QCOMPARE(s.managementSwitch(), managementSwitch);
        QCOMPARE(s.comDevice(1), com1);
        QCOMPARE(s.comDevice(2), com2);
        // "-Q" may be taken as the management switch only in rows where the file leaves or sets
        // -Q. With -M, or with the empty string of a switch turned off, it must match nothing.
        QCOMPARE(commandLineIsManagementSwitch(QStringLiteral("-Q"), s.managementSwitch()), managementSwitch == "-Q");
        if (problem.isEmpty()) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
        } else {
            // Counting line ends shows that a problem is said once. The prefix with the path tells
            // the user which file is meant.
            QCOMPARE(said.count(u'\n'), 1);
            QVERIFY2(said.startsWith("VELNORIX: " + path) && said.contains(problem), qPrintable(said));
        }
        Site().clear();
    }

    // Whoever else can write the file could set a code, the switch or a port
    // of their own: such a file is ignored whole, and said so once.
    void writableByOthers_data()
    {
        // The modes are octal numbers kept as int and turned into mode_t when the file is made.
        // Only the write bits of group and others decide: 0444, which not even the owner may
        // write, is read.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("read");
        QTest::newRow("0644") << 0644 << true;
        QTest::newRow("0600") << 0600 << true;
        QTest::newRow("0444") << 0444 << true;
        QTest::newRow("group-writable 0664") << 0664 << false;
        QTest::newRow("world-writable 0646") << 0646 << false;
        QTest::newRow("0666") << 0666 << false;
    }
    void writableByOthers()
    {
        QFETCH(int, mode);
        QFETCH(bool, read);
        // Only rows that expect the file to be read depend on the folders above it. A file that
        // others can write is refused for its own mode, wherever it lies.
        if (read) VX_NEED(vxtest::lackOfTrustedFolders());
        QTemporaryDir dir;
        // The file sets an access code, a port and the switch, so the checks below would show it
        // if a refused file were taken in part.
        const QString path = writeSite(dir, (code1() + "\nCOM1=/dev/ttyUSB0\nManagementSwitch=-M\n").toUtf8(),
                                       mode_t(mode));
        const QString said = stderrOf([&] { LoadSiteSettings(path); });
        // Index 0 holds the code of the key AccessCode1, which code1() writes.
        QCOMPARE(Site().accessCodes()[0].isEmpty(), !read);
        QCOMPARE(Site().comDevice(1), read ? QStringLiteral("/dev/ttyUSB0") : QStringLiteral("/dev/ttyS0"));
        QCOMPARE(Site().managementSwitch(), read ? QStringLiteral("-M") : QStringLiteral("-Q"));
        // Kept for the port box, which names a file passed over.
        QCOMPARE(Site().notApplied().path, read ? QString() : path);
        // The path alone does not tell why a file was passed over: onlyRegularFile expects one for
        // a FIFO or a folder too. This flag marks the case of a file that others could have
        // changed.
        QCOMPARE(Site().notApplied().untrusted, !read);
        if (read) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
        } else {
            QCOMPARE(said.count(u'\n'), 1);
            QVERIFY2(said.startsWith("VELNORIX: " + path + " is not read: it can be written by its group or others"),
                     qPrintable(said));
        }
        Site().clear();
    }

    // Every line, key or value that is not taken is named once, and the
    // rest of the file still holds.
    void ignoredLinesNamed_data()
    {
        // A row's problems must be complete and in order, since the test compares their number
        // with that of the lines said. An entry of values such as "COM1=" with nothing after the
        // sign expects the empty string.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("problems");  // one part of each line said, in order
        QTest::addColumn<QStringList>("values");    // KEY=VALUE read (empty: the default)
        using L = QStringList;
        QTest::newRow("unknown key") << QByteArray("Colour=red\nCOM1=/dev/ttyUSB3\n")
                                     << L{"line 1: unknown key Colour; it is ignored."} << L{"COM1=/dev/ttyUSB3"};
        // An unknown key is reported even when its value is empty, whereas a known key with an
        // empty value, such as "COM1=", passes in silence.
        QTest::newRow("unknown key without a value") << QByteArray("Colour=\n")
                                                     << L{"line 1: unknown key Colour; it is ignored."} << L{};
        QTest::newRow("no ninth serial port") << QByteArray("COM9=/dev/ttyUSB9\n") << L{"line 1: unknown key COM9"}
                                              << L{"COM9="};
        QTest::newRow("no fourth parallel port") << QByteArray("LPT4=/dev/parport3\n")
                                                 << L{"line 1: unknown key LPT4"} << L{"LPT4="};
        QTest::newRow("line without =") << QByteArray("# ports\nCOM1 /dev/ttyUSB0\n")
                                        << L{"line 2 is not KEY=VALUE; it is ignored."} << L{"COM1="};
        // The line does hold an "=", but with nothing before it there is no key, so it gets the
        // same message as a line without the sign.
        QTest::newRow("line without a key") << QByteArray("=/dev/ttyUSB0\n") << L{"line 1 is not KEY=VALUE"} << L{};
        QTest::newRow("relative device") << QByteArray("COM2=ttyUSB0\n")
                                         << L{"line 1: COM2 is not a device path (an absolute path such as "
                                              "/dev/ttyUSB0); it is ignored."}
                                         << L{"COM2="};
        QTest::newRow("relative parallel device") << QByteArray("LPT1=parport0\n")
                                                  << L{"line 1: LPT1 is not a device path"} << L{"LPT1="};
        // Each is wrong in its own way: a part above 255, a host name, an IPv6 address, a port
        // after a blank, and "127.1", a short form that inet_aton would accept as 127.0.0.1. Only
        // the full form of four numbers is taken.
        for (const char* bad : {"127.0.0.300", "localhost", "::1", "127.0.0.1 8080", "127.1"}) {
            QTest::addRow("bad address %s", bad) << (QByteArray("LanListenAddress=") + bad + "\n")
                                                 << L{"line 1: LanListenAddress is not an IPv4 address"}
                                                 << L{"LanListenAddress="};
        }
        // Zero, a negative number, a number with a unit and one too large for 32 bits (99999999999
        // against 4294967295) are all refused; none of them is cut or rounded to something usable.
        for (const char* bad : {"0", "-5", "4k", "99999999999"}) {
            QTest::addRow("bad buffer size %s", bad) << (QByteArray("LanSendBufferSize=") + bad + "\n")
                                                     << L{"line 1: LanSendBufferSize is not a number of bytes"}
                                                     << L{"LanSendBufferSize="};
        }
        QTest::newRow("malformed access code") << QByteArray("AccessCode2=secret\n")
                                               << L{"line 1: AccessCode2 is not a salted hash"} << L{"AccessCode2="};
        QTest::newRow("a bad value keeps the good one before it")
            << QByteArray("COM1=/dev/ttyUSB1\nCOM1=oops\n") << L{"line 2: COM1 is not a device path"}
            << L{"COM1=/dev/ttyUSB1"};
        QTest::newRow("each problem once, the rest read")
            << ("Colour=red\n" + code1().toUtf8() + "\nLanListenAddress=127.0.0.256\nnonsense\n" +
                QByteArray(5000, 'x') + "\nLanListenAddress=127.0.0.1\nLanSendBufferSize=4096\nCOM5=x\n")
            << L{"line 1: unknown key Colour", "line 3: LanListenAddress is not", "line 4 is not KEY=VALUE",
                 "line 5 is longer than 4095 bytes", "line 8: COM5 is not a device path"}
            << L{"LanListenAddress=127.0.0.1", "LanSendBufferSize=4096", code1()};
        // An empty value is a way to ask for the default, so none of these lines is reported.
        QTest::newRow("empty values are the defaults")
            << QByteArray("COM1=\nLPT1=\nAccessCode1=\nLanListenAddress=\nLanSendBufferSize=\n") << L{}
            << L{"COM1="};
        // Decoded with replacement characters, it would be another path
        // than the file holds.
        QTest::newRow("device not UTF-8") << QByteArray("COM2=/dev/\x80\x81\nCOM1=/dev/ttyUSB1\n")
                                          << L{"line 1: COM2 is not valid UTF-8 text; it is ignored."}
                                          << L{"COM2=", "COM1=/dev/ttyUSB1"};
        // The bytes e2 82 begin a UTF-8 character of three bytes whose last one is missing, so the
        // value ends inside a character.
        QTest::newRow("device cut in a character") << QByteArray("LPT2=/dev/lp\xe2\x82\n")
                                                   << L{"line 1: LPT2 is not valid UTF-8 text"} << L{"LPT2="};
        // The bytes c3 a9 are the UTF-8 form of é, so a valid path beyond ASCII must come through
        // unchanged and without a message.
        QTest::newRow("device in UTF-8") << QByteArray("COM3=/dev/serial/by-id/caf\xc3\xa9\n") << L{}
                                         << L{"COM3=/dev/serial/by-id/café"};
        // The lone byte e9 is not valid UTF-8, but it stands in a comment. Only what is taken as a
        // setting has to be valid text.
        QTest::newRow("comment not UTF-8") << QByteArray("# caf\xe9\nCOM1=/dev/ttyUSB1\n") << L{}
                                           << L{"COM1=/dev/ttyUSB1"};
        // A file of nothing but bad lines names the first 20 only.
        QByteArray bad;
        L badSaid;
        // i % 8 + 1 runs through 2 to 8 and then 1, so each key is one of COM1 to COM8 and the
        // missing "=" is the only thing wrong. Of the 25 lines the first 20 are expected by
        // number, which leaves 5 for the closing message.
        for (int i = 1; i <= 25; ++i) {
            bad += "COM" + QByteArray::number(i % 8 + 1) + " /dev/x\n";
            if (i <= 20) badSaid << QStringLiteral("line %1 is not KEY=VALUE").arg(i);
        }
        QTest::newRow("25 bad lines") << (bad + "COM1=/dev/ttyUSB2\n")
                                      << (badSaid + L{"5 more lines were ignored (25 in all)."})
                                      << L{"COM1=/dev/ttyUSB2"};
        QByteArray allBad;
        for (int i = 0; i < 10001; ++i) allBad += "Colour=red\n";
        QTest::newRow("ten thousand bad lines")
            << allBad
            << (L{"line 1: unknown key Colour"} + QStringList(19, QStringLiteral("unknown key Colour")) +
                L{"the lines after line 10000 are ignored.", "9980 more lines were ignored (10000 in all)."})
            << L{};
        QByteArray many;
        for (int i = 0; i < 10000; ++i) many += "# comment\n";
        QTest::newRow("lines after the ten thousandth")
            << (many + "COM1=/dev/late\n") << L{"the lines after line 10000 are ignored."} << L{"COM1="};
    }
    void ignoredLinesNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, problems);
        QFETCH(QStringList, values);
        VX_NEED(vxtest::lackOfTrustedFolders());
        QTemporaryDir dir;
        const QString path = writeSite(dir, content);
        const QString said = stderrOf([&] { LoadSiteSettings(path); });
        // The text ends in a line end, after which split would give one more, empty part. Skipping
        // empty parts makes the size equal to the number of messages.
        const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
        // This has to come before the loop: it returns on a difference, so problems[i] below
        // cannot run past the end of its list.
        QCOMPARE(lines.size(), problems.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith("VELNORIX: " + path + ": ") && lines[i].contains(problems[i]),
                     qPrintable(lines[i]));
        for (const QString& kv : values) {
            // The split is at the first "=", so a value that holds the sign itself stays whole.
            const qsizetype eq = kv.indexOf(u'=');
            QCOMPARE(Site().value(kv.left(eq)), kv.mid(eq + 1));
        }
        Site().clear();
    }

    // Reading stops after as many bytes as 10,000 of the longest lines take,
    // also in a file without line ends (a sparse file of a gigabyte), and a
    // line cut there is not taken.
    void byteCap_data()
    {
        QTest::addColumn<QByteArray>("tail");  // after the sparse start
        QTest::addColumn<qint64>("tailAt");
        QTest::addColumn<QStringList>("problems");
        // With a line limit of 4095 bytes this is 10000 * 4097 = 40,970,000 bytes. In the row cut
        // at the limit the tail starts 10 bytes before that: the "\n" takes one byte and
        // "COM1=/dev" the other nine, so the cut falls inside the device path.
        constexpr qint64 cap = 10000LL * (SiteSettings::kMaxLineBytes + 2);
        const QString over = QStringLiteral("the file is longer than %1 bytes").arg(cap);
        QTest::newRow("a gigabyte without line ends") << QByteArray("\nCOM1=/dev/late\n") << (qint64(1) << 30)
                                                      << QStringList{"line 1 is longer than 4095 bytes", over};
        // "COM1=/dev" would be a device path of its own.
        QTest::newRow("a line cut at the limit") << QByteArray("\nCOM1=/dev/ttyUSB3\n") << (cap - 10)
                                                 << QStringList{"line 1 is longer than 4095 bytes", over + " (10000 lines "
                                                                "of at most 4095 bytes); the rest, from line 2 on, is ignored."};
        // The tail is 19 bytes: "\n", the 17 characters of the setting and "\n". Starting at cap -
        // 19, the file ends exactly at the limit, so its last line is complete, is taken, and no
        // message about the size follows.
        QTest::newRow("a file that just fits") << QByteArray("\nCOM2=/dev/ttyUSB3\n") << (cap - 19)
                                               << QStringList{"line 1 is longer than 4095 bytes"};
    }
    void byteCap()
    {
        QFETCH(QByteArray, tail);
        QFETCH(qint64, tailAt);
        QFETCH(QStringList, problems);
        VX_NEED(vxtest::lackOfTrustedFolders());
        QTemporaryDir dir;
        // The empty file is made first for its mode of 0644. Opening it below with ReadWrite
        // neither empties it nor changes that mode.
        const QString path = writeSite(dir, {});
        {
            // Writing after a seek past the end leaves a hole, so where the file system supports
            // sparse files the gigabyte takes hardly any disk space. The block closes the file,
            // and so writes out its buffer, before it is loaded.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(tailAt));
            QCOMPARE(f.write(tail), tail.size());
        }
        const qint64 readBefore = bytesReadSoFar();
        const QString said = stderrOf([&] { LoadSiteSettings(path); });
        const qint64 read = bytesReadSoFar() - readBefore;
        const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), problems.size());
        for (int i = 0; i < lines.size(); ++i) QVERIFY2(lines[i].contains(problems[i]), qPrintable(lines[i]));
        QCOMPARE(Site().comDevice(1), QStringLiteral("/dev/ttyS0"));
        // Only the row that just fits has a single problem, and only there is the tail's COM2 line
        // read; in the other rows COM2 keeps its default.
        QCOMPARE(Site().comDevice(2), problems.size() == 1 ? QStringLiteral("/dev/ttyUSB3") : QStringLiteral("/dev/ttyS1"));
        // The reading stops at the cap: not a gigabyte read to find the end.
        constexpr qint64 cap = 10000LL * (SiteSettings::kMaxLineBytes + 2);
        // The slack of 1 << 20 bytes, one mebibyte, covers the other reads of the process between
        // the two counts. It is small against the gigabyte that a reader without the limit would
        // go through.
        QVERIFY2(read <= cap + (1 << 20), qPrintable(QString::number(read)));
        Site().clear();
    }

    // A site file that is there but may not be read (root's, mode 0600, or a
    // link to it) is named with the reason: its ManagementSwitch=off must not
    // pass unseen while -Q still turns management mode on.
    void unreadableFileNamed_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }
    void unreadableFileNamed()
    {
        QFETCH(bool, link);
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for the owner alone. An ordinary user must be able to
        // pass through it, so that the file is found and only its own mode stands in the way.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        // Made by root, a file of mode 0600 is closed to the ordinary user tried below. Without
        // root the test's own user owns the file, and mode 0 shuts out the owner as well. Had
        // "off" been read, it would have been a malformed switch and turned management mode off.
        const QString real = writeSite(dir, "ManagementSwitch=off\n", ::geteuid() == 0 ? 0600 : 0);
        QString path = real;
        if (link) {
            // The link lies in a folder of its own under the site file's usual name. The message
            // must name this path, which the program was given, and not the target.
            QVERIFY(vxtest::makeFolder(dir.filePath("prog")));
            path = dir.filePath("prog/" + SiteSettings::fileName());
            QVERIFY(QFile::link(real, path));
        }
        // Root reads a file whatever its mode, so the refusal can only be seen as an ordinary
        // user.
        VX_AS_ORDINARY_USER([&] {
            const QString said = stderrOf([&] { LoadSiteSettings(path); });
            // The whole text is compared, line end included, so any second message would fail the
            // row. The reason is the system's own text for EACCES.
            QCOMPARE(said, "VELNORIX: " + path + " exists but cannot be read (" +
                               QString::fromLocal8Bit(strerror(EACCES)) + "); its settings do not apply.\n");
            QCOMPARE(Site().managementSwitch(), QStringLiteral("-Q"));
        });
        Site().clear();
    }

    // The site file is read only when it and every folder above it belong to
    // root or to the user running the program and no one else may write
    // them; run for real, as root and as an ordinary user, with files and
    // folders of other users.
    void siteFileTrust_data()
    {
        QTest::addColumn<int>("runAs");  // -1: as this test runs
        QTest::addColumn<int>("fileUid");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("progUid");
        QTest::addColumn<int>("progMode");
        QTest::addColumn<int>("topUid");
        QTest::addColumn<int>("topMode");
        QTest::addColumn<bool>("link");  // the site file links to one in a folder that all may write
        QTest::addColumn<QString>("reason");  // empty: read
        // me stands for whoever runs the test and becomes a real uid in uidOf. The child runs as
        // 65534 in the rows for an ordinary user, and 65533 is a third party, neither that user
        // nor root.
        constexpr int me = -1, user = 65534, other = 65533;
        QTest::newRow("mine, 0644 in 0755 folders") << me << me << 0644 << me << 0755 << me << 0755 << false << "";
        QTest::newRow("file of another user") << me << other << 0644 << me << 0755 << me << 0755 << false
                                              << "it belongs to user 65533, neither root nor this user";
        QTest::newRow("file group-writable") << me << me << 0664 << me << 0755 << me << 0755 << false
                                             << "it can be written by its group or others";
        QTest::newRow("program folder group-writable") << me << me << 0644 << me << 0775 << me << 0755 << false
                                                       << "the folder %prog can be written by its group or others";
        QTest::newRow("program folder of another user") << me << me << 0644 << other << 0755 << me << 0755 << false
                                                        << "the folder %prog belongs to user 65533";
        QTest::newRow("folder above of another user") << me << me << 0644 << me << 0755 << other << 0755 << false
                                                      << "the folder %top belongs to user 65533";
        QTest::newRow("folder above writable by all") << me << me << 0644 << me << 0755 << me << 0777 << false
                                                      << "the folder %top can be written by its group or others";
        // Others may add to a sticky folder (/tmp) but not replace what is ours.
        QTest::newRow("folder above sticky and writable by all")
            << me << me << 0644 << me << 0755 << me << 01777 << false << "";
        // The link and the folders above it are all in order here. What is refused is the folder
        // of the file it leads to, since whoever can write there could replace that file.
        QTest::newRow("link to a file in a folder all may write")
            << me << me << 0644 << me << 0755 << me << 0755 << true
            << "the folder %elsewhere can be written by its group or others";
        QTest::newRow("ordinary user: own file and folder") << user << user << 0644 << user << 0700 << 0 << 0755
                                                             << false << "";
        // A user's program takes settings from root's file in root's folder, the usual state of an
        // installed site file.
        QTest::newRow("ordinary user: root's file") << user << 0 << 0644 << 0 << 0755 << 0 << 0755 << false << "";
        QTest::newRow("ordinary user: another user's file")
            << user << other << 0644 << user << 0755 << 0 << 0755 << false << "it belongs to user 65533";
        QTest::newRow("ordinary user: another user's folder")
            << user << user << 0644 << other << 0755 << 0 << 0755 << false << "the folder %prog belongs to user 65533";
    }
    void siteFileTrust()
    {
        QFETCH(int, runAs);
        QFETCH(int, fileUid);
        QFETCH(int, fileMode);
        QFETCH(int, progUid);
        QFETCH(int, progMode);
        QFETCH(int, topUid);
        QFETCH(int, topMode);
        QFETCH(bool, link);
        QFETCH(QString, reason);
        const uid_t self = ::geteuid();
        // Maps -1 to the test's own user and leaves any other number as it is, so 0 still means
        // root.
        const auto uidOf = [&](int u) { return u < 0 ? self : uid_t(u); };
        // Giving files to other users and changing to another user both take root's rights. Rows
        // that involve only the test's own user run without them.
        if (runAs >= 0 || uidOf(fileUid) != self || uidOf(progUid) != self || uidOf(topUid) != self)
            VX_NEED(vxtest::lackOfRealRoot());
        // A file read, or a reason found only after the folders of the path
        // up to / (the link's target folder): those must be trusted.
        if (reason.isEmpty() || link) VX_NEED(vxtest::lackOfTrustedFolders());

        QTemporaryDir root;
        QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        // The tree is top/prog with the site file in it, and beside it elsewhere, which holds the
        // real file in the link row. The rows set the owner and mode of top, prog and the real
        // file.
        const QString top = root.filePath("top"), prog = top + "/prog", elsewhere = root.filePath("elsewhere");
        QVERIFY(QDir().mkpath(prog) && QDir().mkpath(elsewhere));
        const QString path = prog + "/" + SiteSettings::fileName();
        const QString real = link ? elsewhere + "/real.site" : path;
        {
            QFile f(real);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("COM1=/dev/ttyUSB7\n");
        }
        if (link) QVERIFY(QFile::link(real, path));
        // Sets mode and owner and tells whether both worked. A group of -1 leaves the group as it
        // is.
        const auto set = [](const QString& p, int uid, int mode) {
            const QByteArray n = QFile::encodeName(p);
            return ::chmod(n.constData(), mode_t(mode)) == 0 && ::lchown(n.constData(), uid, gid_t(-1)) == 0;
        };
        // chown clears a set-id bit, never the sticky one; the mode goes first all the same.
        QVERIFY(set(real, int(uidOf(fileUid)), fileMode));
        QVERIFY(set(prog, int(uidOf(progUid)), progMode));
        QVERIFY(set(top, int(uidOf(topUid)), topMode));
        // The folder is writable by all, without the sticky bit, in every row. That matters only
        // in the link row, because no other row's path leads through it.
        QVERIFY(set(elsewhere, int(self), 0777));

        // The child reports through this pipe: its own copy of the test's state, and any check
        // that failed there, would not reach the parent.
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        // Buffered output is copied by fork, and text still waiting could come out twice, so all
        // streams are emptied first.
        std::fflush(nullptr);
        // Giving up root with setuid cannot be undone in the same process, so each row runs in a
        // child of its own. The child leaves through _exit, which runs no destructors: the
        // temporary folder stays for the parent to check and remove.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            // The user must change last: once setuid has given up root, the process may no longer
            // set its groups. Exit code 3 stands for a failure here, 4 for one in writing the
            // report.
            if (runAs >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(runAs)) != 0 ||
                               ::setuid(uid_t(runAs)) != 0))
                ::_exit(3);
            const QString said = stderrOf([&] { LoadSiteSettings(path); });
            const QByteArray out = (Site().comDevice(1) == "/dev/ttyUSB7" ? "R" : "I") + said.toUtf8();
            const bool ok = ::write(pipeFds[1], out.constData(), size_t(out.size())) == out.size();
            ::_exit(ok ? 0 : 4);
        }
        ::close(pipeFds[1]);
        QByteArray out;
        char buffer[4096];
        // Reads until end of file, which comes only when no write end is open: the parent has
        // closed its own above, and the child's goes when it exits. Reading comes before waitpid
        // so that a child with a long report cannot block on a full pipe while the parent waits
        // for it.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, int(n));
        ::close(pipeFds[0]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // There must be at least the letter; the text after it may be empty and is, when the file
        // was read.
        QVERIFY(!out.isEmpty());
        const QString said = QString::fromUtf8(out.mid(1));
        if (reason.isEmpty()) {
            QCOMPARE(out.left(1), QByteArray("R"));
            QVERIFY2(said.isEmpty(), qPrintable(said));
        } else {
            QCOMPARE(out.left(1), QByteArray("I"));
            // The table is filled before the temporary folder exists, so its reasons hold
            // placeholders that get their real paths here.
            reason.replace("%prog", prog).replace("%top", top).replace("%elsewhere", elsewhere);
            QCOMPARE(said.count(u'\n'), 1);
            // Only the start is compared, so the message may go on after the reason. The path is
            // the one given to LoadSiteSettings, also when the fault lies in a folder behind a
            // link.
            QVERIFY2(said.startsWith("VELNORIX: " + path + " is not read: " + reason), qPrintable(said));
        }
        set(top, int(self), 0755);  // for the clean-up
    }

    // Only a regular file is read: a FIFO without a writer, a device or a
    // folder of that name must neither hold up the start nor be taken as settings.
    void onlyRegularFile_data()
    {
        // The kind says what is put in the place of the site file. The two link rows show that the
        // type of the target decides: a link to a regular file is read, one to a device is not.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("fifo") << "fifo" << false;
        QTest::newRow("link to an endless device") << "device" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a regular file") << "link" << true;
        QTest::newRow("missing") << "missing" << false;
    }
    void onlyRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        if (read) VX_NEED(vxtest::lackOfTrustedFolders());
        QTemporaryDir dir;
        const QString path = dir.filePath(SiteSettings::fileName());
        const QByteArray native = QFile::encodeName(path);
        // Mode 0644 would be fine for a regular file, so the refusal must come from the type.
        if (kind == "fifo") QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        // /dev/zero never ends and never gives a line end, so a reader that opened it as settings
        // would find no natural place to stop.
        if (kind == "device") QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(SiteSettings::fileName()));
        if (kind == "link") {
            QVERIFY(vxtest::writeFile(dir.filePath("real.site"), "COM1=/dev/ttyUSB7\n"));
            QVERIFY(QFile::link(dir.filePath("real.site"), path));
        }
        // A FIFO with no writer would hold a reader for good: the alarm ends
        // the case instead of the suite's time limit.
        ::alarm(vxtest::kHangGuardMs / 1000);
        const QString said = stderrOf([&] { LoadSiteSettings(path); });
        ::alarm(0);
        QCOMPARE(Site().comDevice(1), read ? QStringLiteral("/dev/ttyUSB7") : QStringLiteral("/dev/ttyS0"));
        // A missing site file is a normal start: the defaults hold and nothing is said.
        const bool complained = kind == "fifo" || kind == "device" || kind == "folder";
        QCOMPARE(said.contains("is not a regular file"), complained);
        // A file that is not there is not one passed over.
        QCOMPARE(Site().notApplied().path, complained ? path : QString());
        Site().clear();
    }

    // The whole start: a malformed switch leaves management mode off for the
    // switch's command line and is said exactly once.
    void startWithMalformedSwitch()
    {
        VX_NEED(vxtest::lackOfTrustedFolders());
        QString said;
        // Starts as the wrong answer. A QVERIFY that fails inside the lambda returns from the
        // lambda only, and special then stays true and fails the check below.
        bool special = true;
        said = stderrOf([&] {
            vxtest::ProgramOptions o;
            o.site << QStringLiteral("ManagementSwitch=-QQ");
            o.commandLine = QStringLiteral("-Q");
            vxtest::Program p(std::move(o));
            QVERIFY(p.loaded());
            // Copied while p still exists; the program object is destroyed when the lambda ends,
            // with standard error still being captured.
            special = Common.SpecialMode;
        });
        QVERIFY(!special);
        QCOMPARE(said.count(QStringLiteral("ManagementSwitch")), 1);
    }

    void installedSiteFile_data()
    {
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<QString>("site");
        // Both /usr/bin and /bin lead to /etc itself. Any other prefix keeps its own:
        // /opt/velnorix/bin gives /opt/velnorix/etc, the last folder being replaced by etc.
        QTest::newRow("/usr/bin") << "/usr/bin" << "/etc/velnorix/VELNORIX.site";
        QTest::newRow("/bin") << "/bin" << "/etc/velnorix/VELNORIX.site";
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << "/usr/local/etc/velnorix/VELNORIX.site";
        QTest::newRow("/opt/velnorix/bin") << "/opt/velnorix/bin" << "/opt/velnorix/etc/velnorix/VELNORIX.site";
    }
    void installedSiteFile()
    {
        QFETCH(QString, exeDir);
        QFETCH(QString, site);
        QCOMPARE(InstalledSiteFile(exeDir), site);
    }

    // Installed (the XDG folders, made at first start) beside its install's
    // share/velnorix; portable with VELNORIX_PROGRAM_DIR or anywhere else.
    void folders()
    {
        // The guards come before any change, so the four variables get their old values back
        // however the test ends.
        EnvGuard programDir("VELNORIX_PROGRAM_DIR"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME"),
            runtime("XDG_RUNTIME_DIR");
        QTemporaryDir prefix, home, named, plain;
        const QString bin = prefix.filePath("bin");
        // The folder bin with the file share/velnorix/installed beside it is what makes this
        // prefix count as an install; its own path is an arbitrary temporary one.
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(prefix.filePath("share/velnorix")));
        QVERIFY(touch(prefix.filePath("share/velnorix/installed")));
        QVERIFY(QDir(home.path()).mkdir("runtime"));
        // The runtime folder is open to its owner alone, as the XDG base directory specification
        // requires.
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("runtime")));

        // The variable outranks the install marker, as the last part of this test shows, so one
        // set in the tester's environment would make this first case portable.
        qunsetenv("VELNORIX_PROGRAM_DIR");
        ProgramFolders f = DecideProgramFolders(bin);
        QVERIFY(!f.portable);
        QCOMPARE(f.settingsFile, home.filePath("config/velnorix/VELNORIX.ini"));
        QCOMPARE(f.programDir, home.filePath("data/velnorix"));
        QCOMPARE(f.lockFile, home.filePath("runtime/velnorix.lock"));
        QCOMPARE(f.siteFile, InstalledSiteFile(bin));
        MakeProgramFolders(f);
        // Neither folder existed before: only runtime was made in home. Both must be closed to the
        // group and to others, since they hold the user's own settings and data.
        for (const QString& made : {home.filePath("data/velnorix/NVBI"), home.filePath("config/velnorix")}) {
            QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
            QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        }
        QVERIFY(!QFileInfo::exists(prefix.filePath("bin/VELNORIX.ini")));

        // The same environment, but a folder without the marker: the XDG variables are still set
        // and must have no effect on a portable program.
        f = DecideProgramFolders(plain.path());
        QVERIFY(f.portable);
        QCOMPARE(f.programDir, plain.path());
        QCOMPARE(f.settingsFile, plain.filePath("VELNORIX.ini"));
        QCOMPARE(f.siteFile, plain.filePath("VELNORIX.site"));
        QCOMPARE(f.lockFile, plain.filePath("VELNORIX.lock"));
        MakeProgramFolders(f);
        QVERIFY(!QFileInfo::exists(plain.filePath("NVBI")));  // a portable folder is used as it is

        // bin is the folder that ran as installed above. Naming a program folder makes it portable
        // all the same, with its files in the named folder.
        qputenv("VELNORIX_PROGRAM_DIR", QFile::encodeName(named.path()));
        f = DecideProgramFolders(bin);
        QVERIFY(f.portable);
        QCOMPARE(f.programDir, named.path());
        QCOMPARE(f.settingsFile, named.filePath("VELNORIX.ini"));
    }

    // Only an executable that an install put in place runs installed: two
    // copies in unrelated folders once shared one settings file and one lock.
    void installedOnlyBesideItsInstall_data()
    {
        QTest::addColumn<QString>("exeDir");   // below the temporary folder
        QTest::addColumn<QStringList>("made");  // files and folders (ending in /) made there
        QTest::addColumn<bool>("installed");
        // The marker must be a regular file at exactly this place beside bin. The rows after the
        // first two each break one condition: no marker, an empty folder, a folder in its place, a
        // last folder not called bin, or a bin under another prefix.
        const QString marker = QStringLiteral("usr/share/velnorix/installed");
        QTest::newRow("bin beside share/velnorix/installed") << "usr/bin" << QStringList{marker} << true;
        QTest::newRow("any prefix") << "opt/vx/bin" << QStringList{"opt/vx/share/velnorix/installed"} << true;
        QTest::newRow("plain folder") << "copy" << QStringList{} << false;
        QTest::newRow("bin without the install's share") << "usr/bin" << QStringList{} << false;
        QTest::newRow("bin with an empty share/velnorix") << "usr/bin" << QStringList{"usr/share/velnorix/"}
                                                          << false;
        QTest::newRow("marker is a folder") << "usr/bin" << QStringList{marker + "/"} << false;
        QTest::newRow("not a bin folder") << "usr/sbin" << QStringList{marker} << false;
        QTest::newRow("another program's bin") << "other/bin" << QStringList{marker} << false;
    }
    void installedOnlyBesideItsInstall()
    {
        QFETCH(QString, exeDir);
        QFETCH(QStringList, made);
        QFETCH(bool, installed);
        // With the variable set, DecideProgramFolders would answer portable for every row, so it
        // is taken out and put back afterwards.
        EnvGuard programDir("VELNORIX_PROGRAM_DIR");
        qunsetenv("VELNORIX_PROGRAM_DIR");
        QTemporaryDir root;
        const QDir top(root.path());
        QVERIFY(top.mkpath(exeDir));
        for (const QString& m : made) {
            // An entry ending in "/" is made as a folder. For a file the folders above it come
            // first, because touch does not make them.
            if (m.endsWith(u'/')) QVERIFY(top.mkpath(m));
            else QVERIFY(top.mkpath(QFileInfo(m).path()) && touch(top.filePath(m)));
        }
        const QString dir = top.filePath(exeDir);
        // The question is asked directly and through DecideProgramFolders, and both must agree.
        QCOMPARE(IsInstalledExecutableFolder(dir), installed);
        const ProgramFolders f = DecideProgramFolders(dir);
        QCOMPARE(!f.portable, installed);
        if (!installed) {
            QCOMPARE(f.programDir, dir);
            QCOMPARE(f.lockFile, QDir(dir).filePath("VELNORIX.lock"));
        }
    }

    // Where VELNORIX.lock cannot be made, a lock named after the program
    // folder in the runtime folder still keeps a second program out; the lock
    // never follows a link.
    void lockFallback_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("lock name is a folder") << "folder";
        QTest::newRow("lock name is a link") << "link";
        QTest::newRow("lock name is a fifo") << "fifo";
        QTest::newRow("folder not writable") << "read-only";
    }
    void lockFallback()
    {
        QFETCH(QString, obstacle);
        // The body is a lambda because the read-only row has to run as an ordinary user, while the
        // other rows run it directly. Its guard and temporary folders are made inside, so they
        // belong to the user it runs as.
        const auto run = [obstacle] {
            EnvGuard runtime("XDG_RUNTIME_DIR");
            QTemporaryDir program, other, run;
            QFile::setPermissions(run.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
            const QString lock = program.filePath("VELNORIX.lock");
            // The target of the link does not exist. Opening the lock through the link with leave
            // to create it would make this file, and its absence is checked further down.
            const QString victim = other.filePath("victim");
            if (obstacle == "folder") QVERIFY(QDir(program.path()).mkdir("VELNORIX.lock"));
            if (obstacle == "link") QVERIFY(QFile::link(victim, lock));
            if (obstacle == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0644), 0);
            // The folder can still be listed and entered, but no file can be made in it.
            if (obstacle == "read-only") QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);

            InstanceLock first;
            // The obstacle must not stop the first program: acquire succeeds, and path() tells
            // that the lock is the one in the runtime folder.
            QVERIFY(first.acquire(program.path()));
            QVERIFY(first.held());
            QCOMPARE(first.path(), RuntimeLockFor(program.path()));
            QVERIFY(first.path().startsWith(run.path() + "/velnorix-"));
            QVERIFY(!QFileInfo::exists(victim));
            if (obstacle == "read-only") QVERIFY(!QFileInfo::exists(lock));

            InstanceLock second;
            // Both locks are in one process, and the second must still be refused. A lock held by
            // the process as a whole, as classic fcntl locks are, would let it through.
            QVERIFY(!second.acquire(program.path()));
            InstanceLock elsewhere;  // another program folder has a lock of its own
            QVERIFY(elsewhere.acquire(other.path()));
            // The fallback is named after the program folder, so programs in different folders do
            // not shut each other out.
            QVERIFY(elsewhere.path() != first.path());
            first.release();
            // The refused object can be used again: once first lets go, the same second gets the
            // lock.
            QVERIFY(second.acquire(program.path()));
            // Gives the write right back, without which QTemporaryDir could not remove what is in
            // the folder.
            QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // Root writes into any folder: the read-only one is tried as an ordinary user.
        if (obstacle == "read-only") VX_AS_ORDINARY_USER(run);
        else run();
    }

    // A lock that exists but cannot be written is still shared through a
    // read-only descriptor, in place. (Root could write it: an ordinary user.)
    void readOnlyLockInPlace()
    {
        VX_AS_ORDINARY_USER([] {
            QTemporaryDir program;
            const QString lock = program.filePath("VELNORIX.lock");
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // Only reading is left, to the owner alone, so the lock file can no longer be opened
            // for writing.
            QFile::setPermissions(lock, QFile::ReadOwner);
            // Makes sure of the precondition: where the mode did not take effect, the test would
            // pass without trying the read-only way.
            QVERIFY(::access(QFile::encodeName(lock).constData(), W_OK) != 0);
            InstanceLock first, second;
            QVERIFY(first.acquire(program.path()));
            // The lock is the file in the program folder and not the fallback in the runtime
            // folder: being unable to write the file is no reason to leave it.
            QCOMPARE(first.path(), lock);
            // A lock on a descriptor opened only for reading must still keep out the second
            // program.
            QVERIFY(!second.acquire(program.path()));
        });
    }
};

// Supplies main, which runs the slots of TestSite. The class is defined in this source file and
// not in a header, so the code moc makes for its Q_OBJECT has to be included after it.
QTEST_MAIN(TestSite)
#include "tst_site.moc"
