// This machine's adapter and host address as the LAN panel shows them.
#include "link/IP_MAC.h"
#include "link/core/LanCore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace vx;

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
    }

    // In a network namespace of its own the machine has only a loopback: no
    // adapter address, the array untouched, nothing shown.
    void withoutAnyAdapter()
    {
        if (qEnvironmentVariableIsSet("VX_IN_EMPTY_NETNS")) {
            std::array<quint8, 6> mac{};
            QVERIFY(GetMACAddress(mac).isEmpty());
            QCOMPARE(mac, (std::array<quint8, 6>{}));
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
