// What a send does first about a serial port that its device took away: open
// it again only where the configured port's own path has a device again, and
// never a terminal that took a lost pseudo-terminal's name; and what the
// closed port's box then says about opening it again.
#include "link/core/PortFailure.h"
#include "shell/core/CaptionTable.h"
#include "shell/core/Common.h"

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
    f.sameDeviceNumber = true;  // an adapter comes back under its number
    return f;
}
// COM1 is a link to a pseudo-terminal that went away mid-frame; a terminal
// is at the link's target again.
LostPortFacts ptyBehindALink()
{
    LostPortFacts f = backAtItsPath();
    f.lostDevice = f.configuredDevice = QStringLiteral("/run/user/1000/velnorix/ttyHRV");
    f.lostPort = f.configuredPort = 1;
    f.lostPseudoTerminal = true;
    f.lostThroughLink = true;
    return f;
}
template <class F>
LostPortFacts withPty(F change)
{
    LostPortFacts f = ptyBehindALink();
    change(f);
    return f;
}

// A menu item's caption as the menu shows it: without its access key.
QString caption(const char* name, bool japanese)
{
    for (const CaptionRow& row : CaptionTable()) {
        if (row.target != CaptionTarget::Menu || qstrcmp(row.name, name) != 0) continue;
        QString text = row.text(japanese);
        text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
        return text.remove(u'&');
    }
    qFatal("no caption %s", name);
}
QString menuPath(const char* item, bool japanese)
{
    return caption("MnuView", japanese) + QStringLiteral(" > ") + caption(item, japanese);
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
            f.lostPseudoTerminal = true;
        }) << LostPortStep::OtherDevice;
        QTest::newRow("a pseudo-terminal's own name, free") << with([](LostPortFacts& f) {
            f.lostDevice = f.configuredDevice = QStringLiteral("/dev/pts/7");
            f.lostPseudoTerminal = true;
            f.devicePresent = f.sameDeviceNumber = false;
        }) << LostPortStep::AwaitDevice;
        // The link still leads to the lost terminal's name, which another
        // terminal took.
        QTest::newRow("a link to a pseudo-terminal whose name another took") << ptyBehindALink()
                                                                              << LostPortStep::OtherDevice;
        QTest::newRow("a link to a pseudo-terminal, its name free")
            << withPty([](LostPortFacts& f) { f.devicePresent = f.sameDeviceNumber = false; })
            << LostPortStep::AwaitDevice;
        QTest::newRow("a link pointed at another terminal") << withPty([](LostPortFacts& f) {
            f.sameDeviceNumber = false;
            f.linkRepointed = true;
        }) << LostPortStep::OpenAgain;
        QTest::newRow("a link made anew to the terminal under the old name")
            << withPty([](LostPortFacts& f) { f.linkRepointed = true; }) << LostPortStep::OpenAgain;
        QTest::newRow("a link leading on through one pointed elsewhere")
            << withPty([](LostPortFacts& f) { f.sameDeviceNumber = false; }) << LostPortStep::OpenAgain;
        QTest::newRow("a link to another port's terminal") << withPty([](LostPortFacts& f) {
            f.configuredDevice = QStringLiteral("/dev/pts/9");
        }) << LostPortStep::OtherDevice;
    }
    void step()
    {
        QFETCH(LostPortFacts, facts);
        QFETCH(LostPortStep, step);
        QCOMPARE(StepForLostPort(facts), step);
        QCOMPARE(TerminalNameTaken(facts),
                 step == LostPortStep::OtherDevice && facts.lostDevice == facts.configuredDevice &&
                     facts.lostPort == facts.configuredPort);
    }

    // The closed serial port's box says how the port opens again, in the
    // menu's own captions: the View menu shows its open item only while the
    // link is closed, so an open link is closed there first.
    void closedPortLines_data()
    {
        QTest::addColumn<LostPortFacts>("facts");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("saysNot");
        const QString port = ptyBehindALink().configuredDevice;
        for (const bool ja : {false, true}) {
            const QString open = menuPath("MnuViewOpenSignal", ja), close = menuPath("MnuViewCloseSignal", ja);
            const QByteArray lang = ja ? " (ja)" : "";
            QTest::newRow("link closed in the View menu" + lang)
                << with([](LostPortFacts& f) { f.linkOpen = false; }) << ja << QStringList{open}
                << QStringList{close};
            QTest::newRow("closed by the box's No, or did not open" + lang) << with([](LostPortFacts& f) { f.lostDevice.clear(); })
                                                           << ja << QStringList{close, open} << QStringList{};
            QTest::newRow("device not back" + lang)
                << with([](LostPortFacts& f) { f.devicePresent = false; }) << ja
                << QStringList{QStringLiteral("/dev/ttyUSB0")} << QStringList{open};
            QTest::newRow("a terminal took the name" + lang)
                << ptyBehindALink() << ja << QStringList{port, close, open} << QStringList{};
        }
    }
    void closedPortLines()
    {
        QFETCH(LostPortFacts, facts);
        QFETCH(bool, japanese);
        QFETCH(QStringList, says);
        QFETCH(QStringList, saysNot);
        Common.Language = japanese;
        facts.failedBefore = true;  // the box comes once the send was refused
        const QString lines = ClosedPortLines(facts);
        Common.Language = false;
        QVERIFY(lines.startsWith(QStringLiteral("\r\n")));
        for (const QString& s : says) QVERIFY2(lines.contains(s), qPrintable(s + " / " + lines));
        for (const QString& s : saysNot) QVERIFY2(!lines.contains(s), qPrintable(s + " / " + lines));
        // Where a terminal took the name, the View menu is the only way.
        QCOMPARE(lines.contains(QStringLiteral("pseudo-terminal")) || lines.contains(QStringLiteral("疑似端末")),
                 TerminalNameTaken(facts));
        // In one language only.
        const bool latinOnly = std::all_of(lines.begin(), lines.end(), [](QChar c) { return c.unicode() < 0x80; });
        QCOMPARE(latinOnly, !japanese);
    }
};

QTEST_MAIN(TestLostPort)
#include "tst_lost_port.moc"
