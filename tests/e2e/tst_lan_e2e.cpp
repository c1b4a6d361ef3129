// The real window on the LAN link against the simulated printer and a few
// misbehaving printers, all on 127.0.0.1.
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "link/Dispatch.h"
#include "link/LANCont.h"
#include "link/DlgIFSet.h"
#include "link/LinkControl.h"
#include "platform/core/Clock.h"
#include "platform/core/SocketControl.h"
#include "settings/MemSwTab.h"
#include "settings/OtherTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A free port that the interface dialog takes (1 to 9999), from first up.
quint16 freeDialogPort(quint16 first)
{
    for (quint16 port = first; port < 10000; ++port) {
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, port)) return port;
    }
    return 0;
}

struct Options {
    bool japanese = false;
    quint16 printerPort = 0;  // 0: the simulator's
    QStringList site;
    double waitScale = 0.05;
    int ifTimeOut = 7;
};

// The simulator on 127.0.0.1 and the program on the LAN link to it.
struct LanRig {
    hrv450::Simulator sim;
    std::unique_ptr<Program> program;
    quint16 receivePort = 0;
    explicit LanRig(const Options& opt = {})
    {
        QString error;
        if (!sim.listenTcp(0, &error)) qFatal("simulator: %s", qPrintable(error));
        receivePort = freePort();
        ProgramOptions o;
        o.commandLine = "-Q";
        o.japanese = opt.japanese;
        o.activate = false;
        o.waitScale = opt.waitScale;
        o.site = opt.site;
        o.site << "LanListenAddress=127.0.0.1";
        program = std::make_unique<Program>(std::move(o));
        Common.Interface = IfLAN;
        Common.LanPrinterIp = {127, 0, 0, 1};
        Common.LanSendPortNumber = opt.printerPort ? opt.printerPort : sim.tcpSendPort();
        Common.LanReceivePortNumber = receivePort;
        Common.IfTimeOut = opt.ifTimeOut;
        program->window().show();
        vxtest::waitFor([] { return !Common.StartUpMode; });
        program->boxes.clear();
    }
    MainWindow& w() { return program->window(); }
    QStringList titles() const { return program->boxes.titles(); }
};

using vxtest::query;

QList<QJsonObject> logOf(hrv450::Simulator& sim)
{
    QList<QJsonObject> out;
    for (const QString& line : sim.logLines()) out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

// A printer that records every read, and may stop reading or drop the line.
class RecordingPrinter : public QObject {
public:
    // reset: the line is dropped with a reset (RST) instead of an orderly close.
    explicit RecordingPrinter(int dropAfter = -1, bool neverRead = false, int receiveBuffer = 0, bool reset = false)
        : m_dropAfter(dropAfter), m_neverRead(neverRead), m_reset(reset)
    {
        if (receiveBuffer > 0) {
            // A small window of the accepted socket, inherited from the listener.
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            ::listen(fd, 4);
            m_server.setSocketDescriptor(fd);
        } else {
            m_server.listen(QHostAddress::LocalHost, 0);
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                if (m_neverRead) {
                    s->setReadBufferSize(1);
                    continue;
                }
                auto onThis = std::make_shared<qsizetype>(0);
                connect(s, &QTcpSocket::readyRead, this, [this, s, onThis] {
                    const QByteArray d = s->readAll();
                    reads << int(d.size());
                    received += d;
                    *onThis += d.size();
                    // Only the first connection is dropped.
                    if (m_dropAfter < 0 || connections != 1 || *onThis < m_dropAfter) return;
                    if (m_reset) {
                        const linger now{1, 0};
                        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
                        s->abort();
                    } else {
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<int> reads;
    QByteArray received;
    int connections = 0;

private:
    QTcpServer m_server;
    int m_dropAfter;
    bool m_neverRead;
    bool m_reset;
};

// A listening socket whose queue is full: connection attempts get no answer.
struct DeafPrinter {
    int listener = -1;
    QList<int> fillers;
    quint16 port = 0;
    DeafPrinter()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 0);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers << c;
        }
        ::usleep(100 * 1000);
    }
    ~DeafPrinter()
    {
        for (int c : fillers) ::close(c);
        ::close(listener);
    }
};

// The sockets this process holds (threads' event descriptors come and go).
int openSockets()
{
    int n = 0;
    for (const QFileInfo& f : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        n += f.symLinkTarget().contains(QLatin1String("socket:[")) ? 1 : 0;
    return n;
}

QString textFrame(int digits)
{
    QString hex;
    for (int i = 0; i < digits / 2; ++i) hex += QStringLiteral("41");
    if (digits % 2) hex += u'4';
    return hex;
}
}  // namespace

class TestLanE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case talks TCP over 127.0.0.1.
    void initTestCase() { VX_NEED(vxtest::lackOfLoopback()); }

    void framesGoOutInChunks_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QList<int>>("chunks");
        QTest::newRow("2000 digits") << 2000 << QList<int>{1000};
        QTest::newRow("2002 digits") << 2002 << QList<int>{1000, 1};
        QTest::newRow("7 digits") << 7 << QList<int>{3};
        QTest::newRow("5000 digits") << 5000 << QList<int>{1000, 1000, 500};
    }
    void framesGoOutInChunks()
    {
        QFETCH(int, digits);
        QFETCH(QList<int>, chunks);
        RecordingPrinter printer;
        Options o;
        o.printerPort = printer.port();
        o.waitScale = 1.0;  // full pauses between chunks keep the reads apart
        LanRig r(o);
        QSignalSpy completes(r.w().link.LANProt, &SocketControl::SendCompleteEvent);
        Common.CommError = false;
        SendHex(textFrame(digits));
        QVERIFY(r.titles().isEmpty());
        QVERIFY(!Common.CommError);
        QCOMPARE(completes.count(), chunks.size());
        QCOMPARE(printer.reads, chunks);
        QCOMPARE(printer.received, QByteArray(digits / 2, 'A'));
        QCOMPARE(printer.connections, 1);
        QVERIFY(Common.LanLinkDown);
        QVERIFY(!Common.LanConnected);
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().link.LblLANMessage->isHidden());
    }

    void simulatorSeesTheFrame()
    {
        LanRig r;
        Common.CommError = false;
        SendHex(textFrame(2002) + QStringLiteral("0A"));
        QVERIFY(!Common.CommError);
        QVERIFY(vxtest::waitFor([&] { return !logOf(r.sim).isEmpty(); }, vxtest::kHangGuardMs));
        QString printed;
        for (const QJsonObject& e : logOf(r.sim)) {
            QCOMPARE(e.value("via").toString(), QStringLiteral("tcp"));
            printed += e.value("text").toString();
        }
        QCOMPARE(printed, QString(1001, u'A') + u'\n');
    }

    void modelIdArrivesOnTheSendConnection()
    {
        LanRig r;
        query(QStringLiteral("1D4901"), 7);
        QVERIFY(r.titles().isEmpty());
        QVERIFY(!Common.CommError);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        QListWidget* list = r.w().other.LstRecData;
        QCOMPARE(list->count(), 1);
        QCOMPARE(vxtest::lineOf(list, 0), QStringLiteral("L007:  75"));
        QCOMPARE(r.w().link.ShpLANConnect[0]->fillColor(), Lamp::Green);
        const QList<QJsonObject> log = logOf(r.sim);
        QVERIFY(!log.isEmpty());
        const QJsonObject last = log.last();
        QCOMPARE(last.value("family").toString(), QStringLiteral("GS I"));
        QCOMPARE(last.value("reply").toString(), QStringLiteral("75"));
        // Every send opens its own connection.
        query(QStringLiteral("1D4901"), 255);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        QCOMPARE(vxtest::lineOf(list, 1), QStringLiteral("L255:  75"));
    }

    void printerConnectsBackToTheReceiveSocket()
    {
        LanRig r;
        r.sim.setTcpReplyTarget(r.receivePort);
        query(QStringLiteral("1D4901"), 112);
        QVERIFY(vxtest::waitFor([&] { return r.w().link.ShpLANConnect[1]->fillColor() == Lamp::Green; }, vxtest::kHangGuardMs));
        QVERIFY(vxtest::waitFor([&] { return Common.ReceiveBuffer == QStringLiteral("7575") || (ReceiveData(), false); },
                                3000));
        QCOMPARE(r.w().other.LstRecData->count(), 2);
        QVERIFY(r.titles().isEmpty());
    }

    // File > Receive Data shows what the printer sent since the last frame
    // (its reply came in during the send's own waits), then forgets it.
    void receiveDataShowsWhatCameSinceTheLastFrame()
    {
        LanRig r;
        MainWindow& w = r.w();
        OtherTab& t = w.other;
        auto receiveBox = [&] {
            r.program->boxes.clear();
            w.MnuFileReceiveData->trigger();
            const QStringList titles = r.titles();
            return titles == QStringList{"Receive data"} ? r.program->boxes.boxes[0].text
                                                         : QStringLiteral("boxes: ") + titles.join(" / ");
        };
        auto sendByHand = [&](const QString& hex) {
            t.ChkSendDataHex->setChecked(true);
            t.TxtSendData->setText(hex);
            t.CmdSendData->click();
        };
        const QString noData = QStringLiteral("No Receive Data");
        QCOMPARE(receiveBox(), noData);

        sendByHand("1d4943");  // GS I 67: the model name
        QCOMPARE(vxtest::lineOf(t.LstRecData, -1), QStringLiteral("L255:  5F4852562D34353000"));
        QCOMPARE(receiveBox(), QStringLiteral("Receive data length= 9\r\n5Fh, 48h, 52h, 56h, 2Dh, 34h, 35h, 30h, 00h, "));
        QCOMPARE(receiveBox(), noData);

        // Only what came after the last frame counts.
        sendByHand("1d4901");
        sendByHand("0a");
        QCOMPARE(receiveBox(), noData);

        // A reply on both sockets: on the send connection and through the
        // receive socket, where the printer connects back.
        r.sim.setTcpReplyTarget(r.receivePort);
        const int lines = t.LstRecData->count();
        sendByHand("1d4901");
        QVERIFY(vxtest::waitFor([&] { return t.LstRecData->count() == lines + 2; }, vxtest::kHangGuardMs));
        QCOMPARE(receiveBox(), QStringLiteral("Receive data length= 2\r\n75h, 75h, "));
        QCOMPARE(receiveBox(), noData);
    }

    void receiveSocketRefusesOtherPeers()
    {
        LanRig r;
        QTcpSocket stranger;
        if (!stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) QSKIP("127.0.0.2 cannot be bound here");
        QSignalSpy gone(&stranger, &QTcpSocket::disconnected);
        stranger.connectToHost(QHostAddress::LocalHost, r.receivePort);
        QVERIFY(stranger.waitForConnected(vxtest::kHangGuardMs));
        stranger.write("\x1b\x40 hello");
        QVERIFY(vxtest::waitFor([&] { return gone.count() > 0; }, vxtest::kHangGuardMs));
        Common.CommError = false;
        Common.ReceiveBuffer.clear();
        ReceiveData();
        QVERIFY(Common.ReceiveBuffer.isEmpty());
        QCOMPARE(r.w().other.LstRecData->count(), 0);
        QCOMPARE(r.w().link.ShpLANConnect[1]->fillColor(), Lamp::Red);

        // The printer's own address is taken.
        QTcpSocket printer;
        printer.connectToHost(QHostAddress::LocalHost, r.receivePort);
        QVERIFY(printer.waitForConnected(vxtest::kHangGuardMs));
        printer.write("AB");
        printer.flush();
        QVERIFY(vxtest::waitFor([&] { return r.w().link.ShpLANConnect[1]->fillColor() == Lamp::Green; }, vxtest::kHangGuardMs));
        QVERIFY(vxtest::waitFor([&] { return Common.ReceiveBuffer == QStringLiteral("4142") || (ReceiveData(), false); },
                                3000));
        printer.disconnectFromHost();
        QVERIFY(vxtest::waitFor([&] { return r.w().link.ShpLANConnect[1]->fillColor() == Lamp::Red; }, vxtest::kHangGuardMs));
        // Still listening for the printer's next connection.
        QCOMPARE(r.w().link.LANProtRec->State(), int(SocketControl::sckListening));
    }

    void printerThatNeverAccepts_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("english") << false;
        QTest::newRow("japanese") << true;
    }
    void printerThatNeverAccepts()
    {
        QFETCH(bool, japanese);
        DeafPrinter deaf;
        {
            // The queue really is full: an attempt stays unanswered.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, deaf.port);
            if (probe.waitForConnected(500)) QSKIP("this system accepts beyond a full listen queue");
        }
        Options o;
        o.japanese = japanese;
        o.printerPort = deaf.port;
        LanRig r(o);
        QString shown;
        bool disabled = false;
        // The look goes with the case: one that failed early leaves no timer
        // behind to write into its ended frame.
        // On the program's tick, which moves only while the window's events
        // are served: the look 1 s into the wait, and the wait's length, do
        // not depend on how the machine schedules the test.
        const vxtest::ModelTick tick;
        QObject lookScope;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &lookScope, [&] {
            if (tick.now() < 1000) return;
            look.stop();
            shown = r.w().link.LblLANMessage->isVisible() ? r.w().link.LblLANMessage->text() : QString();
            disabled = !r.w().isEnabled();
        });
        look.start(0);
        Common.CommError = false;
        SendHex(QStringLiteral("1D4901"));
        const qint64 ms = tick.now();
        QCOMPARE(shown, QStringLiteral("LAN Connecting"));
        QVERIFY(disabled);
        QVERIFY2(ms >= 7000 && ms < 10000, qPrintable(QString::number(ms)));
        QCOMPARE(r.titles(), QStringList{japanese ? "LAN Port Close" : "Print Data"});
        const MsgBoxRequest b = r.program->boxes.boxes.first();
        QCOMPARE(b.text, japanese ? QStringLiteral("ＬＡＮポートが開いていません") : QStringLiteral("LAN Port is closing."));
        QCOMPARE(b.style, unsigned(vbOKOnly | vbInformation));
        QVERIFY(Common.CommError);  // nothing went out
        QVERIFY(r.w().isEnabled());
        QVERIFY(r.w().link.LblLANMessage->isHidden());
        // The abandoned attempt does not come back to life.
        QCOMPARE(r.w().link.LANProt->State(), int(SocketControl::sckClosed));
    }

    void refusedConnection_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("english") << false;
        QTest::newRow("japanese") << true;
    }
    void refusedConnection()
    {
        QFETCH(bool, japanese);
        Options o;
        o.japanese = japanese;
        o.printerPort = freePort();
        LanRig r(o);
        QElapsedTimer t;
        t.start();
        Common.CommError = false;
        SendHex(QStringLiteral("1D4901"));
        QVERIFY(t.elapsed() < vxtest::kHangGuardMs);  // the refusal's box, not the connect time-out's
        QCOMPARE(r.titles(), (QStringList{"LAN ERROR!", japanese ? "LAN Port Close" : "Print Data"}));
        const MsgBoxRequest b = r.program->boxes.boxes.first();
        QCOMPARE(b.text, QStringLiteral("LAN Port Error!!"));
        QCOMPARE(b.style, unsigned(vbOKOnly));
        QCOMPARE(r.w().link.ShpLANConnect[0]->fillColor(), Lamp::Red);
        QCOMPARE(r.w().link.ShpLANConnect[1]->fillColor(), Lamp::Red);
        QVERIFY(Common.CommError);
        QVERIFY(!Common.LanConnected);
        QVERIFY(r.w().isEnabled());
    }

    // The README's way to the LAN link: the simulator as scripts/run starts
    // it (a pseudo-terminal on COM1 and TCP on 127.0.0.1), management mode,
    // Set > Interface with the printer address 127.0.0.1 and the send port.
    void readmeQuickStart()
    {
        hrv450::Simulator sim;
        sim.setRestartMs(100);
        // Like scripts/run: 9100, or the next free port but 9101, the
        // program's own receive port (the dialog takes 1 to 9999). 9100 is
        // held here where it can be, so that the way round it is the one taken.
        QTcpServer held;
        held.listen(QHostAddress::LocalHost, 9100);
        quint16 port = 9100;
        while (port < 10000 && (port == 9101 || !sim.listenTcp(port))) ++port;
        QVERIFY(sim.tcpSendPort() == port);
        ProgramOptions po;
        po.commandLine = "-Q";
        po.site << "LanListenAddress=127.0.0.1";
        auto p = vxtest::startOnPty(sim, std::move(po));
        QCOMPARE(int(Common.Interface), int(IfSerial));
        bool typed = false;
        QObject typeScope;  // no typing after the case ended (the dialog never came)
        QTimer::singleShot(50, &typeScope, [&] {
            auto* d = qobject_cast<DlgIFSet*>(QApplication::activeModalWidget());
            if (!d) return;
            QVERIFY(d->OptLANIF->isEnabled());
            d->OptLANIF->setChecked(true);
            const QStringList ip{"127", "0", "0", "1"};
            for (int i = 0; i < 4; ++i) d->TxtLANPrnIP[i]->setText(ip[i]);
            d->TxtLANSendPort->setText(QString::number(sim.tcpSendPort()));
            // The default receive port unless another program holds it here;
            // then a free one the dialog takes (a port above 9999 would make
            // it put back the default address).
            const quint16 receive = freeDialogPort(9101);
            QVERIFY(receive != 0);
            if (receive != 9101) d->TxtLANRecPort->setText(QString::number(receive));
            typed = true;
            d->CmdSet->click();
        });
        p->window().MnuSetInterface->trigger();
        QVERIFY(typed);
        QCOMPARE(int(Common.Interface), int(IfLAN));
        // Both sockets open without a word.
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(u'|')));
        QCOMPARE(p->window().link.LANProtRec->State(), int(SocketControl::sckListening));
        // Checked before anything is sent: no frame may leave the loopback.
        QCOMPARE(Common.LanPrinterIp, (std::array<qint16, 4>{127, 0, 0, 1}));
        QCOMPARE(int(Common.LanSendPortNumber), int(sim.tcpSendPort()));
        QVERIFY(p->window().link.LblLANPrinter->text().startsWith(QStringLiteral("IP=127.0.0.1\r\n")));

        p->boxes.clear();
        sim.clearLog();
        p->window().memsw.CmdMemSW[2]->click();
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(u'|')));
        QCOMPARE(vxtest::memSwViews(p->window().memsw),
                 (QStringList{"00000000", "11110000", "00000000", "00000000"}));
        const QList<QJsonObject> log = logOf(sim);
        QVERIFY(!log.isEmpty());
        for (const QJsonObject& e : log) QCOMPARE(e.value("via").toString(), QStringLiteral("tcp"));
    }

    // A writer whose connect failed reports no success.
    void failedConnectIsNoWrite()
    {
        Options o;
        o.printerPort = freePort();
        LanRig r(o);
        r.w().MnuSetModelCheck->setChecked(false);
        MemSwTab& t = r.w().memsw;
        r.program->boxes.script << vbOK;
        t.CmdMemSW[3]->click();
        QCOMPARE(r.titles(), (QStringList{"MemSW Data", "LAN ERROR!", "Print Data"}));
        QVERIFY(Common.CommError);
        QVERIFY(t.LblMemSWComment->text().isEmpty());
    }

    // The printer ends the connection just as a send starts (its close is
    // taken in by the dispatch that follows the connection check): the
    // "busy or Error" box, and the frame does not pass for sent.
    void printerClosesJustAsTheSendStarts()
    {
        RecordingPrinter printer;
        Options o;
        o.printerPort = printer.port();
        LanRig r(o);
        LANConnect();
        QVERIFY(Common.LanConnected);
        QVERIFY(r.w().isEnabled());
        // The send disables the window right after its first dispatch; the
        // close comes in with the next one.
        struct CloseOnDisable : QObject {
            bool armed = true;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (armed && e->type() == QEvent::EnabledChange && !Main().isEnabled()) {
                    armed = false;
                    QTimer::singleShot(0, [] { emit Main().link.LANProt->CloseEvent(); });
                }
                return false;
            }
        } closer;
        r.w().installEventFilter(&closer);
        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        r.w().removeEventFilter(&closer);
        QVERIFY(!closer.armed);
        QCOMPARE(r.titles(), QStringList{"Send Error"});
        QCOMPARE(r.program->boxes.boxes[0].text, QStringLiteral("LAN Port is busy or Error."));
        QVERIFY(Common.CommError);
        QVERIFY(printer.received.isEmpty());
        QVERIFY(r.w().isEnabled());
    }

    void nothingToSend_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("noPrinter");
        QTest::newRow("empty frame") << false << "" << false;
        QTest::newRow("empty frame, japanese") << true << "" << false;
        QTest::newRow("no printer chosen") << false << "1B40" << true;
    }
    void nothingToSend()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, frame);
        QFETCH(bool, noPrinter);
        Options o;
        o.japanese = japanese;
        LanRig r(o);
        Common.NoLanPrinter = noPrinter;
        Common.CommError = false;
        SendHex(frame);
        QCOMPARE(r.titles(), QStringList{"No LAN Printer"});
        const MsgBoxRequest b = r.program->boxes.boxes.first();
        QCOMPARE(b.text, japanese ? QStringLiteral("ＬＡＮプリンターが指定されていません")
                                  : QStringLiteral("LAN Printer is not selected."));
        QCOMPARE(b.style, unsigned(vbOKOnly | vbInformation));
        QVERIFY(!Common.CommError);
        QTest::qWait(50);
        QVERIFY(logOf(r.sim).isEmpty());
    }

    // An orderly close in the middle of a frame ends it silently; a reset is
    // a socket error with its box. Either way the frame does not pass for sent.
    void printerDropsTheLineMidFrame_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("orderly close") << false;
        QTest::newRow("reset") << true;
    }
    void printerDropsTheLineMidFrame()
    {
        QFETCH(bool, reset);
        RecordingPrinter printer(1500, false, 0, reset);
        Options o;
        o.printerPort = printer.port();
        o.ifTimeOut = 2;
        LanRig r(o);
        QElapsedTimer t;
        t.start();
        Common.CommError = false;
        SendHex(textFrame(10000));
        QVERIFY2(t.elapsed() < vxtest::kHangGuardMs, qPrintable(QString::number(t.elapsed())));
        if (reset) {
            QCOMPARE(r.titles(), QStringList{"LAN Error!"});
            const MsgBoxRequest b = r.program->boxes.boxes.first();
            QCOMPARE(b.text, QStringLiteral(" 10054  Connection reset by peer"));
            QCOMPARE(b.style, unsigned(vbOKOnly | vbExclamation));
            r.program->boxes.clear();
        } else {
            QVERIFY2(r.titles().isEmpty(), qPrintable(r.titles().join(u'|')));
        }
        QVERIFY(Common.CommError);  // the frame did not go out whole
        QVERIFY(printer.received.size() < 5000);
        QCOMPARE(r.w().link.ShpLANConnect[0]->fillColor(), Lamp::Red);
        QVERIFY(r.w().isEnabled());
        // The next send connects again.
        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(!Common.CommError);
        QCOMPARE(printer.connections, 2);
        QVERIFY(printer.received.endsWith("\x1b\x40"));
        QCOMPARE(r.w().link.ShpLANConnect[0]->fillColor(), Lamp::Green);
    }

    // Many sends, each ending another way (done, the line reset or closed in
    // mid-frame, no printer at all), leave no descriptor behind: neither the
    // connections nor their second descriptors.
    void noDescriptorLeftBehind()
    {
        Options o;
        o.ifTimeOut = 2;
        LanRig r(o);
        const quint16 simPort = r.sim.tcpSendPort();
        auto sendTo = [&](quint16 port, const QString& frame) {
            r.w().link.LANProt->RemotePort = port;
            Common.CommError = false;
            SendHex(frame);
            r.program->boxes.clear();
            return !Common.CommError;
        };
        const int before = openSockets();
        for (int i = 0; i < 6; ++i) {
            {
                RecordingPrinter printer(1500, false, 0, i % 2 == 0);
                QVERIFY(!sendTo(printer.port(), textFrame(10000)));
            }
            QVERIFY(!sendTo(freePort(), QStringLiteral("1B40")));
            QVERIFY(sendTo(simPort, QStringLiteral("1B40")));
        }
        QVERIFY2(vxtest::waitFor([&] { return openSockets() <= before; }, vxtest::kHangGuardMs),
                 qPrintable(QStringLiteral("%1 sockets before, %2 after").arg(before).arg(openSockets())));
    }

    void endlessReply()
    {
        LanRig r;
        r.sim.setFlood(-1);
        QElapsedTimer t;
        t.start();
        query(QStringLiteral("1D4901"), 7);
        QVERIFY2(t.elapsed() < vxtest::kHangGuardMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(r.titles().isEmpty());
        QVERIFY(!Common.ReceiveBuffer.isEmpty());
        QVERIFY(Common.ReceiveBuffer.startsWith(QStringLiteral("5555")));
        QVERIFY(Common.ReceiveBuffer.size() <= 2 * kLanReceiveBudget);
        QVERIFY(r.w().isEnabled());
        // The printer comes to its senses; the link works as before.
        r.sim.setFlood(0);
        query(QStringLiteral("1D4901"), 7);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }

    void chunkStalledPastTheTimeOut()
    {
        // The small send buffer comes by the site file.
        VX_NEED(vxtest::lackOfTrustedFolders());
        RecordingPrinter printer(-1, true, 1024);
        Options o;
        o.printerPort = printer.port();
        o.ifTimeOut = 1;
        o.site << "LanSendBufferSize=1024";
        LanRig r(o);
        QSignalSpy completes(r.w().link.LANProt, &SocketControl::SendCompleteEvent);
        QElapsedTimer t;
        t.start();
        Common.CommError = false;
        SendHex(textFrame(400000));  // 200 chunks: far more than the window takes
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 1000 && ms < vxtest::kHangGuardMs, qPrintable(QString::number(ms)));
        QVERIFY(completes.count() < 200);
        QVERIFY(r.titles().isEmpty());
        QVERIFY(Common.CommError);
        QVERIFY(r.w().isEnabled());
        QCOMPARE(r.w().link.LANProt->State(), int(SocketControl::sckClosed));
    }

    void sendSocketError()
    {
        LanRig r;
        emit r.w().link.LANProt->ErrorEvent(10054, QStringLiteral("Connection reset by peer"));
        QVERIFY(vxtest::waitFor([&] { return !r.titles().isEmpty(); }, vxtest::kHangGuardMs));
        QCOMPARE(r.titles(), QStringList{"LAN Error!"});
        const MsgBoxRequest b = r.program->boxes.boxes.first();
        QCOMPARE(b.text, QStringLiteral(" 10054  Connection reset by peer"));
        QCOMPARE(b.style, unsigned(vbOKOnly | vbExclamation));
        QVERIFY(Common.CommError);
        QVERIFY(Common.LanLinkDown);
        QCOMPARE(r.w().link.ShpLANConnect[0]->fillColor(), Lamp::Red);
        QCOMPARE(r.w().link.ShpLANConnect[1]->fillColor(), Lamp::Red);
        QCOMPARE(r.w().link.LANProtRec->State(), int(SocketControl::sckClosed));
        // The next send reconnects the send socket; the receive socket stays closed.
        r.program->boxes.clear();
        query(QStringLiteral("1D4901"), 7);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
        QVERIFY(r.titles().isEmpty());
        QCOMPARE(r.w().link.LANProtRec->State(), int(SocketControl::sckClosed));
        // Reopening the link starts it again.
        MnuViewCloseSignal_Click();
        MnuViewOpenSignal_Click();
        QCOMPARE(r.w().link.LANProtRec->State(), int(SocketControl::sckListening));
    }

    void receivePortInUse_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("english") << false;
        QTest::newRow("japanese") << true;
    }
    void receivePortInUse()
    {
        QFETCH(bool, japanese);
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        hrv450::Simulator sim;
        QVERIFY(sim.listenTcp(0));
        ProgramOptions o;
        o.commandLine = "-Q";
        o.japanese = japanese;
        o.activate = false;
        o.site << "LanListenAddress=127.0.0.1";
        Program p(std::move(o));
        Common.Interface = IfLAN;
        Common.LanPrinterIp = {127, 0, 0, 1};
        Common.LanSendPortNumber = sim.tcpSendPort();
        Common.LanReceivePortNumber = squatter.serverPort();
        p.window().show();
        QVERIFY(vxtest::waitFor([&] { return p.boxes.titles().contains("LAN Receive Port Error!"); }, vxtest::kHangGuardMs));
        const MsgBoxRequest b = p.boxes.boxes.last();
        QVERIFY2(b.text.startsWith(QStringLiteral(" 10048  ")), qPrintable(b.text));
        QCOMPARE(b.style, unsigned(vbOKOnly | vbExclamation));
        QVERIFY(Common.CommError);
        QCOMPARE(p.window().link.ShpLANConnect[1]->fillColor(), Lamp::Red);
        // Frames still go out on the send socket.
        p.boxes.clear();
        query(QStringLiteral("1D4901"), 7);
        QCOMPARE(Common.ReceiveBuffer, QStringLiteral("75"));
    }
};

QTEST_MAIN(TestLanE2E)
#include "tst_lan_e2e.moc"
