// The real window on a pseudo-terminal served by the simulated printer.
#include "SimSupport.h"

#include "graphics/DlgNVBI.h"
#include "hrv450/simulator.h"
#include "link/COMCont.h"
#include "link/Dispatch.h"
#include "link/LinkControl.h"
#include "link/LinkPanels.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "platform/core/SerialControl.h"
#include "settings/MemSwTab.h"
#include "settings/OtherTab.h"
#include "settings/core/MemSwFrames.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

// 1 where the terminal is marked for exclusive use (TIOCEXCL), 0 where it is
// not, -1 where that cannot be told. Root opens a marked terminal and reads
// the mark; anyone else meets EBUSY.
int exclusiveMark(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EBUSY ? 1 : -1;
    int mark = -1;
    if (::ioctl(fd, TIOCGEXCL, &mark) != 0) mark = -1;
    ::close(fd);
    return mark;
}

const char* serialPortText(bool japanese)
{
    return japanese ? "シリアルポートが開いていません。" : "Serial port is not opening.";
}

// The "Send Error!" box of a frame whose device went away in the send
// (code 2), with the device's line; the devices here are pseudo-terminals.
QString goneSendErrorText(bool japanese, const QString& deviceLine)
{
    if (japanese)
        return QString::fromUtf8("データ送信に失敗しました。  Code= 2\r\nFailed to data sending\r\n") + deviceLine +
               QString::fromUtf8("\r\n送信中にデバイスが切断されたため、残りのデータは送信しません。"
                                 "プリンターはデータの一部を受け取っている可能性があります。\r\n"
                                 "プリンターの電源を切って入れ直してから、操作をやり直してください。「はい」なら、"
                                 "電源の入れ直しがこの回答の前でも後でも、操作はまずポートを開き直します。\r\n"
                                 "ただし疑似端末の名前は次に作られる端末に与えられるため、別の端末がその名前を取って"
                                 "いればポートを開きません。\r\n"
                                 "「いいえ」なら、表示 > ポートを閉じる、続いて 表示 > ポートを開く で開き直すまで、"
                                 "ポートは閉じたままです。\r\n"
                                 "ポートを開き直しますか?");
    return QStringLiteral("Failed to data sending.  Code= 2\r\nFailed to data sending\r\n") + deviceLine +
           QStringLiteral("\r\nThe device went away during the send, so the rest of the data is not sent: the "
                          "printer may hold part of it.\r\n"
                          "Switch the printer off and on, then run the operation again: with Yes, the operation "
                          "opens the port again first, whether the printer is switched off and on before or after "
                          "this answer.\r\n"
                          "A pseudo-terminal's name, though, goes to the next terminal made: where another terminal "
                          "took it, the port is not opened.\r\n"
                          "With No, the port stays closed until View > Close Interface port, then View > Open "
                          "Interface port opens it again.\r\n"
                          "Open the port again?");
}

// The closed serial port's box: the documented text, then lines that say
// how the port opens again, holding each of the fragments.
void checkClosedPortBox(const QString& text, bool japanese, const QStringList& fragments)
{
    QVERIFY2(text.startsWith(QString::fromUtf8(serialPortText(japanese)) + QStringLiteral("\r\n")), qPrintable(text));
    for (const QString& f : fragments) QVERIFY2(text.contains(f), qPrintable(f + " / " + text));
}
QString viewMenuPath(bool japanese, bool open)
{
    if (japanese) return QString::fromUtf8(open ? "表示 > ポートを開く" : "表示 > ポートを閉じる");
    return open ? QStringLiteral("View > Open Interface port") : QStringLiteral("View > Close Interface port");
}

// The memory-switch write of 1-1 ON (set in the view) reaches the printer.
void writeGoes(Program& p, hrv450::Simulator& sim)
{
    MemSwTab& t = p.window().memsw;
    p.boxes.clear();
    p.boxes.script = {vbOK};
    t.CmdMemSW[3]->click();
    QCOMPARE(p.boxes.titles(), QStringList{"MemSW Data"});
    QCOMPARE(sim.state().memSwitchText(1), QStringLiteral("10000000"));
    QCOMPARE(t.LblMemSWComment->text(), QString::fromLatin1(kMemSwSentText));
}

// The "Send Error!" box's two answers, in both languages.
void answerRows()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << false << int(vbYes);
    QTest::newRow("Yes, ja") << true << int(vbYes);
    QTest::newRow("No") << false << int(vbNo);
    QTest::newRow("No, ja") << true << int(vbNo);
}

// Runs act when a box with the title shows, before the program's recorder
// takes and answers it: what the user does while the box waits.
struct WhileBoxWaits {
    MsgBoxPresenter previous;
    WhileBoxWaits(const QString& title, std::function<void()> act) : previous(msgBoxPresenter())
    {
        setMsgBoxPresenter([title, act = std::move(act), answer = previous](const MsgBoxRequest& r) {
            if (r.title == title) act();
            return answer(r);
        });
    }
    ~WhileBoxWaits() { setMsgBoxPresenter(previous); }
};

// Everything the printer printed, in order.
QByteArray printedBy(const hrv450::Simulator& sim)
{
    QByteArray out;
    for (const QJsonObject& o : vxtest::simLog(sim))
        if (o.value("family").toString() == QLatin1String("print")) out += o.value("text").toString().toLatin1();
    return out;
}

// The far end of a serial device that can be pulled: a pseudo-terminal
// whose master collects what the program wrote. The master runs in packet
// mode, so that it learns when the program's side has stopped its output
// (after an XOFF): then nothing the program still counts as written can be
// on its way, and a hang-up loses nothing.
struct FarEnd {
    int master = -1;
    QString slave;
    QByteArray received;
    bool stopped = false;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onData;

    FarEnd()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
            qFatal("pty: %s", std::strerror(errno));
        slave = QString::fromLocal8Bit(name);
        int one = 1;
        ::ioctl(master, TIOCPKT, &one);
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
    ~FarEnd() { hangUp(); }
    void drain()
    {
        char buf[4096];
        ssize_t n;
        while (master >= 0 && (n = ::read(master, buf, sizeof buf)) > 0) {
            if (buf[0] == TIOCPKT_DATA) received.append(buf + 1, int(n - 1));
            else stopped = stopped || (buf[0] & TIOCPKT_STOP);
            if (onData) onData();
        }
    }
    // The printer asks for a pause; stopped turns true once the program's
    // side holds its output.
    void sendXoff() { (void)!::write(master, "\x13", 1); }
    // The device goes away: what is on its way is read first.
    void hangUp()
    {
        if (master < 0) return;
        drain();
        notifier.reset();
        ::close(master);
        master = -1;
    }
};

// Points link at target, as a device node that comes back at its path.
bool pointLink(const QString& link, const QString& target)
{
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    return QFile::link(target, fresh) &&
           std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

// The program on COM1, a link to a far end that can be pulled, at 38400
// bit/s with XON/XOFF flow, so that the far end can hold the line before it
// goes.
struct PullablePort {
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("ttyUSB0"));
    std::unique_ptr<FarEnd> far = std::make_unique<FarEnd>();
    std::unique_ptr<Program> program;
    bool pulling = false;

    explicit PullablePort(bool japanese)
    {
        if (!pointLink(link, far->slave)) qFatal("cannot link %s", qPrintable(link));
        ProgramOptions o;
        o.japanese = japanese;
        o.site << "COM1=" + link;
        program = std::make_unique<Program>(std::move(o));
        Common.ComBaud = 384;
        Common.ComCont = 1;
        window().MnuViewCloseSignal->trigger();
        window().MnuViewOpenSignal->trigger();
        program->boxes.clear();
    }
    MainWindow& window() { return program->window(); }
    // The device goes away: what is on its way is read first, and its name
    // goes with it.
    void pull()
    {
        far->hangUp();
        QFile::remove(link);
    }
    // Once the far end took `after` bytes it holds the line; once the line
    // holds, the device is pulled (from the event loop, not inside the far
    // end's own read) and then runs.
    void pullOnceHeld(int after, std::function<void()> then = {})
    {
        far->onData = [this, after, then] {
            if (far->received.size() >= after && !far->stopped) far->sendXoff();
            if (!far->stopped || pulling) return;
            pulling = true;
            QTimer::singleShot(0, [this, then] {
                pull();
                if (then) then();
            });
        };
    }
};

// A frame of 3000 bytes: ESC @ and text.
QString longFrame(QByteArray* bytes = nullptr)
{
    QByteArray frame("\x1b\x40");
    for (int i = 0; frame.size() < 3000; ++i) frame.append(char(0x20 + i % 90));
    if (bytes) *bytes = frame;
    return QString::fromLatin1(frame.toHex().toUpper());
}
}  // namespace

class TestSerialE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case but the one with a simulator of its own drives the program
    // on the simulator's pseudo-terminal, its COM1 by the site file.
    void init()
    {
        if (qstrcmp(QTest::currentTestFunction(), "portFreeAgainAfterItsHolderWasKilled") != 0)
            VX_NEED(vxtest::lackOfTrustedFolders());
    }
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
        QVERIFY(vxtest::waitFor([&] { return !m.MSComm().PortOpen(); }));
        QVERIFY(LinkIsOpen());  // suspended: the menu still says open
        m.setWindowState(Qt::WindowNoState);
        QVERIFY(vxtest::waitFor([&] { return m.MSComm().PortOpen(); }));
        query(QStringLiteral("1D4901"), 0);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }

    // Every serial setting opens, and opens again with the same settings
    // (a pseudo-terminal takes no parity or 7 bits, which used to fail every
    // open after the first), and the printer answers.
    void settingsOpenAndReopen_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("flow");
        QTest::newRow("19200 none 8 dtr/dsr") << 192 << 0 << 8 << 0;
        QTest::newRow("9600 even 7 dtr/dsr") << 96 << 2 << 7 << 0;
        QTest::newRow("2400 odd 8 xon/xoff") << 24 << 1 << 8 << 1;
        QTest::newRow("38400 even 7 xon/xoff") << 384 << 2 << 7 << 1;
    }
    void settingsOpenAndReopen()
    {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, bits);
        QFETCH(int, flow);
        hrv450::Simulator sim;
        auto p = startOn(sim);
        MainWindow& m = p->window();
        Common.ComBaud = qint16(baud);
        Common.ComParity = quint8(parity);
        Common.ComBitLen = quint8(bits);
        Common.ComCont = quint8(flow);
        for (int round = 0; round < 2; ++round) {
            m.MnuViewCloseSignal->trigger();
            m.MnuViewOpenSignal->trigger();
            QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
            QVERIFY(m.MSComm().PortOpen());
        }
        query(QStringLiteral("1D4901"), 0);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }

    // The line hangs up while the program is idle: the lamp turns red at the
    // next monitor tick, the port is closed, and the next send meets the
    // serial-port box.
    void hangUpWhileIdle_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("en") << false;
        QTest::newRow("ja") << true;
    }
    void hangUpWhileIdle()
    {
        QFETCH(bool, japanese);
        hrv450::Simulator sim;
        auto p = startOn(sim, japanese);
        MainWindow& m = p->window();
        Lamp* lamp = m.link.ShpSignalDTR;
        QVERIFY(vxtest::waitFor([&] { return lamp->fillColor() == Lamp::Green; }));
        const QString slave = sim.ptySlavePath();
        sim.closePty();
        QVERIFY(vxtest::waitFor([&] { return lamp->fillColor() == Lamp::Red; }));
        QVERIFY(Common.SignalDtrOff);
        QVERIFY(!m.MSComm().PortOpen());
        QVERIFY(LinkIsOpen());  // the menu still says open, as for a failed open
        p->boxes.clear();
        Common.CommError = false;
        SendHex(QStringLiteral("1D4901"));
        QCOMPARE(p->boxes.titles(), QStringList{"Serial Port"});
        // The pseudo-terminal's name goes to the next terminal made: the
        // View menu opens it again, once the printer's terminal is there.
        checkClosedPortBox(p->boxes.boxes[0].text, japanese,
                           {slave, viewMenuPath(japanese, false), viewMenuPath(japanese, true)});
        QVERIFY(Common.CommError);
    }

    // The device goes away in the middle of a long frame (an adapter
    // pulled: the line hangs up). The byte that meets it fails at once (no
    // wait for the time-out, no "Signal Busy!") with the documented box and
    // code, one more line with the device and the system's reason, and what
    // the failed frame means; Yes opens the port again and sends nothing
    // more: a device back at the same path gets no byte of the rest, one
    // still gone gives the port box, and the next send meets the serial-port
    // box. No leaves the port closed.
    void deviceGoneMidFrame_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<int>("answer");
        QTest::newRow("comes back") << false << true << int(vbYes);
        QTest::newRow("comes back, ja") << true << true << int(vbYes);
        QTest::newRow("comes back, No") << false << true << int(vbNo);
        QTest::newRow("stays gone") << false << false << int(vbYes);
        QTest::newRow("stays gone, ja") << true << false << int(vbYes);
    }
    void deviceGoneMidFrame()
    {
        QFETCH(bool, japanese);
        QFETCH(bool, comesBack);
        QFETCH(int, answer);
        PullablePort port(japanese);
        Program& p = *port.program;
        MainWindow& m = p.window();
        const QString& link = port.link;
        FarEnd* first = port.far.get();
        QVERIFY(m.MSComm().PortOpen());
        QCOMPARE(Common.IfTimeOut, 7);

        QByteArray frame;
        longFrame(&frame);
        std::unique_ptr<FarEnd> second;
        first->received.clear();
        // Once the line holds, the device is pulled; a new one may appear at its path.
        port.pullOnceHeld(200, [&] {
            if (!comesBack) return;
            second = std::make_unique<FarEnd>();
            if (!pointLink(link, second->slave)) second.reset();
        });
        Common.CommError = false;
        p.boxes.script = {MsgBoxResult(answer)};
        QElapsedTimer t;
        t.start();
        SendHex(QString::fromLatin1(frame.toHex().toUpper()));
        // Only a guard: the box below says the device went, not a time-out.
        QVERIFY2(t.elapsed() < vxtest::kHangGuardMs, qPrintable(QString::number(t.elapsed())));

        const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
        QCOMPARE(p.boxes.titles().value(0), QStringLiteral("Send Error!"));
        QCOMPARE(p.boxes.boxes[0].text, goneSendErrorText(japanese, link + ": " + reason));
        QVERIFY(!first->received.isEmpty());
        QVERIFY(first->received.size() < frame.size());
        QVERIFY(frame.startsWith(first->received));
        QVERIFY(Common.CommError);
        if (comesBack) {
            QVERIFY(second);
            QCOMPARE(p.boxes.titles(), QStringList{"Send Error!"});
            QCOMPARE(m.MSComm().PortOpen(), answer == vbYes);
            // Nothing of the rest, and no later frame: the caller stops at CommError.
            SendHex(QStringLiteral("1B40"));
            vxtest::waitFor([] { return false; }, 300);
            second->drain();
            QCOMPARE(second->received, QByteArray());
            return;
        }
        QCOMPARE(p.boxes.titles(), (QStringList{"Send Error!", "Port ERROR!"}));
        QCOMPARE(p.boxes.boxes[1].text,
                 (japanese ? QString::fromUtf8("シリアルポートが開けませんでした。")
                           : QStringLiteral("COM port was not opened.")) +
                     "\r\n" + link + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
        QVERIFY(!m.MSComm().PortOpen());
        QVERIFY(vxtest::waitFor([&] { return m.link.ShpSignalDTR->fillColor() == Lamp::Red; }));
        p.boxes.clear();
        Common.CommError = false;
        SendHex(QStringLiteral("1D4901"));
        QCOMPARE(p.boxes.titles(), QStringList{"Serial Port"});
        // A link to a pseudo-terminal that went away: only a link made anew
        // to the printer's next terminal opens it at the next operation.
        QCOMPARE(p.boxes.boxes[0].text,
                 QString::fromUtf8(serialPortText(japanese)) + QStringLiteral("\r\n") +
                     (japanese ? link + QString::fromUtf8(" の先に端末はありません。\r\n") + link +
                                     QString::fromUtf8(" をプリンターの新しい端末を指すように作り直せば、次の操作が"
                                                       "ポートを開きます。")
                               : link + QStringLiteral(" leads to no terminal now.\r\nOnce ") + link +
                                     QStringLiteral(" is made anew to lead to the printer's new terminal, the next "
                                                    "operation opens the port.")));
    }

    // The device goes away in the middle of an NV bit image registration
    // (the FS q spans one frame per column) and comes back at its path with
    // the printer either restarted (a printer with its own USB serial port:
    // it holds nothing, and would take the rest as text and commands) or
    // still on (an adapter put back: it waits inside the FS q). Neither gets
    // a byte more: Yes opens the port again, the registration reports its
    // failure, and no later column nor the test print goes.
    void deviceGoneDuringNvImageRegistration_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("printer restarted") << false << true;
        QTest::newRow("printer restarted, ja") << true << true;
        QTest::newRow("printer stayed on") << false << false;
        QTest::newRow("printer stayed on, ja") << true << false;
    }
    void deviceGoneDuringNvImageRegistration()
    {
        QFETCH(bool, japanese);
        QFETCH(bool, restarted);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyUSB0"));
        auto sim = std::make_unique<hrv450::Simulator>();
        QString slave, error;
        QVERIFY2(sim->startPty(&slave, &error), qPrintable(error));
        QVERIFY(pointLink(link, slave));
        ProgramOptions o;
        o.japanese = japanese;
        o.site << "COM1=" + link;
        Program p(std::move(o));
        MainWindow& m = p.window();
        Common.ComBaud = 24;  // 2400 bit/s: a column of 24 bytes takes 100 ms
        m.MnuViewCloseSignal->trigger();
        m.MnuViewOpenSignal->trigger();
        QVERIFY(m.MSComm().PortOpen());
        p.boxes.clear();

        // 16 x 192 dots: 16 columns of 24 bytes.
        QDir().mkpath(NVBIFolder());
        QFile f(NVBIFolder() + "/wide.nvb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("VELNORIX    x\r\n0218\r\n");
        for (int c = 0; c < 16; ++c) f.write(QByteArray(48, "0123456789ABCDEF"[c]) + "\r\n");
        f.close();
        DlgNVBI d;
        for (int i = 0; i < d.LstNVBIFile->count(); ++i)
            if (d.LstNVBIFile->item(i)->text() == QLatin1String(" WIDE")) d.LstNVBIFile->setCurrentRow(i);
        d.CmdAddNVBI->click();
        QCOMPARE(d.LstSelNVBI->count(), 1);

        // In the sixth column (FS q n, the image's size, five columns and
        // half of one), the device goes away, and a device is back at once.
        std::unique_ptr<hrv450::Simulator> next;
        qsizetype loggedAtPull = -1;
        QByteArray heldAtPull;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (loggedAtPull >= 0 || sim->ptyPartialCommand().size() < 3 + 4 + 5 * 24 + 12) return;
            watch.stop();
            loggedAtPull = sim->logLines().size();
            heldAtPull = sim->ptyPartialCommand();
            QString back;
            if (restarted) {
                sim->closePty();
                next = std::make_unique<hrv450::Simulator>();
                if (!next->startPty(&back)) return;
            } else if (!sim->movePty(&back)) {
                return;
            }
            pointLink(link, back);
        });
        watch.start();
        p.boxes.script << vbOK << vbYes << vbOK;
        d.MnuFileRegist->trigger();
        watch.stop();

        QVERIFY(loggedAtPull >= 0);
        QVERIFY(heldAtPull.startsWith("\x1c\x71\x01\x02\x00\x18\x00"));
        QVERIFY(heldAtPull.size() < 3 + 4 + 16 * 24);
        QCOMPARE(p.boxes.titles(), (QStringList{"NVBI Registration", "Send Error!", "Send Error"}));
        QCOMPARE(p.boxes.boxes[1].text,
                 goneSendErrorText(japanese, link + ": " + QString::fromLocal8Bit(std::strerror(EIO))));
        QCOMPARE(p.boxes.boxes[2].text, japanese ? QString::fromUtf8("データ送信に失敗しました。")
                                                 : QStringLiteral("Failed to send the bit image data."));
        QVERIFY(Common.CommError);
        QVERIFY(m.MSComm().PortOpen());
        vxtest::waitFor([] { return false; }, 300);
        hrv450::Simulator& printer = restarted ? *next : *sim;
        if (restarted) {
            QVERIFY(next);
            QCOMPARE(next->logLines(), QStringList{});
            QCOMPARE(next->ptyPendingBytes(), qsizetype(0));
        } else {
            // Still inside the FS q, with no byte more than it had.
            QCOMPARE(sim->logLines().size(), loggedAtPull);
            QCOMPARE(sim->ptyPartialCommand(), heldAtPull);
        }
        QVERIFY(printer.state().nvImages.isEmpty());
        QVERIFY(vxtest::simHexOf(*sim, QStringLiteral("FS p")).isEmpty());
        // The port works again for the run after the printer's restart.
        if (restarted) {
            query(QStringLiteral("1D4901"), 0);
            QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        }
    }

    // A printer with its own USB serial port goes away in the middle of a
    // frame, and the user switches it off and on as the "Send Error!" box
    // says, in either order with Yes: while the box waits (the device is back
    // when Yes opens the port), during Yes (the port box: the device is not
    // back yet), or after Yes (the restart takes the device away again while
    // the program is idle, whether the monitor sees it or not). The next
    // operation reaches the printer, its frames whole, without a trip to the
    // View menu; where another program holds the device that is back, the
    // port box says so and nothing is sent.
    void restartedPrinterIsReachedAgain_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("next");
        QTest::newRow("restart, then Yes: memory switches") << false << "restart, Yes" << "memsw";
        QTest::newRow("restart, then Yes: raw send, ja") << true << "restart, Yes" << "raw";
        QTest::newRow("Yes during the restart: memory switches") << false << "Yes during" << "memsw";
        QTest::newRow("Yes during the restart: raw send, ja") << true << "Yes during" << "raw";
        QTest::newRow("Yes, then restart: memory switches") << false << "Yes, restart" << "memsw";
        QTest::newRow("Yes, then restart: raw send") << false << "Yes, restart" << "raw";
        QTest::newRow("Yes, then restart: memory switches, ja") << true << "Yes, restart" << "memsw";
        QTest::newRow("Yes, then a restart the monitor missed: raw send") << false << "Yes, unseen restart"
                                                                          << "raw";
        QTest::newRow("Yes, then restart: held by another program") << false << "Yes, restart" << "held";
    }
    void restartedPrinterIsReachedAgain()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, order);
        QFETCH(QString, next);
        PullablePort port(japanese);
        Program& p = *port.program;
        MainWindow& m = p.window();
        const QString& link = port.link;
        hrv450::Simulator sim;  // the printer once it is back
        sim.setRestartMs(100);

        // The device comes back as the simulated printer, on a pty of its
        // own (a restart: what it held of a command is gone), under its name.
        const auto comeBack = [&](bool named) {
            QString slave;
            return sim.startPty(&slave) && (!named || pointLink(link, slave));
        };
        QByteArray frame;
        const QString hex = longFrame(&frame);
        port.pullOnceHeld(200);
        {
            const bool backAtTheBox = order != QLatin1String("Yes during");
            bool back = !backAtTheBox;
            WhileBoxWaits user(QStringLiteral("Send Error!"), [&] {
                if (backAtTheBox) back = comeBack(true);
            });
            Common.CommError = false;
            p.boxes.script = {vbYes};
            SendHex(hex);
            QVERIFY(back);
        }
        const QString eio = link + ": " + QString::fromLocal8Bit(std::strerror(EIO));
        QCOMPARE(p.boxes.titles().value(0), QStringLiteral("Send Error!"));
        QCOMPARE(p.boxes.boxes[0].text, goneSendErrorText(japanese, eio));
        QVERIFY(frame.startsWith(port.far->received));
        QVERIFY(port.far->received.size() < frame.size());
        QVERIFY(Common.CommError);

        if (order == QLatin1String("Yes during")) {
            QCOMPARE(p.boxes.titles(), (QStringList{"Send Error!", "Port ERROR!"}));
            QVERIFY(!m.MSComm().PortOpen());
            QVERIFY(comeBack(true));
        } else {
            QCOMPARE(p.boxes.titles(), QStringList{"Send Error!"});
            QVERIFY(m.MSComm().PortOpen());
            QCOMPARE(sim.logLines(), QStringList{});  // nothing of the rest
        }
        if (order.startsWith(QLatin1String("Yes, "))) {
            // The restart while the program is idle: the device goes, and
            // is back under its name.
            const bool seen = order == QLatin1String("Yes, restart");
            if (!seen) m.TmrIFSignal->stop();  // no look of the monitor in between
            QVERIFY(QFile::remove(link));
            QVERIFY(comeBack(false));
            if (seen) QVERIFY(vxtest::waitFor([&] { return !m.MSComm().PortOpen(); }, 5000));
            QVERIFY(pointLink(link, sim.ptySlavePath()));
        }
        int holder = -1;
        const auto release = qScopeGuard([&] {
            if (holder >= 0) ::close(holder);
        });
        if (next == QLatin1String("held")) {
            holder = ::open(QFile::encodeName(sim.ptySlavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        p.boxes.clear();

        if (next == QLatin1String("raw") || next == QLatin1String("held")) {
            OtherTab& t = m.other;
            t.ChkSendDataHex->setChecked(false);
            t.ChkSendDataAddLF->setChecked(true);
            t.TxtSendData->setText(QStringLiteral("HRV-450 is back"));
            t.CboTestPrnRepeat->setCurrentIndex(2);
            t.CmdSendData->click();
        }
        if (next == QLatin1String("held")) {
            QCOMPARE(p.boxes.titles(), (QStringList{"Port ERROR!", "Serial Port"}));
            QCOMPARE(p.boxes.boxes[0].text, QStringLiteral("COM port was not opened.\r\n") + link +
                                                 QStringLiteral(": in use by another program"));
            checkClosedPortBox(p.boxes.boxes[1].text, japanese,
                               {japanese ? QString::fromUtf8("次の操作が %1 をもう一度開こうとします。").arg(link)
                                         : QStringLiteral("The next operation tries to open %1 again.").arg(link)});
            QVERIFY(!m.MSComm().PortOpen());
            QCOMPARE(sim.logLines(), QStringList{});
            // Once the other program let go, the next operation opens it.
            ::close(holder);
            holder = -1;
            p.boxes.clear();
            m.other.CmdSendData->click();
        }
        if (next == QLatin1String("memsw")) {
            MemSwTab& t = m.memsw;
            t.CmdMemSW1[0]->click();  // 1-1 ON in the view
            p.boxes.script = {vbOK};
            t.CmdMemSW[3]->click();
            QCOMPARE(p.boxes.titles(), QStringList{"MemSW Data"});
            QCOMPARE(sim.state().memSwitchText(1), QStringLiteral("10000000"));
            QCOMPARE(t.LblMemSWComment->text(), QString::fromLatin1(kMemSwSentText));
            QCOMPARE(vxtest::simHexOf(sim, QStringLiteral("GS I")), QStringList{"1D4901"});
        } else {
            QVERIFY2(p.boxes.boxes.isEmpty(), qPrintable(p.boxes.titles().join(',')));
            const QByteArray whole = QByteArray("HRV-450 is back\n").repeated(3);
            QVERIFY(vxtest::waitFor([&] { return printedBy(sim) == whole; }, 5000));
        }
        QVERIFY(!Common.CommError);
        QVERIFY(m.MSComm().PortOpen());
        for (const QJsonObject& c : vxtest::simLog(sim))
            QVERIFY2(!c.value("effect").toString().startsWith(QLatin1String("refused")) &&
                         c.value("effect").toString() != QLatin1String("unknown"),
                     qPrintable(c.value("hex").toString()));
    }

    // The memory-switch write's model query goes with its device (the
    // printer switched off in the send): "Send Error!" said the operation
    // fails, so it ends there. No model question follows, and the printer
    // that is back when Yes opens the port gets nothing more of it.
    void lostModelQueryEndsTheOperation_data()
    {
        answerRows();
    }
    void lostModelQueryEndsTheOperation()
    {
        QFETCH(bool, japanese);
        QFETCH(int, answer);
        PullablePort port(japanese);
        Program& p = *port.program;
        MainWindow& m = p.window();
        QVERIFY(m.MSComm().PortOpen());
        hrv450::Simulator sim;  // the printer once it is back
        // The line holds before the query, so that the query is still on its
        // way when the device goes.
        port.far->sendXoff();
        QVERIFY(vxtest::waitFor([&] { return port.far->stopped; }));
        QTimer pull;
        pull.setInterval(1);
        QObject::connect(&pull, &QTimer::timeout, [&] {
            if (!COMFrameOnItsWay()) return;
            pull.stop();
            port.pull();
        });
        pull.start();
        bool back = false;
        WhileBoxWaits user(QStringLiteral("Send Error!"), [&] {
            QString slave;
            back = sim.startPty(&slave) && pointLink(port.link, slave);
        });
        MemSwTab& t = m.memsw;
        t.CmdMemSW1[0]->click();  // 1-1 ON in the view
        // Were the model question asked, Yes would go on.
        p.boxes.script = {vbOK, MsgBoxResult(answer), vbYes};
        t.CmdMemSW[3]->click();
        pull.stop();

        QVERIFY(back);
        QCOMPARE(p.boxes.titles(), (QStringList{"MemSW Data", "Send Error!"}));
        QCOMPARE(p.boxes.boxes[1].text,
                 goneSendErrorText(japanese, port.link + ": " + QString::fromLocal8Bit(std::strerror(EIO))));
        QVERIFY(Common.CancelFlag);
        QCOMPARE(m.MSComm().PortOpen(), answer == vbYes);
        QCOMPARE(port.far->received, QByteArray());  // the held line let nothing through
        // A frame has gone when the send returns: the printer reads what it
        // got at its next look.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCOMPARE(sim.logLines(), QStringList{});
        QCOMPARE(sim.ptyPendingBytes(), qsizetype(0));
        QCOMPARE(sim.state().memSwitchText(1), QStringLiteral("00000000"));
        QVERIFY(t.LblMemSWComment->text().isEmpty());
        QVERIFY(m.isEnabled());
    }

    // COM1 is a link to a pseudo-terminal that goes away mid-frame and
    // whose name another program's terminal then takes, the link left as
    // it was: neither Yes at "Send Error!" nor the next operation opens the
    // link, and the other terminal gets nothing; their boxes say why and how
    // the port opens again. Once the link is made anew to the printer's new
    // terminal, the next operation reaches the printer.
    void terminalThatTookTheNameIsNotOpened_data()
    {
        answerRows();
    }
    void terminalThatTookTheNameIsNotOpened()
    {
        QFETCH(bool, japanese);
        QFETCH(int, answer);
        PullablePort port(japanese);
        Program& p = *port.program;
        MainWindow& m = p.window();
        const QString link = port.link, name = port.far->slave;
        QVERIFY(m.MSComm().PortOpen());

        // The far end goes once the line holds; the link stays. While the
        // box waits, new terminals are made until one has the name (the
        // kernel hands out the lowest free number: the test's own, unless
        // another program's came first).
        std::vector<std::unique_ptr<FarEnd>> others;
        port.far->onData = [&] {
            FarEnd& f = *port.far;
            if (f.received.size() >= 200 && !f.stopped) f.sendXoff();
            if (!f.stopped || port.pulling) return;
            port.pulling = true;
            QTimer::singleShot(0, [&] { port.far->hangUp(); });
        };
        const auto takeTheName = [&] {
            while (!QFile::exists(name) && others.size() < 64) others.push_back(std::make_unique<FarEnd>());
        };
        bool taken = false;
        {
            WhileBoxWaits user(QStringLiteral("Send Error!"), [&] {
                takeTheName();
                taken = QFile::exists(name);
            });
            QByteArray frame;
            const QString hex = longFrame(&frame);
            Common.CommError = false;
            p.boxes.script = {MsgBoxResult(answer)};
            SendHex(hex);
            QVERIFY(frame.startsWith(port.far->received));
            QVERIFY(port.far->received.size() < frame.size());
        }
        QVERIFY2(taken, qPrintable(name));
        const auto otherGotNothing = [&] {
            for (const auto& o : others) {
                o->drain();
                if (!o->received.isEmpty()) return false;
            }
            return true;
        };
        const QString eio = link + ": " + QString::fromLocal8Bit(std::strerror(EIO));
        QCOMPARE(p.boxes.titles().value(0), QStringLiteral("Send Error!"));
        QCOMPARE(p.boxes.boxes[0].text, goneSendErrorText(japanese, eio));
        const QString takenLines =
            japanese ? link + QString::fromUtf8(": ポートを開いていた疑似端末は切断されました。システムはその名前を次に"
                                                "作られる端末に与えるため、今そこにあるのは新しい端末で、別のプログラムの"
                                                "ものかもしれません。その端末ではポートを開きません。\r\n") +
                           link +
                           QString::fromUtf8(" をプリンターの新しい端末を指すように作り直せば、次の操作がポートを"
                                             "開きます。\r\nプリンターの端末がそこにあるときは、表示 > ポートを閉じる、"
                                             "続いて 表示 > ポートを開く で開いてください。")
                     : link + QStringLiteral(": the pseudo-terminal the port was open on went away, and the system "
                                             "gives its name to the next terminal made: the one there now is a new "
                                             "one, maybe another program's, so the port is not opened on it.\r\n"
                                             "Once ") +
                           link +
                           QStringLiteral(" is made anew to lead to the printer's new terminal, the next operation "
                                          "opens the port.\r\nOnce the printer's own terminal is there, open the "
                                          "port with View > Close Interface port, then View > Open Interface port.");
        if (answer == vbYes) {
            QCOMPARE(p.boxes.titles(), (QStringList{"Send Error!", "Port ERROR!"}));
            QCOMPARE(p.boxes.boxes[1].text,
                     (japanese ? QString::fromUtf8("シリアルポートが開けませんでした。")
                               : QStringLiteral("COM port was not opened.")) +
                         "\r\n" + takenLines);
        } else {
            QCOMPARE(p.boxes.titles(), QStringList{"Send Error!"});
        }
        QVERIFY(!m.MSComm().PortOpen());
        QVERIFY(otherGotNothing());

        // The next operation: the memory-switch write meets the closed port,
        // and its model check ends there.
        p.boxes.clear();
        MemSwTab& t = m.memsw;
        t.CmdMemSW1[0]->click();  // 1-1 ON in the view
        p.boxes.script = {vbOK, vbYes};
        t.CmdMemSW[3]->click();
        QCOMPARE(p.boxes.titles(), (QStringList{"MemSW Data", "Serial Port"}));
        const QString closedText = QString::fromUtf8(serialPortText(japanese)) + QStringLiteral("\r\n");
        // After No the port was closed by the program: only the View menu opens it.
        if (answer == vbYes) QCOMPARE(p.boxes.boxes[1].text, closedText + takenLines);
        else checkClosedPortBox(p.boxes.boxes[1].text, japanese, {viewMenuPath(japanese, false)});
        QVERIFY(!m.MSComm().PortOpen());
        QVERIFY(t.LblMemSWComment->text().isEmpty());
        vxtest::waitFor([] { return false; }, 200);
        QVERIFY(otherGotNothing());

        // The printer's new terminal, the link made anew to it.
        hrv450::Simulator sim;
        sim.setRestartMs(100);
        QString slave;
        QVERIFY(sim.startPty(&slave));
        QVERIFY(pointLink(link, slave));
        if (answer == vbNo) {
            m.MnuViewCloseSignal->trigger();
            m.MnuViewOpenSignal->trigger();
        }
        writeGoes(p, sim);
        QVERIFY(otherGotNothing());
    }

    // No at "Send Error!" after the device went mid-frame leaves the port
    // closed, and says so: the next memory-switch write meets the closed
    // port's box, which says how the port opens again, and its model check
    // ends there (no question whose Yes would go on into the closed port,
    // nothing sent). The View menu then opens it, and the write goes.
    void noAtSendErrorThenTheNextWrite_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("closed");
        QTest::newRow("en") << false
                            << "Serial port is not opening.\r\nThe port stays closed until View > Close Interface "
                               "port, then View > Open Interface port opens it again.";
        QTest::newRow("ja") << true
                            << QString::fromUtf8("シリアルポートが開いていません。\r\n表示 > ポートを閉じる、続いて 表示 >"
                                                 " ポートを開く で開き直すまで、ポートは閉じたままです。");
    }
    void noAtSendErrorThenTheNextWrite()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, closed);
        PullablePort port(japanese);
        Program& p = *port.program;
        MainWindow& m = p.window();
        hrv450::Simulator sim;  // the printer, back at the link's name
        sim.setRestartMs(100);
        port.pullOnceHeld(200, [&] {
            QString slave;
            if (!sim.startPty(&slave) || !pointLink(port.link, slave)) qFatal("the printer did not come back");
        });
        Common.CommError = false;
        p.boxes.script = {vbNo};
        SendHex(longFrame());
        QCOMPARE(p.boxes.titles(), QStringList{"Send Error!"});
        QCOMPARE(p.boxes.boxes[0].text,
                 goneSendErrorText(japanese, port.link + ": " + QString::fromLocal8Bit(std::strerror(EIO))));
        QVERIFY(!m.MSComm().PortOpen());

        p.boxes.clear();
        MemSwTab& t = m.memsw;
        t.CmdMemSW1[0]->click();  // 1-1 ON in the view
        p.boxes.script = {vbOK, vbYes};  // were the model question asked, Yes would go on
        t.CmdMemSW[3]->click();
        QCOMPARE(p.boxes.titles(), (QStringList{"MemSW Data", "Serial Port"}));
        QCOMPARE(p.boxes.boxes[1].text, closed);
        QVERIFY(Common.CancelFlag);
        QVERIFY(!m.MSComm().PortOpen());
        QVERIFY(t.LblMemSWComment->text().isEmpty());
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCOMPARE(sim.logLines(), QStringList{});
        QCOMPARE(sim.state().memSwitchText(1), QStringLiteral("00000000"));

        // As the box says.
        m.MnuViewCloseSignal->trigger();
        m.MnuViewOpenSignal->trigger();
        writeGoes(p, sim);
    }

    // Another program holds the port (here by the lock that a second
    // VELNORIX or a terminal program takes): the open shows the port box,
    // sends meet the serial-port box, and a reopen after it let go works.
    void portHeldByAnotherProgram_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << false << "COM port was not opened.";
        QTest::newRow("ja") << true << QString::fromUtf8("シリアルポートが開けませんでした。");
    }
    void portHeldByAnotherProgram()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, text);
        hrv450::Simulator sim;
        QString slave, error;
        QVERIFY2(sim.startPty(&slave, &error), qPrintable(error));
        const int other = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(other >= 0);
        QCOMPARE(flock(other, LOCK_EX | LOCK_NB), 0);
        ProgramOptions o;
        o.japanese = japanese;
        o.site << "COM1=" + slave;
        Program p(std::move(o));
        MainWindow& m = p.window();
        QCOMPARE(p.boxes.titles(), QStringList{"Port ERROR!"});
        QCOMPARE(p.boxes.boxes[0].text, text + "\r\n" + slave + ": in use by another program");
        QVERIFY(!m.MSComm().PortOpen());
        p.boxes.clear();
        Common.CommError = false;
        SendHex(QStringLiteral("1D4901"));
        QCOMPARE(p.boxes.titles(), QStringList{"Serial Port"});
        ::close(other);
        p.boxes.clear();
        m.MnuViewCloseSignal->trigger();
        m.MnuViewOpenSignal->trigger();
        QVERIFY2(p.boxes.boxes.isEmpty(), qPrintable(p.boxes.titles().join(',')));
        query(QStringLiteral("1D4901"), 0);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }

    // A program ended by SIGKILL while it held the simulated printer's port
    // never took its exclusive mark off. A real port drops the mark with its
    // last close; hrv450-sim takes it off once its client is gone, and not
    // while the client lives, so the next start opens the port.
    void portFreeAgainAfterItsHolderWasKilled()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("hrv450.tty"));
        QProcess sim;
        sim.start(QStringLiteral(HRV450SIM_BIN), {"--pty-link", link, "--log", dir.filePath(QStringLiteral("sim.log"))});
        QVERIFY(sim.waitForStarted());
        const auto stopSim = qScopeGuard([&] {
            sim.terminate();
            sim.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(link), vxtest::kHangGuardMs);

        int ready[2];
        QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t holder = ::fork();
        QVERIFY(holder >= 0);
        if (holder == 0) {
            // The program's own open: the lock and the exclusive mark.
            TermiosSerial com([&](int) { return link; });
            const char opened = com.setPortOpen(true) ? '1' : '0';
            (void)!::write(ready[1], &opened, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        bool reaped = false;
        const auto killHolder = qScopeGuard([&] {
            if (reaped) return;
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        });
        char opened = 0;
        const ssize_t n = ::read(ready[0], &opened, 1);
        ::close(ready[0]);
        QCOMPARE(n, ssize_t(1));
        QCOMPARE(opened, '1');

        // Root may open the marked terminal and read the mark; that probe's
        // own close must not take the mark off a port still held.
        QCOMPARE(exclusiveMark(link), 1);
        QTest::qWait(300);
        QCOMPARE(exclusiveMark(link), 1);
        TermiosSerial next([&](int) { return link; });
        if (::geteuid() != 0) QVERIFY(!next.setPortOpen(true));

        QCOMPARE(::kill(holder, SIGKILL), 0);
        QCOMPARE(::waitpid(holder, nullptr, 0), holder);
        reaped = true;
        QTRY_COMPARE_WITH_TIMEOUT(exclusiveMark(link), 0, vxtest::kHangGuardMs);
        QVERIFY2(next.setPortOpen(true), qPrintable(next.lastError()));
        QVERIFY(next.setPortOpen(false));
    }

    // The window manager's close or minimize during a long raw send, where
    // the byte loop itself dispatches the events: the send goes on to its end
    // on an open port, and the request is carried out afterwards. A line that
    // hangs up while the close is held fails the send at once, and the close
    // still ends the program cleanly (no port box, the settings file written).
    void requestDuringRawSend_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("hangUp");
        QTest::newRow("close") << "close" << false;
        QTest::newRow("minimize") << "minimize" << false;
        QTest::newRow("close, then the line hangs up") << "close" << true;
    }
    void requestDuringRawSend()
    {
        QFETCH(QString, request);
        QFETCH(bool, hangUp);
        hrv450::Simulator sim;
        auto p = startOn(sim);
        MainWindow& m = p->window();
        const QString ini = QDir(p->folder()).filePath("VELNORIX.ini");
        QVERIFY(!QFile::exists(ini));
        QString hex;
        for (int i = 0; i < 120; ++i) hex += QStringLiteral("%1").arg(0x41 + i % 26, 2, 16).toUpper();
        m.other.ChkSendDataHex->setChecked(true);
        m.other.TxtSendData->setText(hex);
        m.other.CboTestPrnRepeat->setCurrentIndex(98);  // 11,880 bytes

        bool asked = false, portOpen = true, fileWritten = false, visible = true;
        QTimer ask;
        ask.setInterval(2);
        QObject::connect(&ask, &QTimer::timeout, [&] {
            if (!asked && !m.isEnabled()) {
                asked = true;
                if (request == QLatin1String("close"))
                    m.windowHandle()->close();
                else
                    m.windowHandle()->setWindowStates(Qt::WindowMinimized);
                if (hangUp) sim.closePty();
            }
            if (!asked || hangUp) return;
            portOpen = portOpen && m.MSComm().PortOpen();
            fileWritten = fileWritten || QFile::exists(ini);
            visible = visible && m.isVisible();
        });
        ask.start();
        p->boxes.script = {vbNo};
        m.other.CmdSendData->click();
        ask.stop();

        QVERIFY(asked);
        QVERIFY(m.isVisible());
        QVERIFY(!QFile::exists(ini));
        if (hangUp) {
            QCOMPARE(p->boxes.titles(), QStringList{"Send Error!"});
            QVERIFY(p->boxes.boxes[0].text.contains(QStringLiteral("Failed to data sending\r\n")));
            QVERIFY(!p->boxes.boxes[0].text.contains(QStringLiteral("Signal Busy!")));
            QVERIFY(Common.CommError);
        } else {
            QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
            QVERIFY(!Common.CommError);
            QVERIFY(portOpen);
            QVERIFY(!fileWritten);
            QVERIFY(visible);
        }
        p->boxes.clear();
        if (request == QLatin1String("close")) {
            QVERIFY(RequestHeld(HeldRequest::Close));
            QVERIFY(vxtest::runMainLoopUntil([&] { return !m.isVisible(); }));
            QVERIFY(!m.MSComm().PortOpen());
            QVERIFY(QFile::exists(ini));
            QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));
        } else {
            QVERIFY(vxtest::runMainLoopUntil([&] { return !m.MSComm().PortOpen(); }));
            QVERIFY(LinkIsOpen());
            QVERIFY(!QFile::exists(ini));
            m.windowHandle()->setWindowStates(Qt::WindowNoState);
            QVERIFY(vxtest::runMainLoopUntil([&] { return m.MSComm().PortOpen(); }));
            query(QStringLiteral("1D4901"), 0);
            QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        }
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
