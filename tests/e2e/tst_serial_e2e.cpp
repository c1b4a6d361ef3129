// The real window on a pseudo-terminal served by the simulated printer.
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "link/Dispatch.h"
#include "link/LinkControl.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialControl.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QListWidget>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
std::unique_ptr<Program> startOn(hrv450::Simulator& sim, bool japanese = false)
{
    ProgramOptions o;
    o.commandLine = "-Q";
    o.japanese = japanese;
    return vxtest::startOnPty(sim, std::move(o));
}
using vxtest::query;
}  // namespace

class TestSerialE2E : public QObject {
    Q_OBJECT
private slots:
    void modelIdQueryLandsInTheList()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim);
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        QVERIFY(p->window().MSComm().PortOpen());
        query(QStringLiteral("1D4901"), 0);
        QVERIFY(!Common.CommError);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        QListWidget* list = p->window().other.LstRecData;
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("R000:  75"));
        const QStringList log = sim.logLines();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains(QStringLiteral("\"hex\":\"1D4901\"")), qPrintable(log[0]));
    }

    void otherModelAndTwoBytes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("hex");
        QTest::newRow("2E") << QByteArray("\x2e") << "2E";
        QTest::newRow("75 00") << QByteArray("\x75\x00", 2) << "7500";
    }
    void otherModelAndTwoBytes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, hex);
        hrv450::Simulator sim;
        sim.setModelId(reply);
        auto p = startOn(sim);
        query(QStringLiteral("1D4901"), 1);
        QCOMPARE(Common.ReceiveBuffer, hex);
        QCOMPARE(p->window().other.LstRecData->item(0)->text(), "R001:  " + hex);
    }

    void closeAndReopenFromTheViewMenu()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim);
        MainWindow& m = p->window();
        m.MnuViewCloseSignal->trigger();
        QVERIFY(!LinkIsOpen());
        QVERIFY(!m.MSComm().PortOpen());
        QVERIFY(!m.TmrIFSignal->isActive());
        m.MnuViewOpenSignal->trigger();
        QVERIFY(LinkIsOpen());
        QVERIFY(m.MSComm().PortOpen());
        query(QStringLiteral("1D4901"), 0);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }

    void minimizeClosesRestoreReopens()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim);
        MainWindow& m = p->window();
        m.setWindowState(Qt::WindowMinimized);
        QVERIFY(vxtest::waitFor([&] { return !m.MSComm().PortOpen(); }, 2000));
        QVERIFY(LinkIsOpen());  // suspended: the menu still says open
        m.setWindowState(Qt::WindowNoState);
        QVERIFY(vxtest::waitFor([&] { return m.MSComm().PortOpen(); }, 2000));
        query(QStringLiteral("1D4901"), 0);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }

    void printerVanishesMidFrame()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim);
        // The pseudo-terminal goes away as soon as the printer saw the first
        // command; the rest of the long frame has nowhere to go.
        connect(&sim, &hrv450::Simulator::commandLogged, &sim, [&sim] {
            if (sim.ptyOpen()) sim.closePty();
        });
        Common.IfTimeOut = 1;
        Common.CommError = false;
        QString frame = QStringLiteral("1B40");
        for (int i = 0; i < 300000; ++i) frame += QStringLiteral("41");
        SendHex(frame);
        QVERIFY(Common.CommError);
        QCOMPARE(p->boxes.titles(), QStringList{"Send Error!"});
        QVERIFY(p->boxes.boxes[0].text.contains(QStringLiteral("Failed to data sending\r\n")));
        // The port is gone: the next send meets the serial-port box.
        p->boxes.clear();
        Common.CommError = false;
        SendHex(QStringLiteral("1D4901"));
        QCOMPARE(p->boxes.titles(), QStringList{"Serial Port"});
    }

    void floodingPrinterIsReadInSlices()
    {
        hrv450::Simulator sim;
        auto p = startOn(sim);
        sim.setFlood(-1);
        Common.CommError = false;
        Common.ReceiveBuffer.clear();
        SendHex(QStringLiteral("1D4901"));
        Wait(200);
        ReceiveData();
        QVERIFY(!Common.ReceiveBuffer.isEmpty());
        QVERIFY(Common.ReceiveBuffer.size() <= 2 * 64 * 1024);
        sim.setFlood(0);
    }
};

QTEST_MAIN(TestSerialE2E)
#include "tst_serial_e2e.moc"
