// The simulated printer over a real pseudo-terminal, over TCP on 127.0.0.1,
// and as the hrv450-sim executable.
#include "HangGuard.h"
#include "Machine.h"
#include "hrv450/simulator.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using hrv450::Simulator;

namespace {

// fromHex skips characters that are not hex digits, so a mistyped literal is not reported but
// gives other bytes.
QByteArray hx(const char* s) { return QByteArray::fromHex(s); }

// A serial client as the program opens one: raw, no echo, no translation.
struct SerialClient {
    int fd = -1;
    // A failed open leaves fd at -1 instead of reporting anything, so a case that wants a clear
    // message checks fd itself. The object owns the descriptor and must not be copied, or both
    // copies would close it.
    explicit SerialClient(const QString& path)
    {
        // O_NONBLOCK lets read() poll without stalling the event loop, and O_NOCTTY keeps the
        // terminal from becoming the test's controlling terminal.
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        termios t{};
        tcgetattr(fd, &t);
        // In line mode a terminal holds input back until a line ends, so a one-byte reply would
        // not be delivered. With echo on, replies would also go back to the simulator as input.
        cfmakeraw(&t);
        cfsetispeed(&t, B19200);
        cfsetospeed(&t, B19200);
        tcsetattr(fd, TCSANOW, &t);
    }
    ~SerialClient()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The whole array must go out in one call. A short write or a full terminal buffer gives
    // false; nothing is retried.
    bool write(const QByteArray& b) { return ::write(fd, b.constData(), size_t(b.size())) == b.size(); }
    // Reads until `want` bytes came or `ms` passed, keeping the event loop going.
    QByteArray read(qsizetype want, int ms = 3000)
    {
        QByteArray got;
        QDeadlineTimer deadline(ms);
        // The simulator usually lives in this same thread, so it can answer only while qWait runs
        // the event loop; a blocking read would wait for a reply that can't be made. End of file
        // and errors are treated like silence and run into the deadline.
        while (got.size() < want && !deadline.hasExpired()) {
            char buf[512];
            // Takes whatever is there, up to 512 bytes, even beyond `want`. With want 3 and 5
            // bytes waiting the result has 5, so a comparison with the expected reply also catches
            // surplus bytes.
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, qsizetype(n));
            else
                QTest::qWait(5);
        }
        return got;
    }
};

// Without log lines, or with a last line that isn't a JSON object, the result is an empty object,
// whose values read as empty strings and zeros.
QJsonObject lastLog(const Simulator& sim)
{
    const QStringList lines = sim.logLines();
    return lines.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

// An unset and an empty variable both give an empty string, on which executable() skips.
QString simBinary()
{
    const QByteArray env = qgetenv("HRV450_SIM_BIN");
    return env.isEmpty() ? QString() : QString::fromLocal8Bit(env);
}

} // namespace

// Apart from executable(), which starts a separate process, the cases run a Simulator in the
// test's own thread. Both ends then share one event loop, so waits must go through qWait or the
// QTRY macros. Qt Test runs the slots in the order declared and calls a slot once per row of its
// _data partner.
class TstSimTransport : public QObject {
    Q_OBJECT
private slots:
    void ptyRoundTrip_data();
    void ptyRoundTrip();
    void ptyClientReopensAndPortDisappears();
    void ptyPowerOnNoticeAfterRestart_data();
    void ptyPowerOnNoticeAfterRestart();
    void ptyClosedFromLogSignal();
    void ptyEndlessReplyStopsWhenFloodEnds();
    void tcpRoundTrip();
    void tcpCommandSpansConnections();
    void tcpReplyTarget();
    void tcpEndlessReplyIsBounded();
    void executable_data();
    void executable();
};

void TstSimTransport::ptyRoundTrip_data()
{
    QTest::addColumn<QByteArray>("modelId");
    QTest::addColumn<QByteArray>("send");
    // Bytes per write; 0 sends everything in a single write. An empty modelId leaves the
    // simulator's default in place.
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("GS I 1 byte by byte") << QByteArray() << hx("1D4901") << 1 << hx("75");
    // Four 7-byte queries in one write must yield four 11-byte replies in the same order, 44 bytes
    // in all.
    QTest::newRow("four switch reads at once")
        << QByteArray() << hx("1D2845020004011D2845020004021D2845020004031D284502000404") << 0
        << hx("3721303030303030303000372130303030313131310037213030303030303030003721303030303030303000");
    // CR and LF pass both ways untranslated, and nothing is echoed.
    QTest::newRow("CR LF in the reply") << hx("0D0A") << hx("1D4901") << 1 << hx("0D0A");
    // Pieces of 2 cut the six bytes into 0D0A, 0D1D and 4901, so the middle write holds the end of
    // the text and the start of the query.
    QTest::newRow("CR LF text before a query") << QByteArray() << hx("0D0A0D1D4901") << 2 << hx("75");
}

void TstSimTransport::ptyRoundTrip()
{
    QFETCH(QByteArray, modelId);
    QFETCH(QByteArray, send);
    QFETCH(int, piece);
    QFETCH(QByteArray, reply);

    Simulator sim;
    if (!modelId.isEmpty())
        sim.setModelId(modelId);
    QString path, error;
    QVERIFY2(sim.startPty(&path, &error), qPrintable(error));
    QVERIFY(path.startsWith(QLatin1String("/dev/pts/")));
    SerialClient client(path);
    QVERIFY2(client.fd >= 0, strerror(errno));

    if (piece <= 0) {
        QVERIFY(client.write(send));
    } else {
        // mid() shortens the last piece when the length is no multiple of `piece`.
        for (qsizetype i = 0; i < send.size(); i += piece) {
            QVERIFY(client.write(send.mid(i, piece)));
            // Gives the simulator time to read this piece on its own; without the pause the writes
            // could merge and the split would go untested.
            QTest::qWait(10);
        }
    }
    QCOMPARE(client.read(reply.size()), reply);
    // Nothing more arrives (no echo of the query).
    QCOMPARE(client.read(1, 100), QByteArray());

    const QStringList lines = sim.logLines();
    QVERIFY(!lines.isEmpty());
    bool sawText = false;
    // Text is logged in "print" entries. For the row with leading text the entry must hold all of
    // 0D0A0D, although those bytes came in two writes.
    for (const QString& l : lines) {
        const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
        QCOMPARE(o.value("via").toString(), QStringLiteral("pty"));
        if (o.value("family").toString() == QLatin1String("print")) {
            QCOMPARE(o.value("hex").toString(), QStringLiteral("0D0A0D"));
            sawText = true;
        }
    }
    // Holds in both directions: leading text must have been logged, and rows without it must not
    // show a print entry.
    QCOMPARE(sawText, send.startsWith(hx("0D0A")));
}

void TstSimTransport::ptyClientReopensAndPortDisappears()
{
    Simulator sim;
    QString path;
    QVERIFY(sim.startPty(&path));
    {
        // The inner block closes the first client before the second opens the same path.
        SerialClient first(path);
        QVERIFY(first.write(hx("1D4901")));
        QCOMPARE(first.read(1), hx("75"));
    }
    QTest::qWait(50);  // the simulator sees the client gone and must not spin or hang up
    SerialClient second(path);
    QVERIFY(second.fd >= 0);
    QVERIFY(second.write(hx("1D4902")));
    QCOMPARE(second.read(1), hx("03"));

    sim.closePty();
    QVERIFY(!sim.ptyOpen());
    // The second client still holds its end when the simulator closes the port. poll reports
    // POLLHUP and POLLERR even though only POLLIN is asked for.
    pollfd p{second.fd, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 1000), 1);
    QVERIFY(p.revents & (POLLHUP | POLLERR));
    char c;
    // Either end of file (0) or an error (-1) will do; only data would be wrong.
    QVERIFY(::read(second.fd, &c, 1) <= 0);
}

void TstSimTransport::ptyPowerOnNoticeAfterRestart_data()
{
    QTest::addColumn<QString>("switch1");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("bit 1-1 OFF: notice sent") << QStringLiteral("00000000") << hx("3B3100");
    QTest::newRow("bit 1-1 ON: no notice") << QStringLiteral("10000000") << QByteArray();
}

void TstSimTransport::ptyPowerOnNoticeAfterRestart()
{
    QFETCH(QString, switch1);
    QFETCH(QByteArray, after);
    Simulator sim;
    // Well below the 500 ms that the second read waits, so a notice sent after the restart falls
    // inside that window.
    sim.setRestartMs(100);
    sim.setPowerOnNotice(true);
    sim.state().setMemSwitchText(1, switch1);
    QString path;
    QVERIFY(sim.startPty(&path));
    SerialClient client(path);
    QVERIFY(client.write(hx("1D2845030001494E1D28450400024F5554")));
    QCOMPARE(client.read(3, 1000), hx("372000"));
    // The OFF row returns as soon as its three bytes are in. The ON row sits out the full 500 ms,
    // which is what shows that no notice comes.
    QCOMPARE(client.read(3, 500), after);
    QVERIFY(!sim.isRestarting());
}

void TstSimTransport::ptyClosedFromLogSignal()
{
    Simulator sim;
    QString path;
    QVERIFY(sim.startPty(&path));
    // Closes the port from inside the simulator's own signal, while it may still be working
    // through what it read. The ptyOpen test keeps later log entries, such as the one from feed()
    // below, from closing again.
    connect(&sim, &Simulator::commandLogged, &sim, [&sim] {
        if (sim.ptyOpen())
            sim.closePty();
    });
    SerialClient client(path);
    // Three queries and 10000 bytes of text, so input is still left when the first log entry
    // closes the port.
    QVERIFY(client.write(hx("1D49011D49021D4903") + QByteArray(10000, 'A')));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.ptyOpen(), vxtest::kHangGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(sim.logLines().size() >= 1, vxtest::kHangGuardMs);
    // The simulator is still usable afterwards.
    QCOMPARE(sim.feed(hx("1D4901")), hx("75"));
    // The port can be opened again after such a close; path receives the new terminal's name.
    QVERIFY(sim.startPty(&path));
}

void TstSimTransport::ptyEndlessReplyStopsWhenFloodEnds()
{
    Simulator sim;
    QString path;
    QVERIFY(sim.startPty(&path));
    SerialClient client(path);
    // -1 makes the reply endless, 0 turns the junk off again.
    sim.setFlood(-1);
    QVERIFY(client.write(hx("1D4901")));
    const QByteArray junk = client.read(100000, 5000);
    QVERIFY(junk.size() >= 100000);
    // Equal counts mean that each byte received is 0x55, so no ordinary reply got mixed into the
    // junk.
    QCOMPARE(junk.count('\x55'), junk.size());
    sim.setFlood(0);
    // What was already in the terminal drains; then nothing more comes.
    while (!client.read(1, 200).isEmpty())
        client.read(1 << 20, 50);
    QCOMPARE(client.read(1, 300), QByteArray());
    // With the flood off the same query gets its normal one-byte answer again.
    QVERIFY(client.write(hx("1D4901")));
    QCOMPARE(client.read(1), hx("75"));
}

void TstSimTransport::tcpRoundTrip()
{
    VX_NEED(vxtest::lackOfLoopback());
    Simulator sim;
    QString error;
    // Port 0 lets the system choose a free one, so test runs side by side don't collide;
    // tcpSendPort() tells which it was.
    QVERIFY2(sim.listenTcp(0, &error), qPrintable(error));
    QVERIFY(sim.tcpSendPort() != 0);

    QTcpSocket client;
    QByteArray got;
    // TCP may split or join replies, so they are gathered and the comparisons below are against
    // everything received so far.
    connect(&client, &QTcpSocket::readyRead, this, [&] { got += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, sim.tcpSendPort());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, vxtest::kHangGuardMs);
    // A user-setting session and a read in one frame, as the LAN link sends it.
    client.write(hx("1D2845030001494E1D28450A00030130303030303031311D28450400024F5554"));
    QTRY_COMPARE_WITH_TIMEOUT(got, hx("372000"), vxtest::kHangGuardMs);
    // Ends the restart at once instead of waiting for it to run out, so the read that follows gets
    // its answer.
    sim.finishRestart();
    client.write(hx("1D284502000401"));
    QTRY_COMPARE_WITH_TIMEOUT(got, hx("372000") + hx("3721303030303030313100"), vxtest::kHangGuardMs);
    // The digits travel in the opposite order to the text form: 00000011 is written and read back
    // on the wire, while memSwitchText, which puts bit 1 first, gives 11000000.
    QCOMPARE(sim.state().memSwitchText(1), QStringLiteral("11000000"));
    QCOMPARE(lastLog(sim).value("via").toString(), QStringLiteral("tcp"));
}

void TstSimTransport::tcpCommandSpansConnections()
{
    VX_NEED(vxtest::lackOfLoopback());
    // The LAN link opens one connection per frame, so the registration of an NV
    // bit image arrives over many connections; the printer has one input stream.
    Simulator sim;
    QVERIFY(sim.listenTcp(0));
    // The cuts fall inside the command. The last three frames carry the image data, 1 + 6 + 1 = 8
    // bytes, which must come out joined.
    const QList<QByteArray> frames = {hx("0D0A1C7101"), hx("01000100"), hx("FF"), QByteArray(6, '\x81'), hx("00")};
    for (const QByteArray& f : frames) {
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, sim.tcpSendPort());
        QTRY_COMPARE_WITH_TIMEOUT(c.state(), QAbstractSocket::ConnectedState, vxtest::kHangGuardMs);
        c.write(f);
        QTRY_COMPARE_WITH_TIMEOUT(c.bytesToWrite(), 0, vxtest::kHangGuardMs);
        // TCP keeps no order between separate connections. The pause lets the simulator read this
        // frame before the next connection brings more.
        QTest::qWait(20);
        c.disconnectFromHost();
    }
    QTRY_COMPARE_WITH_TIMEOUT(sim.state().nvImages.size(), 1, vxtest::kHangGuardMs);
    QCOMPARE(sim.state().nvImages[0].data, hx("FF") + QByteArray(6, '\x81') + hx("00"));
}

void TstSimTransport::tcpReplyTarget()
{
    VX_NEED(vxtest::lackOfLoopback());
    QTcpServer receive;
    QVERIFY(receive.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* back = nullptr;
    QByteArray gotBack;
    connect(&receive, &QTcpServer::newConnection, this, [&] {
        back = receive.nextPendingConnection();
        connect(back, &QTcpSocket::readyRead, this, [&] { gotBack += back->readAll(); });
        // Bytes that came before readyRead was connected would raise no further signal by
        // themselves, so they are fetched here.
        gotBack += back->readAll();
    });

    Simulator sim;
    QVERIFY(sim.listenTcp(0));
    // From here on replies go to this port as well as back over the connection that asked; the
    // checks below expect the same bytes on both.
    sim.setTcpReplyTarget(receive.serverPort());
    QTcpSocket client;
    QByteArray got;
    connect(&client, &QTcpSocket::readyRead, this, [&] { got += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, sim.tcpSendPort());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, vxtest::kHangGuardMs);
    client.write(hx("1D4901"));
    QTRY_COMPARE_WITH_TIMEOUT(got, hx("75"), vxtest::kHangGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(gotBack, hx("75"), vxtest::kHangGuardMs);
    client.write(hx("1D4903"));
    // gotBack keeps growing: 75 from the first query, then 10 from this one.
    QTRY_COMPARE_WITH_TIMEOUT(gotBack, hx("7510"), vxtest::kHangGuardMs);
    QCOMPARE(got, hx("7510"));
}

void TstSimTransport::tcpEndlessReplyIsBounded()
{
    VX_NEED(vxtest::lackOfLoopback());
    Simulator sim;
    QVERIFY(sim.listenTcp(0));
    sim.setFlood(-1);
    QTcpSocket client;
    // At this size QTcpSocket stops taking data from the system, so the pressure reaches the
    // simulator's sending side.
    client.setReadBufferSize(64 * 1024);  // a peer that stops reading
    client.connectToHost(QHostAddress::LocalHost, sim.tcpSendPort());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, vxtest::kHangGuardMs);
    client.write(hx("1D4901"));
    // The junk fills the peer's buffer, however late either side runs (the
    // bound only guards against a hang).
    QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), 64 * 1024, vxtest::kHangGuardMs);
    // The simulator keeps serving other work while the junk waits.
    QCOMPARE(sim.feed(hx("1D4901")), hx("75"));
    QCOMPARE(lastLog(sim).value("replyLen").toInt(), 0);
    client.abort();
}

void TstSimTransport::executable_data()
{
    QTest::addColumn<QString>("existing");  // what PATH is before the start
    QTest::addColumn<bool>("starts");
    QTest::newRow("no file") << QString() << true;
    QTest::newRow("stale symbolic link") << QStringLiteral("link") << true;
    QTest::newRow("regular file is not replaced") << QStringLiteral("file") << false;
}

void TstSimTransport::executable()
{
    QFETCH(QString, existing);
    QFETCH(bool, starts);
    const QString bin = simBinary();
    if (bin.isEmpty())
        QSKIP("HRV450_SIM_BIN not set (run through ctest)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyHRV"));
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    // The target is never created, so the link dangles as one left by an earlier run would.
    if (existing == QLatin1String("link"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), link));
    if (existing == QLatin1String("file")) {
        QFile f(link);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }

    // Declared after dir and so destroyed first: if a check fails early, QProcess kills the
    // simulator before the folder is removed.
    QProcess p;
    p.start(bin, {"--pty-link", link, "--tcp-send-port", "0", "--log", log, "--restart-ms", "100", "--model-id", "75"});
    QVERIFY(p.waitForStarted());
    // A refused start must end with an error code, say why and leave the file's content alone.
    if (!starts) {
        QVERIFY(p.waitForFinished(vxtest::kHangGuardMs));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("not a symbolic link"));
        QFile f(link);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        return;
    }

    QByteArray out;
    QDeadlineTimer deadline(5000);
    // Output can arrive in fragments, so it is collected until the serial line shows up or 5
    // seconds are over.
    while (!out.contains("hrv450-sim: serial on /dev/pts/") && !deadline.hasExpired()) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    QVERIFY2(out.contains("hrv450-sim: serial on /dev/pts/"), out.constData());
    // The link is made last: whoever waits for it finds the TCP port served.
    QVERIFY2(out.contains("hrv450-sim: tcp on 127.0.0.1:") &&
                 out.indexOf("hrv450-sim: tcp on") < out.indexOf("hrv450-sim: serial on"),
             out.constData());
    QVERIFY(out.contains("(" + QFile::encodeName(link) + ")"));
    QVERIFY(QFileInfo(link).isSymLink());

    // Opening the link leads to the terminal device behind it, as for a program configured with
    // the link's path.
    SerialClient client(link);
    QVERIFY(client.fd >= 0);
    QVERIFY(client.write(hx("1D4901")));
    QCOMPARE(client.read(1), hx("75"));

    p.terminate();  // SIGTERM
    QVERIFY(p.waitForFinished(vxtest::kHangGuardMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // exists() follows a link and is false for a dangling one too, so isSymLink() is needed to
    // show that the link itself is gone.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The query above was the only one, so it is the first entry. value(0) gives an empty array if
    // the log has no lines, and the comparisons then fail without a crash.
    const QJsonObject o = QJsonDocument::fromJson(lines.value(0)).object();
    QCOMPARE(o.value("family").toString(), QStringLiteral("GS I"));
    QCOMPARE(o.value("reply").toString(), QStringLiteral("75"));
}

// Runs with a QCoreApplication, which supplies the event loop that sockets and timers need but
// requires no display.
QTEST_GUILESS_MAIN(TstSimTransport)
#include "tst_sim_transport.moc"
