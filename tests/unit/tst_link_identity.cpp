// This machine's adapter and host address as the LAN panel shows them.
#include "link/IP_MAC.h"
#include "link/core/LanCore.h"
#include "platform/core/LocalNetwork.h"
#include "shell/core/Common.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vx;

Q_DECLARE_METATYPE(vx::NetAdapter)

namespace {
// The address of every non-loopback adapter that is up, as this process's
// network namespace has them (sysfs may show another namespace's).
QStringList upAdapterMacs()
{
    QStringList macs;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return macs;
    for (const ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (link->sll_halen != 6) continue;
        QStringList octets;
        for (int i = 0; i < 6; ++i) octets << QStringLiteral("%1").arg(uint(link->sll_addr[i]), 2, 16, QLatin1Char('0'));
        macs << octets.join(u'-').toUpper();
    }
    ::freeifaddrs(all);
    return macs;
}
}  // namespace

class TestLinkIdentity : public QObject {
    Q_OBJECT
private slots:
    // (What is shown without an adapter: withoutAnyAdapter.)
    void macAddress()
    {
        VX_NEED(vxtest::lackOfAdapter());
        std::array<quint8, 6> mac{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        const QString text = GetMACAddress(mac);
        if (text.isEmpty()) {
            QCOMPARE(mac, (std::array<quint8, 6>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
            QVERIFY(upAdapterMacs().filter(QRegularExpression("^(?!00-00-00-00-00-00)")).isEmpty());
            return;
        }
        QVERIFY(QRegularExpression("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$").match(text).hasMatch());
        QCOMPARE(text, MacText(mac));
        const QStringList up = upAdapterMacs();
        if (!up.isEmpty()) QVERIFY2(up.contains(text), qPrintable(text + " not among " + up.join(' ')));
    }

    void hostAddress()
    {
        std::array<quint8, 4> ip{};
        const QString text = GetLocalIPAddress(ip);
        if (text.isEmpty()) {
            QCOMPARE(ip, (std::array<quint8, 4>{}));
            return;
        }
        QCOMPARE(text, IpText(ip));
        QVERIFY(QRegularExpression("^(0|[1-9][0-9]{0,2})(\\.(0|[1-9][0-9]{0,2})){3}$").match(text).hasMatch());
        QVERIFY2(ip[0] != 127, qPrintable(text));  // never the loopback
    }

    void chosenAddress_data()
    {
        using Ips = QList<Ipv4Octets>;
        QTest::addColumn<Ips>("hostName");
        QTest::addColumn<QList<NetAdapter>>("adapters");
        QTest::addColumn<QString>("expected");  // empty: none
        const std::array<quint8, 6> mac1{0x02, 0, 0, 0, 0, 1}, mac2{0x02, 0, 0, 0, 0, 2};
        const NetAdapter lo{"lo", true, true, std::array<quint8, 6>{}, {{127, 0, 0, 1}}};
        const NetAdapter eth0{"eth0", true, false, mac1, {{192, 0, 2, 2}, {192, 0, 2, 3}}};
        const NetAdapter eth1{"eth1", true, false, mac2, {{198, 51, 100, 9}}};
        NetAdapter eth0Down = eth0;
        eth0Down.up = false;
        const NetAdapter tun{"tun0", true, false, std::nullopt, {{203, 0, 113, 1}}};
        NetAdapter noAddress = eth0;
        noAddress.ipv4.clear();
        QTest::newRow("host name first") << Ips{{198, 51, 100, 9}, {192, 0, 2, 2}} << QList<NetAdapter>{lo, eth0}
                                         << "198.51.100.9";
        QTest::newRow("Debian's 127.0.1.1 skipped") << Ips{{127, 0, 1, 1}, {198, 51, 100, 9}}
                                                    << QList<NetAdapter>{lo, eth0} << "198.51.100.9";
        QTest::newRow("only loopback: the shown adapter") << Ips{{127, 0, 1, 1}} << QList<NetAdapter>{lo, eth0, eth1}
                                                          << "192.0.2.2";
        QTest::newRow("no host entry: the shown adapter") << Ips{} << QList<NetAdapter>{lo, eth1, eth0}
                                                          << "198.51.100.9";
        QTest::newRow("the adapter of the MAC, up before down")
            << Ips{{127, 0, 0, 1}} << QList<NetAdapter>{lo, eth0Down, eth1} << "198.51.100.9";
        QTest::newRow("no hardware address, no MAC shown") << Ips{} << QList<NetAdapter>{lo, tun, eth1}
                                                           << "198.51.100.9";
        QTest::newRow("shown adapter without IPv4") << Ips{{127, 0, 1, 1}} << QList<NetAdapter>{lo, noAddress, eth1}
                                                    << "";
        QTest::newRow("loopback only") << Ips{{127, 0, 1, 1}} << QList<NetAdapter>{lo} << "";
        QTest::newRow("nothing") << Ips{} << QList<NetAdapter>{} << "";
    }
    void chosenAddress()
    {
        QFETCH(QList<Ipv4Octets>, hostName);
        QFETCH(QList<NetAdapter>, adapters);
        QFETCH(QString, expected);
        const auto ip = ChooseLocalIPv4(hostName, adapters);
        QCOMPARE(ip ? IpText(*ip) : QString(), expected);
    }

    // A private network with two adapters (a veth pair) and a host name
    // of its own: an address of the host name that is not a loopback is
    // shown; otherwise the first IPv4 address of the adapter whose MAC
    // address is shown.
    void addressInAPrivateNetwork_data()
    {
        QTest::addColumn<QByteArray>("hosts");
        QTest::addColumn<QString>("expected");  // empty: the shown adapter's first address
        QTest::newRow("host name on the loopback") << QByteArray("127.0.0.1 localhost vx-host\n") << "";
        QTest::newRow("Debian's 127.0.1.1") << QByteArray("127.0.0.1 localhost\n127.0.1.1 vx-host\n") << "";
        QTest::newRow("no entry for the host name") << QByteArray("127.0.0.1 localhost\n") << "";
        QTest::newRow("an address after 127.0.1.1")
            << QByteArray("127.0.1.1 vx-host\n198.51.100.17 vx-host\n") << "198.51.100.17";
    }
    void addressInAPrivateNetwork()
    {
        if (inPrivateNetwork()) {
            QVERIFY(takeOwnHostName());
            std::array<quint8, 6> mac{};
            const QString macText = GetMACAddress(mac);
            QVERIFY(!macText.isEmpty());
            QString shown;
            // (sysfs may still show the machine's own adapters here: ask ip.)
            for (const QString& name : {QStringLiteral("vxa"), QStringLiteral("vxb")}) {
                QProcess ipTool;
                ipTool.start(QStringLiteral("ip"), {"-o", "link", "show", "dev", name});
                QVERIFY(ipTool.waitForFinished(vxtest::kHangGuardMs));
                const auto m = QRegularExpression("link/ether ([0-9a-f:]{17})").match(ipTool.readAllStandardOutput());
                QVERIFY(m.hasMatch());
                if (m.captured(1).toUpper().replace(u':', u'-') == macText) shown = name;
            }
            QVERIFY2(!shown.isEmpty(), qPrintable(macText));
            QFETCH(QString, expected);
            if (expected.isEmpty()) expected = shown == "vxa" ? "198.51.100.7" : "198.51.100.8";
            std::array<quint8, 4> ip{};
            QCOMPARE(GetLocalIPAddress(ip), expected);
            QCOMPARE(IpText(ip), expected);
            return;
        }
        QFETCH(QByteArray, hosts);
        runInPrivateNetwork(hosts,
                            "ip link add vxa type veth peer name vxb || exit 77; "
                            "ip addr add 198.51.100.7/24 dev vxa; ip addr add 198.51.100.8/24 dev vxb; "
                            "ip addr add 198.51.100.17/24 dev vxa; "
                            "ip link set vxa up; ip link set vxb up; ");
    }

    // In a network of its own the machine has only a loopback: no adapter
    // address, the array untouched, nothing shown.
    void withoutAnyAdapter_data()
    {
        QTest::addColumn<QByteArray>("hosts");
        QTest::newRow("host name on the loopback") << QByteArray("127.0.0.1 localhost\n127.0.1.1 vx-host\n");
        QTest::newRow("no entry for the host name") << QByteArray("127.0.0.1 localhost\n");
    }
    void withoutAnyAdapter()
    {
        if (inPrivateNetwork()) {
            QVERIFY(takeOwnHostName());
            std::array<quint8, 6> mac{};
            QVERIFY(GetMACAddress(mac).isEmpty());
            QCOMPARE(mac, (std::array<quint8, 6>{}));
            std::array<quint8, 4> ip{};
            QCOMPARE(GetLocalIPAddress(ip), QString());
            QCOMPARE(ip, (std::array<quint8, 4>{}));
            return;
        }
        QFETCH(QByteArray, hosts);
        runInPrivateNetwork(hosts, "");
    }

    // A look-up that does not end in time gives nothing, the window's
    // events go on meanwhile, and no second look-up starts while it still
    // runs; once it has ended, the next one runs.
    void lookUpIsBounded()
    {
        static std::atomic<bool> release{false};
        static std::atomic<int> started{0};
        release = false;
        started = 0;
        const Ipv4Octets slowAddress{192, 0, 2, 1}, fastAddress{192, 0, 2, 2};
        const auto slow = [slowAddress] {
            ++started;
            for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return QList<Ipv4Octets>{slowAddress};
        };
        const auto fast = [fastAddress] {
            ++started;
            return QList<Ipv4Octets>{fastAddress};
        };
        // A bound that only guards against a hang: the look-up ends at once.
        QCOMPARE(BoundedLookUp(vxtest::kHangGuardMs, fast), QList<Ipv4Octets>{fastAddress});

        {
            // On the program's tick, which moves only while the window's
            // events are served: the wait ends at its time-out, to the tick.
            const vxtest::ModelTick tick(1000);
            QCOMPARE(BoundedLookUp(300, slow), QList<Ipv4Octets>{});
            QCOMPARE(int(tick.now() - 1000), 300);
            // It started, on its own thread, however late that runs.
            QElapsedTimer guard;
            guard.start();
            while (started.load() < 2 && guard.elapsed() < vxtest::kHangGuardMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            QCOMPARE(started.load(), 2);

            // The slow one still runs: none starts, and nothing is waited for.
            const quint32 before = tick.now();
            QCOMPARE(BoundedLookUp(2000, fast), QList<Ipv4Octets>{});
            QCOMPARE(int(tick.now() - before), 0);
            QCOMPARE(started.load(), 2);
        }

        release = true;
        QElapsedTimer wait;
        wait.start();
        QList<Ipv4Octets> next;
        while ((next = BoundedLookUp(vxtest::kHangGuardMs, fast)).isEmpty() && wait.elapsed() < vxtest::kHangGuardMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QCOMPARE(next, QList<Ipv4Octets>{fastAddress});
    }

    // A host name missing from the hosts file goes to the name server; one
    // that never answers holds the resolver for several seconds, and the
    // start waits no longer than the interface time-out for it.
    void silentNameServer()
    {
        if (inPrivateNetwork()) {
            QVERIFY(takeOwnHostName());
            // The name server: a socket on the private loopback that never reads.
            const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
            QVERIFY(server >= 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(53);
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            QVERIFY2(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0, std::strerror(errno));
            Common.IfTimeOut = 1;
            std::array<quint8, 4> ip{};
            {
                // On the program's tick, which moves only while the window's
                // events are served: the start waits the interface time-out
                // for the name server, and no longer.
                const vxtest::ModelTick tick(1000);
                QCOMPARE(GetLocalIPAddress(ip), QString());
                QVERIFY2(tick.now() - 1000 <= 1000, qPrintable(QString::number(tick.now() - 1000)));
            }
            ::close(server);
            return;
        }
        runInPrivateNetwork("127.0.0.1 localhost\n", "", "nameserver 127.0.0.1\noptions timeout:4 attempts:2\n");
    }

private:
    static bool inPrivateNetwork() { return qEnvironmentVariableIsSet("VX_PRIVATE_NETWORK"); }

    static QByteArray utsNamespace()
    {
        char target[64] = {};
        const ssize_t n = ::readlink("/proc/self/ns/uts", target, sizeof target - 1);
        return n > 0 ? QByteArray(target, n) : QByteArray();
    }

    // Inside the private namespaces: the host name the test looks up. Set
    // only in a UTS namespace other than the one the suite started in, so the
    // machine's own name is never touched.
    static bool takeOwnHostName()
    {
        const QByteArray own = utsNamespace();
        if (own.isEmpty() || own == qgetenv("VX_SUITE_UTS")) {
            qWarning("not in a UTS namespace of its own (%s)", own.constData());
            return false;
        }
        if (::sethostname("vx-host", 7) != 0) {
            qWarning("sethostname: %s", std::strerror(errno));
            return false;
        }
        return true;
    }

    // Runs the current test function and row again in private network, UTS
    // and mount namespaces (and a user namespace where allowed), after setup
    // (sh). There the host name is "vx-host", names are looked up in the
    // given hosts file alone (so no look-up leaves the machine), and only the
    // loopback and what setup adds exist. Skips where such namespaces cannot
    // be made.
    // With resolvConf, names the hosts file lacks go to the name servers it
    // lists (on the private loopback).
    static void runInPrivateNetwork(const QByteArray& hosts, const QString& setup, const QByteArray& resolvConf = {})
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString ipTool = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (unshare.isEmpty() || ipTool.isEmpty()) QSKIP("unshare or ip is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(put("hosts", hosts));
        QVERIFY(put("nsswitch.conf", resolvConf.isEmpty() ? "hosts: files\n" : "hosts: files dns\n"));
        QVERIFY(put("resolv.conf", resolvConf));
        QVERIFY(QDir(dir.path()).mkdir("empty"));
        const QString script = QStringLiteral(
            "mount --bind \"$VX_DIR/hosts\" /etc/hosts || exit 77; "
            "mount --bind \"$VX_DIR/nsswitch.conf\" /etc/nsswitch.conf || exit 77; "
            "[ ! -s \"$VX_DIR/resolv.conf\" ] || mount --bind \"$VX_DIR/resolv.conf\" /etc/resolv.conf || exit 77; "
            // A name service cache would look names up outside.
            "for d in /run/nscd /var/run/nscd; do [ ! -d $d ] || mount --bind \"$VX_DIR/empty\" $d || exit 77; done; "
            "ip link set lo up || exit 77; ") + setup + QStringLiteral("exec \"$0\" \"$1\"");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VX_PRIVATE_NETWORK"), QStringLiteral("1"));
        env.insert(QStringLiteral("VX_SUITE_UTS"), QString::fromLatin1(utsNamespace()));
        env.insert(QStringLiteral("VX_DIR"), dir.path());
        p.setProcessEnvironment(env);
        const QString test = QString::fromLatin1(QTest::currentTestFunction()) + u':' +
                             QString::fromUtf8(QTest::currentDataTag());
        // A user namespace of its own first; plain root may be allowed the
        // other namespaces where user namespaces are refused.
        QProcess probe;
        probe.start(unshare, {"-rnum", "true"});
        const bool userNamespace = probe.waitForFinished(vxtest::kHangGuardMs) && probe.exitCode() == 0;
        const QString flags = userNamespace || ::geteuid() != 0 ? QStringLiteral("-rnum") : QStringLiteral("-num");
        p.start(unshare, {flags, "sh", "-c", script, QCoreApplication::applicationFilePath(), test});
        QVERIFY(p.waitForFinished(vxtest::kHangGuardMs));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        if (p.exitCode() == 77 || out.contains("unshare failed"))
            QSKIP(qPrintable("no private network, UTS and mount namespaces here (unshare " + flags + "): " +
                             out.trimmed()));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : TestLinkIdentity::" + test.toUtf8().replace(':', '(') + ')'), out.constData());
    }
};

QTEST_GUILESS_MAIN(TestLinkIdentity)
#include "tst_link_identity.moc"
