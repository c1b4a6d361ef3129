// This machine's adapter and host address as the LAN panel shows them.
#include "link/IP_MAC.h"
#include "link/core/LanCore.h"
#include "platform/core/LocalNetwork.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace vx;

Q_DECLARE_METATYPE(vx::NetAdapter)

namespace {
// The address of every non-loopback adapter that is up, from sysfs.
QStringList upAdapterMacs()
{
    QStringList macs;
    const QDir net(QStringLiteral("/sys/class/net"));
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile flags(net.filePath(name + "/flags")), addr(net.filePath(name + "/address"));
        if (!flags.open(QIODevice::ReadOnly) || !addr.open(QIODevice::ReadOnly)) continue;
        const uint f = QString::fromLatin1(flags.readAll()).trimmed().toUInt(nullptr, 16);
        if ((f & 0x8) || !(f & 0x1)) continue;  // loopback, or down
        macs << QString::fromLatin1(addr.readAll()).trimmed().toUpper().replace(u':', u'-');
    }
    return macs;
}
}  // namespace

class TestLinkIdentity : public QObject {
    Q_OBJECT
private slots:
    void macAddress()
    {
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

    // A private network namespace with two adapters (a veth pair) and only a
    // loopback entry for the host name: the address shown is the first IPv4
    // address of the adapter whose MAC address is shown.
    void adapterAddressWhenTheHostNameIsLoopback()
    {
        if (qEnvironmentVariableIsSet("VX_IN_VETH_NETNS")) {
            std::array<quint8, 6> mac{};
            const QString macText = GetMACAddress(mac);
            QVERIFY(!macText.isEmpty());
            QString shown;
            // (sysfs still shows the machine's own adapters here: ask ip.)
            for (const QString& name : {QStringLiteral("vxa"), QStringLiteral("vxb")}) {
                QProcess ipTool;
                ipTool.start(QStringLiteral("ip"), {"-o", "link", "show", "dev", name});
                QVERIFY(ipTool.waitForFinished(10000));
                const auto m = QRegularExpression("link/ether ([0-9a-f:]{17})").match(ipTool.readAllStandardOutput());
                QVERIFY(m.hasMatch());
                if (m.captured(1).toUpper().replace(u':', u'-') == macText) shown = name;
            }
            QVERIFY2(!shown.isEmpty(), qPrintable(macText));
            for (const Ipv4Octets& ip : HostNameIPv4Addresses())
                if (ip[0] != 127) QSKIP("the host name resolves to a real address here");
            std::array<quint8, 4> ip{};
            QCOMPARE(GetLocalIPAddress(ip), shown == "vxa" ? QStringLiteral("198.51.100.7") : QStringLiteral("198.51.100.8"));
            return;
        }
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString ipTool = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (unshare.isEmpty() || ipTool.isEmpty()) QSKIP("unshare or ip is not installed");
        const QString script = QStringLiteral(
            "ip link add vxa type veth peer name vxb || exit 77; "
            "ip addr add 198.51.100.7/24 dev vxa; ip addr add 198.51.100.8/24 dev vxb; "
            "ip addr add 198.51.100.17/24 dev vxa; "
            "ip link set vxa up; ip link set vxb up; ip link set lo up; "
            "exec \"$0\" adapterAddressWhenTheHostNameIsLoopback");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VX_IN_VETH_NETNS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(unshare, {"-rn", "sh", "-c", script, QCoreApplication::applicationFilePath()});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        if (out.contains("unshare failed") || out.contains("Operation not permitted") || p.exitCode() == 77)
            QSKIP("no private network namespace with a veth pair here");
        if (out.contains("SKIP   :")) QSKIP("the host name resolves to a real address here");
        QVERIFY2(p.exitCode() == 0, out.constData());
    }

    // In a network namespace of its own the machine has only a loopback: no
    // adapter address, the array untouched, nothing shown.
    void withoutAnyAdapter()
    {
        if (qEnvironmentVariableIsSet("VX_IN_EMPTY_NETNS")) {
            std::array<quint8, 6> mac{};
            QVERIFY(GetMACAddress(mac).isEmpty());
            QCOMPARE(mac, (std::array<quint8, 6>{}));
            // The host name's loopback entry is no address of this computer.
            std::array<quint8, 4> ip{};
            const QString text = GetLocalIPAddress(ip);
            if (!text.isEmpty()) QVERIFY2(ip[0] != 127, qPrintable(text));
            else QCOMPARE(ip, (std::array<quint8, 4>{}));
            return;
        }
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) QSKIP("unshare is not installed");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VX_IN_EMPTY_NETNS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(unshare, {"-rn", QCoreApplication::applicationFilePath(), "withoutAnyAdapter"});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        if (out.contains("unshare failed") || out.contains("Operation not permitted"))
            QSKIP("no private network namespace here");
        QVERIFY2(p.exitCode() == 0, out.constData());
    }
};

QTEST_GUILESS_MAIN(TestLinkIdentity)
#include "tst_link_identity.moc"
