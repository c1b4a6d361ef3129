// The termios serial control on a pseudo-terminal, and its settings text.
#include "platform/core/SerialControl.h"

#include <QtTest>

#include <fcntl.h>
#include <pty.h>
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
        QTRY_COMPARE(com.InBufferCount(), 2);
        QCOMPARE(com.Input(), 0x75);
        QCOMPARE(com.Input(), 0x0A);
        QCOMPARE(com.Input(), -1);
        ::write(pty.master, "junk", 4);
        QTRY_COMPARE(com.InBufferCount(), 4);
        com.discardInput();
        QCOMPARE(com.InBufferCount(), 0);
        QVERIFY(com.setPortOpen(false));
        QVERIFY(!com.PortOpen());
    }

    void farEndHangsUp()
    {
        auto pty = std::make_unique<Pty>();
        TermiosSerial com([&](int) { return pty->slave; });
        QVERIFY(com.setPortOpen(true));
        pty.reset();  // the master closes
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) ok = com.Output('A');
        QVERIFY(!ok);
        QVERIFY(!com.PortOpen());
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
