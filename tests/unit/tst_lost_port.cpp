// What a send does first about a serial port that its device took away: open
// it again only where the configured port's own path has a device again.
#include "link/core/PortFailure.h"

#include <QtTest>

using namespace vx;

Q_DECLARE_METATYPE(vx::LostPortFacts)
Q_DECLARE_METATYPE(vx::LostPortStep)

namespace {
// COM5's adapter hung up and is back at its path; the operation is fresh.
LostPortFacts backAtItsPath()
{
    LostPortFacts f;
    f.linkOpen = true;
    f.lostDevice = QStringLiteral("/dev/ttyUSB0");
    f.lostPort = 5;
    f.configuredPort = 5;
    f.configuredDevice = QStringLiteral("/dev/ttyUSB0");
    f.devicePresent = true;
    return f;
}
template <class F>
LostPortFacts with(F change)
{
    LostPortFacts f = backAtItsPath();
    change(f);
    return f;
}
}  // namespace

class TestLostPort : public QObject {
    Q_OBJECT
private slots:
    void step_data()
    {
        QTest::addColumn<LostPortFacts>("facts");
        QTest::addColumn<LostPortStep>("step");
        QTest::newRow("back at its path") << backAtItsPath() << LostPortStep::OpenAgain;
        QTest::newRow("back behind a link (by-id)") << with([](LostPortFacts& f) {
            f.lostDevice = f.configuredDevice = QStringLiteral("/dev/serial/by-id/usb-HRV450-if00");
        }) << LostPortStep::OpenAgain;
        QTest::newRow("not back yet") << with([](LostPortFacts& f) { f.devicePresent = false; })
                                      << LostPortStep::AwaitDevice;
        QTest::newRow("open, as it is") << with([](LostPortFacts& f) { f.portOpen = true; }) << LostPortStep::None;
        QTest::newRow("closed by the program (View menu, the box's No)")
            << with([](LostPortFacts& f) { f.lostDevice.clear(); }) << LostPortStep::None;
        QTest::newRow("link closed in the View menu") << with([](LostPortFacts& f) { f.linkOpen = false; })
                                                      << LostPortStep::None;
        QTest::newRow("operation failed already") << with([](LostPortFacts& f) { f.failedBefore = true; })
                                                  << LostPortStep::None;
        QTest::newRow("settings name another port") << with([](LostPortFacts& f) {
            f.configuredPort = 6;
            f.configuredDevice = QStringLiteral("/dev/ttyUSB1");
        }) << LostPortStep::OtherDevice;
        QTest::newRow("the port's path changed") << with([](LostPortFacts& f) {
            f.configuredDevice = QStringLiteral("/dev/ttyUSB1");
        }) << LostPortStep::OtherDevice;
        QTest::newRow("another port on the same path") << with([](LostPortFacts& f) { f.configuredPort = 6; })
                                                       << LostPortStep::OtherDevice;
        QTest::newRow("a pseudo-terminal's own name taken again") << with([](LostPortFacts& f) {
            f.lostDevice = f.configuredDevice = QStringLiteral("/dev/pts/7");
            f.pseudoTerminalNode = true;
        }) << LostPortStep::OtherDevice;
        QTest::newRow("a pseudo-terminal's own name, free") << with([](LostPortFacts& f) {
            f.lostDevice = f.configuredDevice = QStringLiteral("/dev/pts/7");
            f.devicePresent = false;
        }) << LostPortStep::AwaitDevice;
    }
    void step()
    {
        QFETCH(LostPortFacts, facts);
        QFETCH(LostPortStep, step);
        QCOMPARE(StepForLostPort(facts), step);
    }
};

QTEST_MAIN(TestLostPort)
#include "tst_lost_port.moc"
