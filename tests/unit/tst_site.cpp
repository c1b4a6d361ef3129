// The site file, the program folders of the portable and the installed
// program, and the single-instance lock where the program folder cannot hold it.
#include "TestSupport.h"

#include "platform/core/Folders.h"
#include "platform/core/Instance.h"
#include "platform/core/Site.h"
#include "shell/core/Common.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {
const QString kCode1 = QStringLiteral("AccessCode1=pbkdf2-sha256$1000$c2FsdA==$aGFzaA==");

QString writeSite(const QTemporaryDir& dir, const QByteArray& content, mode_t mode = 0644)
{
    const QString path = dir.filePath(SiteSettings::fileName());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(content);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// What fn writes on standard error.
QString stderrOf(const std::function<void()>& fn)
{
    QTemporaryFile capture;
    if (!capture.open()) return QStringLiteral("<no capture>");
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    return QString::fromLocal8Bit(capture.readAll());
}

struct EnvGuard {
    explicit EnvGuard(const char* name) : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (had) qputenv(name, old);
        else qunsetenv(name);
    }
    const char* name;
    bool had;
    QByteArray old;
};
}  // namespace

class TestSite : public QObject {
    Q_OBJECT
private slots:
    void siteValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("managementSwitch");
        QTest::addColumn<QString>("com1");
        QTest::addColumn<QString>("com2");
        QTest::addColumn<QString>("problem");  // part of the one line said, or empty
        const QByteArray longKey(SiteSettings::kMaxLineBytes, 'X');
        const QByteArray fullLine = "COM1=/dev/" + QByteArray(SiteSettings::kMaxLineBytes - 10, 'y');
        const QString ttyS1 = QStringLiteral("/dev/ttyS1");
        QTest::newRow("empty file") << QByteArray() << "-Q" << "/dev/ttyS0" << ttyS1 << "";
        QTest::newRow("no switch given") << QByteArray("COM1=/dev/ttyUSB0\n") << "-Q" << "/dev/ttyUSB0" << ttyS1 << "";
        QTest::newRow("own switch") << QByteArray("ManagementSwitch=-M\n") << "-M" << "/dev/ttyS0" << ttyS1 << "";
        QTest::newRow("blanks and CR LF") << QByteArray(" managementswitch = -M \r\nCOM1 = /dev/ttyUSB1\r\n") << "-M"
                                          << "/dev/ttyUSB1" << ttyS1 << "";
        QTest::newRow("comment is not a setting") << QByteArray("#ManagementSwitch=QQ\n") << "-Q" << "/dev/ttyS0"
                                                  << ttyS1 << "";
        for (const char* bad : {"QQ", "-q", "-QQ", "Q", "-1", ""}) {
            QTest::addRow("malformed switch '%s' turns it off", bad)
                << (QByteArray("ManagementSwitch=") + bad + "\nCOM1=/dev/ttyUSB0\n") << "" << "/dev/ttyUSB0" << ttyS1
                << "ManagementSwitch is not a hyphen and one upper-case letter";
        }
        QTest::newRow("malformed after a good one") << QByteArray("ManagementSwitch=-M\nManagementSwitch=M\n") << ""
                                                    << "/dev/ttyS0" << ttyS1 << "ManagementSwitch";
        // The tail of an over-long line was once read as a line of its own.
        QTest::newRow("long line skipped whole")
            << (longKey + "COM2=/dev/tail\nCOM1=/dev/after\n") << "-Q" << "/dev/after" << ttyS1 << "";
        QTest::newRow("long last line without line end")
            << ("COM1=/dev/first\n" + longKey + "COM2=/dev/tail") << "-Q" << "/dev/first" << ttyS1 << "";
        QTest::newRow("line of the longest length is read")
            << (fullLine + "\nCOM2=/dev/next\n") << "-Q" << QString::fromLatin1(fullLine.mid(5)) << "/dev/next" << "";
        QTest::newRow("very long line of many blocks")
            << (QByteArray(100000, 'z') + "\nCOM2=/dev/next\n") << "-Q" << "/dev/ttyS0" << "/dev/next" << "";
    }
    void siteValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, managementSwitch);
        QFETCH(QString, com1);
        QFETCH(QString, com2);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = writeSite(dir, content);
        SiteSettings s;
        const QString said = stderrOf([&] {
            LoadSiteSettings(path);
            s = Site();
        });
        QCOMPARE(s.managementSwitch(), managementSwitch);
        QCOMPARE(s.comDevice(1), com1);
        QCOMPARE(s.comDevice(2), com2);
        QCOMPARE(commandLineIsManagementSwitch(QStringLiteral("-Q"), s.managementSwitch()), managementSwitch == "-Q");
        if (problem.isEmpty()) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
        } else {
            QCOMPARE(said.count(u'\n'), 1);
            QVERIFY2(said.startsWith("VELNORIX: " + path) && said.contains(problem), qPrintable(said));
        }
        Site().clear();
    }

    // Whoever can write the file could set a code of their own.
    void writableByOthers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("codesKept");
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
        QFETCH(bool, codesKept);
        QTemporaryDir dir;
        const QString path = writeSite(dir, (kCode1 + "\nAccessCode3=x\nCOM1=/dev/ttyUSB0\n").toUtf8(), mode_t(mode));
        const QString said = stderrOf([&] { LoadSiteSettings(path); });
        const auto codes = Site().accessCodes();
        QCOMPARE(codes[0].isEmpty(), !codesKept);
        QCOMPARE(codes[2].isEmpty(), !codesKept);
        QCOMPARE(Site().comDevice(1), QStringLiteral("/dev/ttyUSB0"));  // the rest still holds
        if (codesKept) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
        } else {
            QCOMPARE(said.count(u'\n'), 1);
            QVERIFY2(said.contains("can be written by others than its owner; its access codes are ignored"),
                     qPrintable(said));
        }
        // A writable file without codes has nothing to ignore and says nothing.
        writeSite(dir, "COM1=/dev/ttyUSB0\n", mode_t(mode));
        QVERIFY(stderrOf([&] { LoadSiteSettings(path); }).isEmpty());
        Site().clear();
    }

    // Only a regular file is read: a FIFO without a writer, a device or a
    // folder of that name must neither hold up the start nor be taken as settings.
    void onlyRegularFile_data()
    {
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
        QTemporaryDir dir;
        const QString path = dir.filePath(SiteSettings::fileName());
        const QByteArray native = QFile::encodeName(path);
        if (kind == "fifo") QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        if (kind == "device") QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(SiteSettings::fileName()));
        if (kind == "link") {
            QFile real(dir.filePath("real.site"));
            QVERIFY(real.open(QIODevice::WriteOnly));
            real.write("COM1=/dev/ttyUSB7\n");
            real.close();
            QVERIFY(QFile::link(real.fileName(), path));
        }
        QElapsedTimer t;
        t.start();
        const QString said = stderrOf([&] { LoadSiteSettings(path); });
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(Site().comDevice(1), read ? QStringLiteral("/dev/ttyUSB7") : QStringLiteral("/dev/ttyS0"));
        const bool complained = kind == "fifo" || kind == "device" || kind == "folder";
        QCOMPARE(said.contains("is not a regular file"), complained);
        Site().clear();
    }

    // The whole start: a malformed switch leaves management mode off for the
    // switch's command line and is said exactly once.
    void startWithMalformedSwitch()
    {
        QString said;
        bool special = true;
        said = stderrOf([&] {
            vxtest::ProgramOptions o;
            o.site << QStringLiteral("ManagementSwitch=-QQ");
            o.commandLine = QStringLiteral("-Q");
            vxtest::Program p(std::move(o));
            QVERIFY(p.loaded());
            special = Common.SpecialMode;
        });
        QVERIFY(!special);
        QCOMPARE(said.count(QStringLiteral("ManagementSwitch")), 1);
    }

    void installedSiteFile_data()
    {
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<QString>("site");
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
        EnvGuard programDir("VELNORIX_PROGRAM_DIR"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME"),
            runtime("XDG_RUNTIME_DIR");
        QTemporaryDir prefix, home, named, plain;
        const QString bin = prefix.filePath("bin");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(prefix.filePath("share/velnorix")));
        QVERIFY(touch(prefix.filePath("share/velnorix/installed")));
        QVERIFY(QDir(home.path()).mkdir("runtime"));
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("runtime")));

        qunsetenv("VELNORIX_PROGRAM_DIR");
        ProgramFolders f = DecideProgramFolders(bin);
        QVERIFY(!f.portable);
        QCOMPARE(f.settingsFile, home.filePath("config/velnorix/VELNORIX.ini"));
        QCOMPARE(f.programDir, home.filePath("data/velnorix"));
        QCOMPARE(f.lockFile, home.filePath("runtime/velnorix.lock"));
        QCOMPARE(f.siteFile, InstalledSiteFile(bin));
        MakeProgramFolders(f);
        for (const QString& made : {home.filePath("data/velnorix/NVBI"), home.filePath("config/velnorix")}) {
            QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
            QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        }
        QVERIFY(!QFileInfo::exists(prefix.filePath("bin/VELNORIX.ini")));

        f = DecideProgramFolders(plain.path());
        QVERIFY(f.portable);
        QCOMPARE(f.programDir, plain.path());
        QCOMPARE(f.settingsFile, plain.filePath("VELNORIX.ini"));
        QCOMPARE(f.siteFile, plain.filePath("VELNORIX.site"));
        QCOMPARE(f.lockFile, plain.filePath("VELNORIX.lock"));
        MakeProgramFolders(f);
        QVERIFY(!QFileInfo::exists(plain.filePath("NVBI")));  // a portable folder is used as it is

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
        EnvGuard programDir("VELNORIX_PROGRAM_DIR");
        qunsetenv("VELNORIX_PROGRAM_DIR");
        QTemporaryDir root;
        const QDir top(root.path());
        QVERIFY(top.mkpath(exeDir));
        for (const QString& m : made) {
            if (m.endsWith(u'/')) QVERIFY(top.mkpath(m));
            else QVERIFY(top.mkpath(QFileInfo(m).path()) && touch(top.filePath(m)));
        }
        const QString dir = top.filePath(exeDir);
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
        if (obstacle == "read-only" && ::geteuid() == 0) QSKIP("root writes into any folder");
        EnvGuard runtime("XDG_RUNTIME_DIR");
        QTemporaryDir program, other, run;
        QFile::setPermissions(run.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
        const QString lock = program.filePath("VELNORIX.lock");
        const QString victim = other.filePath("victim");
        if (obstacle == "folder") QVERIFY(QDir(program.path()).mkdir("VELNORIX.lock"));
        if (obstacle == "link") QVERIFY(QFile::link(victim, lock));
        if (obstacle == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0644), 0);
        if (obstacle == "read-only") QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);

        InstanceLock first;
        QVERIFY(first.acquire(program.path()));
        QVERIFY(first.held());
        QCOMPARE(first.path(), RuntimeLockFor(program.path()));
        QVERIFY(first.path().startsWith(run.path() + "/velnorix-"));
        QVERIFY(!QFileInfo::exists(victim));

        InstanceLock second;
        QVERIFY(!second.acquire(program.path()));
        InstanceLock elsewhere;  // another program folder has a lock of its own
        QVERIFY(elsewhere.acquire(other.path()));
        QVERIFY(elsewhere.path() != first.path());
        first.release();
        QVERIFY(second.acquire(program.path()));
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A lock that exists but cannot be written is still shared through a
    // read-only descriptor, in place.
    void readOnlyLockInPlace()
    {
        if (::geteuid() == 0) QSKIP("root writes into any file");
        QTemporaryDir program;
        const QString lock = program.filePath("VELNORIX.lock");
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QFile::setPermissions(lock, QFile::ReadOwner);
        InstanceLock first, second;
        QVERIFY(first.acquire(program.path()));
        QCOMPARE(first.path(), lock);
        QVERIFY(!second.acquire(program.path()));
    }
};

QTEST_MAIN(TestSite)
#include "tst_site.moc"
