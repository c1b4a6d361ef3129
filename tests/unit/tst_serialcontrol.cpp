// The termios serial control on a pseudo-terminal, and its settings text.
#include "HangGuard.h"
#include "platform/core/SerialControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace vx;

namespace {
struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        int s = -1;
        char name[128] = {};
        if (openpty(&master, &s, name, nullptr, nullptr) == 0) {
            slave = QString::fromLocal8Bit(name);
            ::close(s);
            fcntl(master, F_SETFL, O_NONBLOCK);
        }
    }
    ~Pty()
    {
        if (master >= 0) ::close(master);
    }
    QByteArray readAll()
    {
        QByteArray out;
        char buf[256];
        for (int i = 0; i < 50; ++i) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) out.append(buf, int(n));
            else if (!out.isEmpty()) break;
            else usleep(2000);
        }
        return out;
    }
};
}  // namespace

class TestSerialControl : public QObject {
    Q_OBJECT
private slots:
    void parseSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("baud");
        QTest::addColumn<char>("parity");
        QTest::addColumn<int>("bits");
        QTest::newRow("default") << "19200,n,8,1" << true << 19200 << 'n' << 8;
        QTest::newRow("even 7") << "2400,e,7,1" << true << 2400 << 'e' << 7;
        QTest::newRow("parity left out") << "9600,8,1" << false << 0 << 'n' << 0;
        QTest::newRow("garbage") << "fast" << false << 0 << 'n' << 0;
        QTest::newRow("bad bits") << "9600,n,9,1" << false << 0 << 'n' << 0;
    }
    void parseSettings()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const SerialSettings s = parseSerialSettings(text);
        QCOMPARE(s.valid, valid);
        if (!valid) return;
        QFETCH(int, baud);
        QFETCH(char, parity);
        QFETCH(int, bits);
        QCOMPARE(s.baud, baud);
        QCOMPARE(s.parity, parity);
        QCOMPARE(s.dataBits, bits);
    }

    void talksOverAPseudoTerminal()
    {
        Pty pty;
        QVERIFY(pty.master >= 0);
        TermiosSerial com([&](int) { return pty.slave; });
        com.Settings = QStringLiteral("19200,n,8,1");
        QVERIFY(com.setPortOpen(true));
        QVERIFY(com.PortOpen());
        QVERIFY(com.DSRHolding());  // no modem lines: DSR counts as held
        com.setRTSEnable(true);
        // Raw mode: no CR/LF translation either way.
        QVERIFY(com.Output('\n'));
        QVERIFY(com.Output('\r'));
        QVERIFY(com.Output(0xFF));
        QCOMPARE(pty.readAll(), QByteArray("\n\r\xff"));
        QCOMPARE(::write(pty.master, "\x75\x0a", 2), ssize_t(2));
        QTRY_COMPARE_WITH_TIMEOUT(com.InBufferCount(), 2, vxtest::kHangGuardMs);
        QCOMPARE(com.Input(), 0x75);
        QCOMPARE(com.Input(), 0x0A);
        QCOMPARE(com.Input(), -1);
        QVERIFY(com.PortOpen());  // nothing waiting is not a hang-up
        QCOMPARE(::write(pty.master, "junk", 4), ssize_t(4));
        QTRY_COMPARE_WITH_TIMEOUT(com.InBufferCount(), 4, vxtest::kHangGuardMs);
        com.discardInput();
        QCOMPARE(com.InBufferCount(), 0);
        QVERIFY(com.setPortOpen(false));
        QVERIFY(!com.PortOpen());
    }

    // Every setting the program can choose opens, closes and opens again. A
    // pseudo-terminal carries neither parity nor 7 data bits: what it took is
    // read back, and the open does not fail over it (the second open with
    // the same settings used to, when tcsetattr found nothing to change).
    void settingsOpenAndReopen_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("xonXoff");
        QTest::addColumn<QString>("effective");
        QTest::newRow("19200 none 8 dtr/dsr") << "19200,n,8,1" << false << "19200,n,8,1";
        QTest::newRow("2400 odd 8 xon/xoff") << "2400,o,8,1" << true << "2400,n,8,1";
        QTest::newRow("9600 even 7 dtr/dsr") << "9600,e,7,1" << false << "9600,n,8,1";
        QTest::newRow("38400 even 7 xon/xoff") << "38400,e,7,1" << true << "38400,n,8,1";
        QTest::newRow("4800 none 7 dtr/dsr") << "4800,n,7,1" << false << "4800,n,8,1";
    }
    void settingsOpenAndReopen()
    {
        QFETCH(QString, settings);
        QFETCH(bool, xonXoff);
        QFETCH(QString, effective);
        Pty pty;
        TermiosSerial com([&](int) { return pty.slave; });
        com.Settings = settings;
        com.Handshaking = xonXoff ? SerialControl::XonXoff : SerialControl::None;
        for (int round = 0; round < 3; ++round) {
            QVERIFY2(com.setPortOpen(true), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(com.lastError())));
            QCOMPARE(com.effectiveSettings(), effective);
            QVERIFY(com.DSRHolding());
            QVERIFY(com.Output('A'));
            QVERIFY(com.setPortOpen(false));
        }
        QCOMPARE(pty.readAll(), QByteArray("AAA"));
    }

    // The far end goes away (the master closes, as when a USB adapter is
    // pulled): whichever call meets it first closes the port, and DSR then
    // reads as off.
    void hangUpClosesThePort_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("DSR") << "dsr";
        QTest::newRow("input count") << "in";
        QTest::newRow("output count") << "out";
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
    }
    void hangUpClosesThePort()
    {
        QFETCH(QString, call);
        auto pty = std::make_unique<Pty>();
        TermiosSerial com([&](int) { return pty->slave; });
        QVERIFY(com.setPortOpen(true));
        pty.reset();  // the master closes
        if (call == "dsr") QVERIFY(!com.DSRHolding());
        if (call == "in") QCOMPARE(com.InBufferCount(), 0);
        if (call == "out") QCOMPARE(com.OutBufferCount(), 0);
        if (call == "write") QVERIFY(!com.Output('A'));
        if (call == "read") QCOMPARE(com.Input(), -1);
        QVERIFY(!com.PortOpen());
        QVERIFY(!com.lastError().isEmpty());
        QVERIFY(!com.DSRHolding());
        QVERIFY(!com.Output('A'));
    }

    // The device that hung up is remembered with its port, behind the link
    // it was opened by, until the port is opened again or the program closes
    // it; an open that fails while it is still gone keeps it, with what the
    // device was (its number, a pseudo-terminal) and the link it was opened
    // by. What is at a path tells a link from a pseudo-terminal's own node.
    void lostDeviceIsRemembered_data()
    {
        QTest::addColumn<bool>("closedByProgram");
        QTest::newRow("opened again") << false;
        QTest::newRow("closed by the program") << true;
    }
    void lostDeviceIsRemembered()
    {
        QFETCH(bool, closedByProgram);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyUSB0"));
        auto pty = std::make_unique<Pty>();
        QVERIFY(QFile::link(pty->slave, link));
        TermiosSerial com([&](int port) { return port == 5 ? link : QStringLiteral("/dev/ttyS0"); });
        com.CommPort = 5;
        QCOMPARE(com.deviceOfPort(5), link);
        const SerialControl::PathDevice atLink = com.deviceAt(link), atNode = com.deviceAt(pty->slave);
        QVERIFY(atLink.terminal);
        QVERIFY(atLink.pseudoTerminal);
        QVERIFY(atLink.link != SerialControl::LinkNode{});
        QVERIFY(atNode.terminal);
        QVERIFY(atNode.pseudoTerminal);
        QCOMPARE(atNode.number, atLink.number);
        QVERIFY(atNode.link == SerialControl::LinkNode{});
        QVERIFY(com.setPortOpen(true));
        QCOMPARE(com.lostDevice().device, QString());

        pty.reset();  // the device goes away, and its name with it
        QVERIFY(QFile::remove(link));
        QCOMPARE(com.InBufferCount(), 0);
        QVERIFY(!com.PortOpen());
        QCOMPARE(com.lostDevice().device, link);
        QCOMPARE(com.lostDevice().port, 5);
        QVERIFY(com.lostDevice().pseudoTerminal);
        QCOMPARE(com.lostDevice().number, atLink.number);
        QVERIFY(com.lostDevice().link == atLink.link);
        QVERIFY(!com.deviceAt(link).terminal);
        QVERIFY(!com.setPortOpen(true));
        QCOMPARE(com.lostDevice().device, link);

        if (closedByProgram) {
            QVERIFY(com.setPortOpen(false));
            QCOMPARE(com.lostDevice().device, QString());
            return;
        }
        Pty back;
        QVERIFY(QFile::link(back.slave, link));
        QVERIFY(com.deviceAt(link).terminal);
        QVERIFY(com.setPortOpen(true));
        QCOMPARE(com.lostDevice().device, QString());
        QVERIFY(com.setPortOpen(false));
    }

    // A link to a pseudo-terminal that went away: the kernel gives its name
    // to the next terminal made, and the link then leads to that one (here
    // the test's own, or another program's that came first). What the
    // control shows tells it from the lost one only by the link: the same
    // device number behind the very link the port was opened by; a link
    // made anew, to that name or another terminal, is another node.
    void terminalThatTookTheName()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyHRV"));
        auto printer = std::make_unique<Pty>();
        QVERIFY(!printer->slave.isEmpty());
        const QString name = printer->slave;
        QVERIFY(QFile::link(name, link));
        TermiosSerial com([&](int) { return link; });
        QVERIFY(com.setPortOpen(true));
        const SerialControl::PathDevice opened = com.deviceAt(link);

        printer.reset();  // the far end goes mid-frame; the link stays
        QVERIFY(!com.Output('A'));
        QVERIFY(!com.PortOpen());
        const SerialControl::LostDevice lost = com.lostDevice();
        QCOMPARE(lost.device, link);
        QVERIFY(lost.pseudoTerminal);
        QCOMPARE(lost.number, opened.number);

        // New terminals until the name is taken: the kernel hands out the
        // lowest free number, so the test's own take it unless another
        // program's did first.
        std::vector<std::unique_ptr<Pty>> others;
        while (!QFile::exists(name) && others.size() < 64) others.push_back(std::make_unique<Pty>());
        QVERIFY2(QFile::exists(name), qPrintable(name));
        const SerialControl::PathDevice taken = com.deviceAt(link);
        QVERIFY(taken.terminal);
        QVERIFY(taken.pseudoTerminal);
        QCOMPARE(taken.number, lost.number);
        QVERIFY(taken.link == lost.link);

        // The link made anew to the same name, and pointed at another
        // terminal, each as a program does it: a fresh link put in its place.
        const auto pointLink = [&](const QString& target) {
            const QString fresh = link + QStringLiteral(".new");
            return QFile::link(target, fresh) && ::rename(QFile::encodeName(fresh).constData(),
                                                          QFile::encodeName(link).constData()) == 0;
        };
        QVERIFY(pointLink(name));
        QVERIFY(com.deviceAt(link).link != lost.link);
        QCOMPARE(com.deviceAt(link).number, lost.number);
        Pty next;
        QVERIFY(pointLink(next.slave));
        QVERIFY(com.deviceAt(link).link != lost.link);
        QVERIFY(com.deviceAt(link).number != lost.number);
        QVERIFY(com.setPortOpen(true));
        QCOMPARE(com.lostDevice().device, QString());
    }

    // One program at a time on a line: a second control (another VELNORIX)
    // and another program that locked the device are both refused; the port
    // is marked exclusive while held and unmarked when closed, as the far
    // end of a pseudo-terminal keeps the terminal alive between opens.
    void heldAlone()
    {
        Pty pty;
        TermiosSerial first([&](int) { return pty.slave; });
        TermiosSerial second([&](int) { return pty.slave; });
        QVERIFY(first.setPortOpen(true));
        QVERIFY(!second.setPortOpen(true));
        QVERIFY(!second.PortOpen());
        QVERIFY2(second.lastError().contains(QStringLiteral("in use")), qPrintable(second.lastError()));

        // Root may open an exclusive terminal; anyone else meets EBUSY.
        const int probe = ::open(pty.slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (probe >= 0) {
            int excl = 0;
            QCOMPARE(::ioctl(probe, TIOCGEXCL, &excl), 0);
            QCOMPARE(excl, 1);
        } else {
            QCOMPARE(errno, EBUSY);
        }
        QVERIFY(first.setPortOpen(false));
        QVERIFY(second.setPortOpen(true));
        QVERIFY(second.setPortOpen(false));
        if (probe >= 0) {
            int excl = 1;
            QCOMPARE(::ioctl(probe, TIOCGEXCL, &excl), 0);
            QCOMPARE(excl, 0);
            // Another program that holds the lock keeps the port closed.
            QCOMPARE(flock(probe, LOCK_EX | LOCK_NB), 0);
            QVERIFY(!first.setPortOpen(true));
            ::close(probe);
            QVERIFY(first.setPortOpen(true));
        }
    }

    void refusesWhatIsNotAPort_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("settings");
        QTest::newRow("missing") << "/nonexistent/ttyX" << "9600,n,8,1";
        QTest::newRow("a plain file") << "/etc/hostname" << "9600,n,8,1";
        QTest::newRow("unusable settings") << "" << "12345,n,8,1";
    }
    void refusesWhatIsNotAPort()
    {
        QFETCH(QString, device);
        QFETCH(QString, settings);
        Pty pty;
        const QString path = device.isEmpty() ? pty.slave : device;
        TermiosSerial com([&](int) { return path; });
        com.Settings = settings;
        QVERIFY(!com.setPortOpen(true));
        QVERIFY(!com.PortOpen());
        QVERIFY(!com.lastError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSerialControl)
#include "tst_serialcontrol.moc"
