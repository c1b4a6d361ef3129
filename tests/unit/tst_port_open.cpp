// Opening the ports as a technician meets them: the default devices of the
// serial ports, and boxes that say which device failed and why, with what
// the device's owner, group and mode mean for the user when the system
// refused the permission.
#include "TestSupport.h"
#include "tst_lpt_rig.h"

#include "link/Dispatch.h"
#include "link/LPTCont.h"
#include "link/core/PortFailure.h"
#include "platform/core/PortIo.h"
#include "platform/core/SerialControl.h"
#include "platform/core/Site.h"
#include "shell/core/Common.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vx;
using lpttest::Rig;
using lpttest::RigOptions;

namespace {
constexpr int kNobody = 65534;

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Runs fn as an ordinary user when this test runs as root (root opens any
// file), in a child; fn's result is the child's exit status.
int asOrdinaryUser(const std::function<int()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(90);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A file in dir that stands for a device with the given mode; the folder is
// open to everyone, so that an ordinary user reaches the file.
QString deviceFile(const QTemporaryDir& dir, const char* name, mode_t mode)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.close();
    if (::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(path).constData(), mode) != 0)
        return {};
    return path;
}

// A file that stands for a device nobody but root may open.
QString lockedDevice(const QTemporaryDir& dir) { return deviceFile(dir, "ttyLOCKED", 0000); }
// The advice line that a refused open of device gets for the user running the test.
QString adviceFor(const QString& device)
{
    PortAccessFacts facts;
    if (!ExaminePortAccess(device, &facts)) return {};
    return PortAccessAdviceText(AdviseOnPortAccess(facts), facts);
}

// A program whose serial open of device fails with error; no real port of
// the machine is opened.
vxtest::ProgramOptions failingOpen(const QString& device, int error, bool japanese)
{
    auto serial = std::make_unique<FakeSerial>();
    serial->failOpen = true;
    serial->openErrno = error;
    serial->device = device;
    vxtest::ProgramOptions o;
    o.japanese = japanese;
    o.serial = std::move(serial);
    return o;
}

// A parallel port layer whose every port is a missing device.
class MissingParallelPorts final : public ParallelPortIo {
public:
    bool init() override { return true; }
    void shutdown() override {}
    bool GetPortVal(quint16, quint8* value) override
    {
        *value = 0;
        return false;
    }
    bool SetPortVal(quint16, quint8) override { return false; }
    QString openFailure(int n, int* error, QString* device) const override
    {
        const QString path = QStringLiteral("/dev/parport%1").arg(n - 1);
        if (error) *error = ENOENT;
        if (device) *device = path;
        return path + ": " + reasonOf(ENOENT);
    }
};

// Makes the site file in folder one that is there but not applied: "untrusted"
// (others may write it), "folder" (not a regular file) or "unreadable" (mode
// 0000, for an ordinary user); "read" leaves it as it is.
bool spoilSite(const QString& folder, const QString& how)
{
    const QString path = folder + QLatin1Char('/') + SiteSettings::fileName();
    const QByteArray native = QFile::encodeName(path);
    if (how == QLatin1String("untrusted")) return ::chmod(native.constData(), 0666) == 0;
    if (how == QLatin1String("unreadable")) return ::chmod(native.constData(), 0) == 0;
    if (how == QLatin1String("folder")) return QFile::remove(path) && ::mkdir(native.constData(), 0755) == 0;
    return true;
}

// The line that names a site file passed over, for the default device of key.
QString siteLine(const QString& how, const QString& device, const QString& key, const QString& path)
{
    if (how == QLatin1String("untrusted")) {
        return device + " is the default device of " + key + ": the site file " + path +
               " is not read, since others than root and this user may change it (its owner, its mode or a folder "
               "above it), so its settings do not apply.";
    }
    const QString reason = how == QLatin1String("folder") ? QStringLiteral("not a regular file") : reasonOf(EACCES);
    return device + " is the default device of " + key + ": the site file " + path + " cannot be read (" + reason +
           "), so its settings do not apply.";
}

struct Facts {
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t user;
    bool userInGroup, programInGroup;
};

PortAccessFacts factsOf(const Facts& f)
{
    PortAccessFacts p;
    p.owner = f.owner;
    p.group = f.group;
    p.mode = f.mode;
    p.ownerName = f.owner == 0 ? QStringLiteral("root") : QStringLiteral("alice");
    p.groupName = f.group == 0 ? QStringLiteral("root") : QStringLiteral("dialout");
    p.user = f.user;
    p.userName = f.user == 0 ? QStringLiteral("root") : QStringLiteral("alice");
    p.userInGroup = f.userInGroup;
    p.programInGroup = f.programInGroup;
    return p;
}
}  // namespace
Q_DECLARE_METATYPE(Facts)
Q_DECLARE_METATYPE(PortAccessAdvice)

class TestPortOpen : public QObject {
    Q_OBJECT
private slots:
    // COM1 to COM4 are the machine's own ports; COM5 to COM8 the USB serial
    // adapters that Linux names ttyUSB0 to ttyUSB3. The site file still decides.
    void serialDefaults_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM4") << 4 << "/dev/ttyS3";
        QTest::newRow("COM5") << 5 << "/dev/ttyUSB0";
        QTest::newRow("COM6") << 6 << "/dev/ttyUSB1";
        QTest::newRow("COM8") << 8 << "/dev/ttyUSB3";
    }
    void serialDefaults()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        SiteSettings s;
        QCOMPARE(s.comDevice(port), device);
        QCOMPARE(TermiosSerial([&s](int n) { return s.comDevice(n); }).CommPort, 1);
        s.setValue(QStringLiteral("COM%1").arg(port), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(s.comDevice(port), QStringLiteral("/dev/ttyACM0"));
    }

    // What a refused open is told, from the device's owner, group and mode
    // and the user's groups (alice is 1000, dialout 20; "database" is the
    // group database now, "program" the groups this process started with).
    void accessAdvice_data()
    {
        QTest::addColumn<Facts>("facts");
        QTest::addColumn<PortAccessAdvice>("advice");
        QTest::addColumn<QString>("says");  // a part of the English line
        using A = PortAccessAdvice;
        // owner, group, mode, user, in the database, in the program
        QTest::newRow("not a member") << Facts{0, 20, 0660, 1000, false, false} << A::JoinGroup
                                      << "Only members of the group dialout may open it (mode 0660): as root, add "
                                         "the user (adduser alice dialout), then log in again.";
        QTest::newRow("not a member, others read") << Facts{0, 20, 0664, 1000, false, false} << A::JoinGroup
                                                   << "(mode 0664)";
        QTest::newRow("joined since login") << Facts{0, 20, 0660, 1000, true, false} << A::LogInAgain
                                            << "alice joined the group after this login began";
        QTest::newRow("root's, 0600") << Facts{0, 0, 0600, 1000, false, false} << A::OwnerOnly
                                      << "Only its owner root may open it (group root, mode 0600): joining a group "
                                         "does not help";
        QTest::newRow("root's, 0600, user in root's group")
            << Facts{0, 0, 0600, 1000, true, true} << A::OwnerOnly << "Only its owner root";
        QTest::newRow("group reads only, member") << Facts{0, 20, 0640, 1000, true, true} << A::OwnerOnly
                                                  << "(group dialout, mode 0640)";
        QTest::newRow("group writes only") << Facts{0, 20, 0620, 1000, false, false} << A::OwnerOnly << "0620";
        // The mode lets this program in: whatever refused it, no group helps.
        QTest::newRow("member, group may") << Facts{0, 20, 0660, 1000, true, true} << A::OtherCause
                                           << "something else refused it";
        QTest::newRow("others may") << Facts{0, 20, 0666, 1000, false, false} << A::OtherCause << "mode 0666";
        QTest::newRow("owner may") << Facts{1000, 20, 0600, 1000, false, false} << A::OtherCause << "owner alice";
        QTest::newRow("root") << Facts{0, 0, 0000, 0, true, true} << A::OtherCause << "group root and mode 0000";
        // The owner's own bits count for the owner, even where the group's would let it in.
        QTest::newRow("owner without rights") << Facts{1000, 20, 0060, 1000, true, true} << A::OwnerModeRefuses
                                              << "Its mode 0060 lets not even its owner alice read and write it";
        QTest::newRow("a member's program without rights")
            << Facts{0, 20, 0606, 1000, true, true} << A::OwnerOnly << "0606";
    }
    void accessAdvice()
    {
        QFETCH(Facts, facts);
        QFETCH(PortAccessAdvice, advice);
        QFETCH(QString, says);
        const PortAccessFacts f = factsOf(facts);
        QCOMPARE(AdviseOnPortAccess(f), advice);
        Common.Language = false;
        const QString english = PortAccessAdviceText(advice, f);
        QVERIFY2(english.contains(says), qPrintable(english));
        QVERIFY(!english.contains(QStringLiteral("sudo")));
        QVERIFY(!english.contains(QLatin1Char('\n')) && !english.contains(QLatin1Char('\r')));
        // The Japanese line names the same group, mode and user.
        Common.Language = true;
        const QString japanese = PortAccessAdviceText(advice, f);
        Common.Language = false;
        QVERIFY(japanese != english);
        QVERIFY(japanese.contains(QString::fromUtf8("。")));
        const QString mode = QStringLiteral("%1").arg(uint(f.mode), 4, 8, QLatin1Char('0'));
        QVERIFY2(japanese.contains(mode), qPrintable(japanese));
        if (advice == PortAccessAdvice::JoinGroup)
            QVERIFY2(japanese.contains(QStringLiteral("adduser alice dialout")), qPrintable(japanese));
        if (advice != PortAccessAdvice::OwnerModeRefuses)
            QVERIFY2(japanese.contains(f.groupName), qPrintable(japanese));
    }

    // The facts of a real file: its owner, group and mode, and the user's
    // groups; and, as an ordinary user, a file of root's with mode 0600 is
    // one only its owner may open.
    void accessOfARealFile()
    {
        QTemporaryDir dir;
        const QString path = deviceFile(dir, "ttyTEST", 0640);
        QVERIFY(!path.isEmpty());
        struct stat st{};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        PortAccessFacts facts;
        QVERIFY(ExaminePortAccess(path, &facts));
        QCOMPARE(facts.owner, ::geteuid());
        QCOMPARE(facts.group, st.st_gid);
        QCOMPARE(facts.mode, mode_t(0640));
        const passwd* pw = ::getpwuid(::geteuid());
        QVERIFY(pw);
        QCOMPARE(facts.userName, QString::fromLocal8Bit(pw->pw_name));
        QCOMPARE(facts.ownerName, facts.userName);
        const group* gr = ::getgrgid(st.st_gid);
        if (gr) QCOMPARE(facts.groupName, QString::fromLocal8Bit(gr->gr_name));
        QVERIFY(facts.programInGroup);  // a new file gets the creator's group here
        QVERIFY(!ExaminePortAccess(dir.filePath("missing"), &facts));

        // A file of root's for an ordinary user to open: root makes it, then becomes that user.
        VX_NEED(vxtest::lackOfRealRoot());
        QVERIFY(::chown(QFile::encodeName(path).constData(), 0, 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        const int status = asOrdinaryUser([&] {
            PortAccessFacts nobody;
            if (!ExaminePortAccess(path, &nobody)) return 1;
            if (nobody.user != uid_t(kNobody) || nobody.userInGroup || nobody.programInGroup) return 2;
            if (AdviseOnPortAccess(nobody) != PortAccessAdvice::OwnerOnly) return 3;
            TermiosSerial com([&](int) { return path; });
            if (com.setPortOpen(true) || com.lastOpenErrno() != EACCES || com.lastOpenDevice() != path) return 4;
            return PortFailureLines(com.lastError(), com.lastOpenErrno(), com.lastOpenDevice())
                           .endsWith(QStringLiteral("Only its owner root may open it (group root, mode 0600): "
                                                    "joining a group does not help; the administrator must "
                                                    "change the device's group or mode."))
                       ? 0
                       : 5;
        });
        QCOMPARE(status, 0);
    }

    // The termios control tells the device and the system's reason of a
    // refused open, run as an ordinary user against a device only root may open.
    void serialOpenRefused()
    {
        VX_NEED(vxtest::lackOfOrdinaryUser());
        QTemporaryDir dir;
        const QString device = lockedDevice(dir);
        QVERIFY(!device.isEmpty());
        const int status = asOrdinaryUser([&] {
            TermiosSerial com([&](int) { return device; });
            if (com.setPortOpen(true)) return 1;
            if (com.lastOpenErrno() != EACCES) return 2;
            return com.lastError() == device + ": " + reasonOf(EACCES) ? 0 : 3;
        });
        QCOMPARE(status, 0);
        // A missing device says so, with its own reason.
        TermiosSerial missing([&](int) { return dir.filePath("ttyUSB9"); });
        QVERIFY(!missing.setPortOpen(true));
        QCOMPARE(missing.lastOpenErrno(), ENOENT);
        QCOMPARE(missing.lastError(), dir.filePath("ttyUSB9") + ": " + reasonOf(ENOENT));
    }

    // "COM port was not opened." keeps its text; a line with the device and
    // the reason follows, and for a refused permission the advice on that
    // device (its owner, group and mode), in the program's language.
    void serialOpenBox_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("advice");
        QTest::newRow("missing adapter") << false << ENOENT << false;
        QTest::newRow("refused permission") << false << EACCES << true;
        QTest::newRow("not permitted") << false << EPERM << true;
        QTest::newRow("busy") << false << EBUSY << false;
        QTest::newRow("ja refused permission") << true << EACCES << true;
        QTest::newRow("ja missing adapter") << true << ENOENT << false;
    }
    void serialOpenBox()
    {
        QFETCH(bool, japanese);
        QFETCH(int, error);
        QFETCH(bool, advice);
        QTemporaryDir dir;
        const QString device = deviceFile(dir, "ttyUSB0", 0660);
        QVERIFY(!device.isEmpty());
        vxtest::Program p(failingOpen(device, error, japanese));
        QCOMPARE(p.boxes.titles(), QStringList{"Port ERROR!"});
        const QStringList lines = p.boxes.boxes[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), advice ? 3 : 2);
        QCOMPARE(lines[0], japanese ? QString::fromUtf8("シリアルポートが開けませんでした。")
                                    : QStringLiteral("COM port was not opened."));
        QCOMPARE(lines[1], device + ": " + reasonOf(error));
        if (advice) {
            QCOMPARE(lines[2], adviceFor(device));
            QVERIFY(!lines[2].contains(QStringLiteral("dialout")));  // the device's own group, not a fixed one
        }
        QVERIFY(Common.CommError);
    }

    // A site file that is there but not applied leaves every port at its
    // default: the port box says so and names the file, for that default
    // device only, since its group and mode advice is about a device the
    // administrator may never have meant.
    void siteNotAppliedPortBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("device");  // the device the open tried
        QTest::addColumn<bool>("said");
        QTest::newRow("untrusted") << "untrusted" << false << "/dev/ttyS0" << true;
        QTest::newRow("untrusted, ja") << "untrusted" << true << "/dev/ttyS0" << true;
        QTest::newRow("not a regular file") << "folder" << false << "/dev/ttyS0" << true;
        QTest::newRow("not a regular file, ja") << "folder" << true << "/dev/ttyS0" << true;
        QTest::newRow("read, COM1 left at its default") << "read" << false << "/dev/ttyS0" << false;
        QTest::newRow("untrusted, not the default device") << "untrusted" << false << "/dev/ttyUSB5" << false;
    }
    void siteNotAppliedPortBox()
    {
        QFETCH(QString, how);
        QFETCH(bool, japanese);
        QFETCH(QString, device);
        QFETCH(bool, said);
        if (how == "read") VX_NEED(vxtest::lackOfTrustedFolders());
        vxtest::ProgramOptions o = failingOpen(device, ENOENT, japanese);
        o.site << QStringLiteral("COM2=/dev/ttyUSB7");
        bool spoilt = false;
        o.prepare = [&](const QString& folder) { spoilt = spoilSite(folder, how); };
        vxtest::Program p(std::move(o));
        QVERIFY(spoilt);
        const QString path = QDir(p.folder()).filePath(SiteSettings::fileName());
        QCOMPARE(Site().comDevice(2), how == "read" ? QStringLiteral("/dev/ttyUSB7") : QStringLiteral("/dev/ttyS1"));
        QCOMPARE(p.boxes.titles(), QStringList{"Port ERROR!"});
        const QStringList lines = p.boxes.boxes[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), said ? 3 : 2);
        QCOMPARE(lines[0], japanese ? QString::fromUtf8("シリアルポートが開けませんでした。")
                                    : QStringLiteral("COM port was not opened."));
        QCOMPARE(lines[1], device + ": " + reasonOf(ENOENT));
        if (!said) return;
        if (japanese) {
            QVERIFY2(lines[2].startsWith(device + QString::fromUtf8(" は COM1 の既定のデバイスです。")),
                     qPrintable(lines[2]));
            QVERIFY2(lines[2].contains(path), qPrintable(lines[2]));
        } else {
            QCOMPARE(lines[2], siteLine(how, device, QStringLiteral("COM1"), path));
        }
    }

    // An ordinary user whose site file cannot be read (mode 0000): the
    // default device's lines end with the file and the system's reason; a
    // device that is not the port's default (here one the user may not
    // open) gets its advice and nothing about the file.
    void unreadableSiteAndARefusedDefault()
    {
        VX_NEED(vxtest::lackOfOrdinaryUser());
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QFile site(dir.filePath(SiteSettings::fileName()));
        QVERIFY(site.open(QIODevice::WriteOnly));
        site.write("COM1=/dev/ttyUSB0\n");
        site.close();
        QVERIFY(spoilSite(dir.path(), "unreadable"));
        const QString device = lockedDevice(dir);
        QVERIFY(!device.isEmpty());
        const int status = asOrdinaryUser([&] {
            Site().loadFile(site.fileName());
            if (Site().notApplied().path != site.fileName() || Site().comDevice(1) != "/dev/ttyS0") return 1;
            // The default device as the open met it: the test's stand-in for /dev/ttyS0.
            const QString reason = device + ": " + reasonOf(EACCES);
            const QStringList lines = PortFailureLines(reason, EACCES, device, QStringLiteral("COM1")).split("\r\n");
            // Not the default of COM1: nothing about the site file.
            if (lines.size() != 3 || lines[1] != reason || lines[2] != adviceFor(device)) return 2;
            const QString ttyS0 = PortFailureLines("/dev/ttyS0: " + reasonOf(ENOENT), ENOENT,
                                                   QStringLiteral("/dev/ttyS0"), QStringLiteral("COM1"));
            return ttyS0.endsWith(
                       "\r\n" + siteLine("unreadable", "/dev/ttyS0", QStringLiteral("COM1"), site.fileName()))
                       ? 0
                       : 4;
        });
        Site().clear();
        QCOMPARE(status, 0);
    }

    // The ppdev layer keeps why a port could not be opened, until the next start.
    void parallelOpenRefused()
    {
        VX_NEED(vxtest::lackOfOrdinaryUser());
        QTemporaryDir dir;
        const QString device = lockedDevice(dir);
        QVERIFY(!device.isEmpty());
        const int status = asOrdinaryUser([&] {
            PpdevPortIo io([&](int) { return device; });
            io.init();
            int error = -1;
            if (!io.openFailure(1, &error).isEmpty() || error != 0) return 1;  // not tried yet
            quint8 v = 0;
            if (io.GetPortVal(0x379, &v)) return 2;
            if (io.openFailure(1, &error) != device + ": " + reasonOf(EACCES) || error != EACCES) return 3;
            io.init();
            return io.openFailure(1, &error).isEmpty() ? 0 : 4;
        });
        QCOMPARE(status, 0);
    }

    // A parallel port that could not be opened reads as every line in
    // trouble; the "Signal ERROR!" box names the device and the reason, and
    // for a refused permission the advice on that device.
    void parallelSignalErrorBox_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("advice");
        QTest::newRow("refused permission") << false << EACCES << true;
        QTest::newRow("no such device") << false << ENODEV << false;
        QTest::newRow("ja refused permission") << true << EACCES << true;
    }
    void parallelSignalErrorBox()
    {
        QFETCH(bool, japanese);
        QFETCH(int, error);
        QFETCH(bool, advice);
        RigOptions o;
        o.japanese = japanese;
        o.ports = [error] {
            // The device opens (it is /dev/null); claiming it fails with the reason given.
            return std::make_unique<PpdevPortIo>([](int) { return QStringLiteral("/dev/null"); },
                                                 [error](int) {
                                                     errno = error;
                                                     return -1;
                                                 });
        };
        Rig r(o);
        r.boxes().script << vbNo;
        SendHex(QStringLiteral("1B40"));
        QCOMPARE(r.boxes().titles(), QStringList{"Signal ERROR!"});
        const QStringList lines = r.boxTexts()[0].split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), advice ? 4 : 3);
        QVERIFY2(lines[0].endsWith(QStringLiteral("Signal Error!!")), qPrintable(lines[0]));
        QCOMPARE(lines[1], "/dev/null: claim: " + reasonOf(error));
        if (advice) {
            QCOMPARE(lines[2], adviceFor(QStringLiteral("/dev/null")));
            QVERIFY2(lines[2].contains(QStringLiteral("mode 0666")) || lines[2].contains(QStringLiteral("モード 0666")),
                     qPrintable(lines[2]));
        }
        QCOMPARE(lines.last(), japanese ? QString::fromUtf8("データ送信を継続しますか？")
                                        : QStringLiteral("Continue the communication?"));
        QVERIFY(Common.CommError && Common.CancelFlag);
    }

    // The parallel port's box shares the advice: a site file passed over
    // is named for the default device of LPT1.
    void parallelBoxOfADefaultDevice_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("en") << false;
        QTest::newRow("ja") << true;
    }
    void parallelBoxOfADefaultDevice()
    {
        QFETCH(bool, japanese);
        RigOptions o;
        o.japanese = japanese;
        o.ports = [] { return std::make_unique<MissingParallelPorts>(); };
        Rig r(o);
        QTemporaryDir dir;
        QFile site(dir.filePath(SiteSettings::fileName()));
        QVERIFY(site.open(QIODevice::WriteOnly));
        site.write("LPT1=/dev/parport3\n");
        site.close();
        QVERIFY(spoilSite(dir.path(), "untrusted"));
        Site().loadFile(site.fileName());
        r.boxes().script << vbNo;
        SendHex(QStringLiteral("1B40"));
        Site().clear();
        QCOMPARE(r.boxes().titles(), QStringList{"Signal ERROR!"});
        const QStringList lines = r.boxTexts()[0].split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], "/dev/parport0: " + reasonOf(ENOENT));
        if (japanese) {
            QVERIFY2(lines[2].startsWith(QString::fromUtf8("/dev/parport0 は LPT1 の既定のデバイスです。")),
                     qPrintable(lines[2]));
            QVERIFY2(lines[2].contains(site.fileName()), qPrintable(lines[2]));
        } else {
            QCOMPARE(lines[2], siteLine("untrusted", "/dev/parport0", QStringLiteral("LPT1"), site.fileName()));
        }
    }

    // A usable port adds nothing to the box.
    void parallelBoxOfAUsablePort()
    {
        Rig r;
        r.peripheral.setPaperEnd(true);
        r.boxes().script << vbNo;
        SendHex(QStringLiteral("1B40"));
        QCOMPARE(r.boxes().titles(), QStringList{"Signal ERROR!"});
        QCOMPARE(r.boxTexts()[0].count(QStringLiteral("\r\n")), 1);
    }
};

QTEST_MAIN(TestPortOpen)
#include "tst_port_open.moc"
