// Opening the ports as a technician meets them: the default devices of the
// serial ports, and boxes that say which device failed and why, with the
// group to join when the system refused the permission.
#include "TestSupport.h"
#include "tst_lpt_rig.h"

#include "link/Dispatch.h"
#include "link/LPTCont.h"
#include "platform/core/PortIo.h"
#include "platform/core/SerialControl.h"
#include "platform/core/Site.h"
#include "shell/core/Common.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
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

// A file that stands for a device nobody but root may open.
QString lockedDevice(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("ttyLOCKED");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.close();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0000);
    return path;
}
}  // namespace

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

    // The termios control tells the device and the system's reason of a
    // refused open, run as an ordinary user against a device only root may open.
    void serialOpenRefused()
    {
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
    // the reason follows, and for a refused permission the group to join.
    void serialOpenBox_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("groupLine");  // a part of the third line, or empty for none
        QTest::newRow("missing adapter") << false << ENOENT << "";
        QTest::newRow("refused permission") << false << EACCES
                                            << "Only members of the group dialout may open it: add the user "
                                               "(sudo usermod -aG dialout ";
        QTest::newRow("not permitted") << false << EPERM << "group dialout";
        QTest::newRow("busy") << false << EBUSY << "";
        QTest::newRow("ja refused permission") << true << EACCES
                                               << QString::fromUtf8("グループ dialout のメンバーだけです");
        QTest::newRow("ja missing adapter") << true << ENOENT << "";
    }
    void serialOpenBox()
    {
        QFETCH(bool, japanese);
        QFETCH(int, error);
        QFETCH(QString, groupLine);
        auto serial = std::make_unique<FakeSerial>();
        serial->failOpen = true;
        serial->openErrno = error;
        serial->device = QStringLiteral("/dev/ttyUSB0");
        vxtest::ProgramOptions o;
        o.japanese = japanese;
        o.serial = std::move(serial);
        vxtest::Program p(std::move(o));
        QCOMPARE(p.boxes.titles(), QStringList{"Port ERROR!"});
        const QStringList lines = p.boxes.boxes[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), groupLine.isEmpty() ? 2 : 3);
        QCOMPARE(lines[0], japanese ? QString::fromUtf8("シリアルポートが開けませんでした。")
                                    : QStringLiteral("COM port was not opened."));
        QCOMPARE(lines[1], "/dev/ttyUSB0: " + reasonOf(error));
        if (!groupLine.isEmpty()) QVERIFY2(lines[2].contains(groupLine), qPrintable(lines[2]));
        QVERIFY(Common.CommError);
    }

    // The ppdev layer keeps why a port could not be opened, until the next start.
    void parallelOpenRefused()
    {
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
    // for a refused permission the group lp.
    void parallelSignalErrorBox_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("groupLine");
        QTest::newRow("refused permission") << false << EACCES << "Only members of the group lp may open it";
        QTest::newRow("no such device") << false << ENODEV << "";
        QTest::newRow("ja refused permission") << true << EACCES
                                               << QString::fromUtf8("グループ lp のメンバーだけです");
    }
    void parallelSignalErrorBox()
    {
        QFETCH(bool, japanese);
        QFETCH(int, error);
        QFETCH(QString, groupLine);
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
        QCOMPARE(lines.size(), groupLine.isEmpty() ? 3 : 4);
        QVERIFY2(lines[0].endsWith(QStringLiteral("Signal Error!!")), qPrintable(lines[0]));
        QCOMPARE(lines[1], "/dev/null: claim: " + reasonOf(error));
        if (!groupLine.isEmpty()) QVERIFY2(lines[2].contains(groupLine), qPrintable(lines[2]));
        QCOMPARE(lines.last(), japanese ? QString::fromUtf8("データ送信を継続しますか？")
                                        : QStringLiteral("Continue the communication?"));
        QVERIFY(Common.CommError && Common.CancelFlag);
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
