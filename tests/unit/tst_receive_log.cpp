// The received-data list keeps the last receives only, also outside
// management mode where it is hidden and nobody clears it.
#include "TestSupport.h"

#include "link/Dispatch.h"
#include "link/core/HexCodec.h"
#include "platform/core/SerialControl.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QListWidget>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// The hexadecimal text of receive number i, `bytes` bytes long.
QString reply(int i, int bytes)
{
    const QString head = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
    return (head + QString(2 * bytes, u'A')).left(2 * bytes);
}
}  // namespace

class TestReceiveLog : public QObject {
    Q_OBJECT
private slots:
    void keepsTheLastReceives_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("receives");
        QTest::addColumn<int>("expectedItems");
        QTest::newRow("short replies") << 3 << 1500 << kReceiveLogMaxItems;
        QTest::newRow("split replies") << 60 << 800 << kReceiveLogMaxItems;
        QTest::newRow("mixed") << 0 << 1200 << -1;
        QTest::newRow("largest receives") << kMaxReceiveBytesPerCall << 40 << -1;
    }
    void keepsTheLastReceives()
    {
        QFETCH(int, bytes);
        QFETCH(int, receives);
        QFETCH(int, expectedItems);
        Program p;  // normal mode: the list is hidden
        QVERIFY(p.loaded());
        QListWidget* list = p.window().other.LstRecData;
        QVERIFY(list->isHidden());
        list->clear();
        Common.RequestCode = 3;
        QString last;
        for (int i = 0; i < receives; ++i) {
            last = reply(i, bytes ? bytes : (i % 3 ? 4 : 50));
            AddReceiveLog(u'L', last);
        }
        if (expectedItems >= 0) QCOMPARE(list->count(), expectedItems);
        QVERIFY(list->count() <= kReceiveLogMaxItems);
        qsizetype chars = 0;
        for (int i = 0; i < list->count(); ++i) chars += list->item(i)->text().size();
        QVERIFY(chars <= kReceiveLogMaxChars);
        // Whole receives only: the oldest item left is the head of one, and
        // the newest receive is there complete.
        QVERIFY(!IsReceiveLogContinuation(list->item(0)->text()));
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("L003:  ")));
        const QStringList newest = ReceiveLogLines(u'L', 3, last);
        QVERIFY(list->count() >= newest.size());
        for (int k = 0; k < newest.size(); ++k)
            QCOMPARE(list->item(list->count() - newest.size() + k)->text(), newest[k]);
        // The oldest receive left is the one just after the last dropped.
        if (bytes == 3) QCOMPARE(list->item(0)->text(), ReceiveLogLines(u'L', 3, reply(500, 3)).first());
    }

    // Through a real receive: the serial link's driver logs into the bound.
    void serialReceivesStayBounded()
    {
        auto fake = std::make_unique<FakeSerial>();
        FakeSerial* serial = fake.get();
        ProgramOptions o;
        o.serial = std::move(fake);
        Program p(std::move(o));
        QVERIFY(p.loaded());
        QListWidget* list = p.window().other.LstRecData;
        list->clear();
        for (int i = 0; i < kReceiveLogMaxItems + 50; ++i) {
            Common.CommError = false;
            serial->input = QByteArray::fromHex(reply(i, 4).toLatin1());
            ReceiveData();
        }
        QCOMPARE(list->count(), kReceiveLogMaxItems);
        QVERIFY(list->item(list->count() - 1)->text().endsWith(reply(kReceiveLogMaxItems + 49, 4)));
    }
};

QTEST_MAIN(TestReceiveLog)
#include "tst_receive_log.moc"
