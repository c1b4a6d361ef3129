// The print-queue link through a real CUPS scheduler of the test's own (its
// configuration, spool and socket in a temporary folder), with a raw queue
// whose device is the simulated printer on 127.0.0.1; and through a fake
// scheduler on 127.0.0.1 for answers a real one gives only by chance (late,
// or never because it went away after it took the document).
#include "TestSupport.h"
#include "cups/AnswerLoss.h"
#include "cups/FakeScheduler.h"

#include "hrv450/simulator.h"
#include "link/DlgIFSet.h"
#include "link/Dispatch.h"
#include "link/LinkControl.h"
#include "link/WinDCont.h"
#include "platform/PrintQueue.h"
#include "platform/core/EndSignals.h"
#include "settings/MemSwTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>
#include <thread>

using namespace vx;
using vxtest::FakeScheduler;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
// The host name "slowcups" stands for 127.0.0.1, found only after a name
// server took this long: a look-up inside the library's connect that its
// time-out callback has no say in.
std::atomic<int> g_slowLookUpMs{0};
}  // namespace

// Every look-up of this process goes through here (the library's as well);
// all but "slowcups" go straight to the C library's.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res)
{
    using LookUp = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<LookUp>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, "slowcups") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_slowLookUpMs.load()));
        node = "127.0.0.1";
    }
    return real(node, service, hints, res);
}

namespace {
const QString kScript = QStringLiteral(VELNORIX_SOURCE_DIR "/tests/e2e/cups/private-cupsd.sh");

bool runScript(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{kScript} + args);
    const bool ok = p.waitForFinished(vxtest::kHangGuardMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// The bytes the simulated printer received, in the order it logged them.
QString loggedHex(hrv450::Simulator& sim)
{
    QString hex;
    for (const QString& line : sim.logLines())
        hex += QJsonDocument::fromJson(line.toUtf8()).object().value("hex").toString();
    return hex;
}

// The jobs of the private scheduler that are not completed (lpstat -o).
QString pendingJobs()
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    p.waitForFinished(vxtest::kHangGuardMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
}  // namespace

// In a case: skips it (a skip must return from the case itself, so this is
// no function) where the private scheduler is not to be had; see schedulerLack.
#define needScheduler(...) VX_NEED(schedulerLack(__VA_ARGS__))

class TestCupsE2E : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vxcups-XXXXXX")};
    QString m_skip;
    quint16 m_tcpPort = 0;  // the private scheduler's port on 127.0.0.1
    hrv450::Simulator* m_sim = nullptr;

    // What a case uses of the private scheduler: its socket file only; also
    // 127.0.0.1, where its queues print to and the fake scheduler listens;
    // also its printing (a job that reaches the printer).
    enum class Use { Socket, Loopback, Printing };
    // What keeps a case from the private scheduler: it cannot start here,
    // the loopback is not up, or its backends cannot run: as root it runs them
    // as user lp, which root only inside a user namespace cannot become.
    QString schedulerLack(Use use = Use::Loopback) const
    {
        if (!m_skip.isEmpty()) return m_skip;
        if (use == Use::Socket) return {};
        if (const QString lack = vxtest::lackOfLoopback(); !lack.isEmpty()) return lack;
        if (use == Use::Printing && !vxtest::lackOfOrdinaryUser().isEmpty())
            return vxtest::lackOfOrdinaryUser() + QStringLiteral(" (the private scheduler runs its backends as user lp)");
        return {};
    }
    void addQueue(const QString& name, const QString& uri)
    {
        QString out;
        QVERIFY2(runScript({"add", m_dir.path(), name, uri}, &out), qPrintable(out));
    }
    void removeQueue(const QString& name) { runScript({"remove", m_dir.path(), name}); }
    qint64 schedulerPid()
    {
        QFile f(m_dir.filePath(QStringLiteral("cupsd.pid")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }
    static QString boxHead(bool japanese)
    {
        return japanese ? QStringLiteral("Ｗｉｎｄｏｗｓドライバへデータを送信できませんでした。")
                        : QStringLiteral("Failed to send data to Windows driver.");
    }
    static QString silentLine(bool japanese)
    {
        return japanese ? QStringLiteral("印刷システムが1秒以内に応答しませんでした。")
                        : QStringLiteral("the printing system did not answer within 1 s");
    }
    static QString lostLine(bool japanese)
    {
        return japanese ? QStringLiteral("文書を送る前に印刷システムとの接続が切れました。")
                        : QStringLiteral("the connection to the printing system was lost before the document was sent");
    }
    static QString unconfirmedLine(bool japanese)
    {
        return japanese ? QStringLiteral("印刷システムはデータを受け取りましたが、受け取りを確認していません。"
                                         "もう一度送信する前にプリンターを確認してください。")
                        : QStringLiteral("The printing system took the data without confirming it: check the "
                                         "printer before sending again.");
    }
    // Until the private scheduler has printed every job it holds (an earlier
    // case's), then the printer's log starts empty.
    void idlePrinter()
    {
        QVERIFY2(vxtest::waitFor([] { return pendingJobs().isEmpty(); }), qPrintable(pendingJobs()));
        QTest::qWait(200);
        m_sim->clearLog();
    }
    // Until no exchange of a run given up on is left (its cleanup ended).
    static bool workersEnded(int ms = vxtest::kHangGuardMs)
    {
        return vxtest::waitFor([] { return CupsPrintQueue::workersAlive() == 0; }, ms);
    }
    // The one "Print Error!" box, as the link shows it.
    static MsgBoxRequest printErrorBox(Program& p)
    {
        const QStringList titles = p.boxes.titles();
        if (titles.count(QStringLiteral("Print Error!")) != 1) {
            qWarning("boxes: %s", qPrintable(titles.join(" / ")));
            return {};
        }
        return p.boxes.boxes[titles.indexOf(QStringLiteral("Print Error!"))];
    }
    // The program on the driver link, shown and through its first activation.
    static bool showOnDriverLink(Program& p)
    {
        Common.Interface = IfWinDriver;
        p.window().show();
        return vxtest::waitFor([] { return !Common.StartUpMode; });
    }
    // The program on the driver link to the queue hrv450 (the simulated
    // printer), shown, its boxes cleared; null when it did not get there.
    std::unique_ptr<Program> driverProgram(bool japanese = false)
    {
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        ProgramOptions o;
        o.activate = false;
        o.japanese = japanese;
        auto p = std::make_unique<Program>(std::move(o));
        if (!showOnDriverLink(*p)) return nullptr;
        p->boxes.clear();
        return p;
    }
    // Set Switches on the memory switch tab, its question answered OK.
    static MemSwTab& setSwitches(Program& p)
    {
        MemSwTab& t = p.window().memsw;
        p.window().MnuSetModelCheck->setChecked(false);  // the driver link cannot read the model
        p.boxes.script << vbOK;
        t.CmdMemSW[3]->click();
        return t;
    }

private slots:
    void initTestCase()
    {
        m_sim = new hrv450::Simulator(this);
        QVERIFY(m_sim->listenTcp(0));
        if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/bin"}).isEmpty()) {
            m_skip = QStringLiteral("cupsd is not installed (scripts/bootstrap installs it)");
            return;
        }
        {
            QTcpServer probe;  // a port free now, for the scheduler to listen on as well
            if (probe.listen(QHostAddress::LocalHost, 0)) m_tcpPort = probe.serverPort();
        }
        if (m_tcpPort) qputenv("PRIVATE_CUPSD_PORT", QByteArray::number(m_tcpPort));
        QString out;
        const bool started = runScript({"start", m_dir.path(), QString::number(QCoreApplication::applicationPid())}, &out);
        qunsetenv("PRIVATE_CUPSD_PORT");
        if (!started) {
            m_skip = QStringLiteral("the private CUPS scheduler cannot start here: ") + out.trimmed();
            return;
        }
        qputenv("CUPS_SERVER", (m_dir.path() + QStringLiteral("/cups.sock")).toLocal8Bit());
    }

    void cleanupTestCase()
    {
        if (m_skip.isEmpty()) runScript({"stop", m_dir.path()});
        qunsetenv("CUPS_SERVER");
    }

    void printerList()
    {
        needScheduler(Use::Socket);
        const QString uri = QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort());
        addQueue("hrv450", uri);
        addQueue("spare", "socket://127.0.0.1:9");
        const auto list = CupsPrintQueue().printers(7);
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        const InstalledPrinter first = list->first();
        QCOMPARE(first.deviceName, QStringLiteral("hrv450"));
        QCOMPARE(first.port, uri);
        QVERIFY2(!first.driverName.isEmpty(), "the queue has a make and model");

        Program p;
        QVERIFY(!Common.NoDriverPrinter);
        QCOMPARE(Common.DriverPrinter, QStringLiteral("hrv450"));
        DlgIFSet d;
        QCOMPARE(d.CboPrinters->count(), 2);
        QCOMPARE(d.CboPrinters->itemText(0), QStringLiteral("hrv450"));
        QCOMPARE(d.CboPrinters->itemText(1), QStringLiteral("spare"));
        QCOMPARE(d.LblDriverName->text(), "(" + first.driverName + ")");
        QCOMPARE(d.LblDriverPort->text(), uri);
        QVERIFY(d.OptDriverIF->isEnabled());
        removeQueue("spare");
    }

    void eachFrameIsOneRawJob_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("reset and text") << "1B40484C3435300A";
        QTest::newRow("empty frame") << "";
        QTest::newRow("high bytes and a lead byte") << "82A0B1FF800A";
    }
    void eachFrameIsOneRawJob()
    {
        QFETCH(QString, frame);
        needScheduler(Use::Printing);
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        ProgramOptions o;
        o.activate = false;
        Program p(std::move(o));
        QVERIFY(showOnDriverLink(p));
        QCOMPARE(p.boxes.titles(), QStringList{"Windows Driver use"});
        QCOMPARE(p.window().link.LblUSBCondition->text(),
                 QStringLiteral("hrv450\r\nsocket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));

        int connections = 0;
        auto counter = connect(m_sim, &hrv450::Simulator::transportEvent, this, [&](const QString& e) {
            if (e.startsWith(QStringLiteral("tcp connection from"))) ++connections;
        });
        m_sim->clearLog();
        Common.CommError = false;
        SendHex(frame);
        QVERIFY(!Common.CommError);
        const QString expected = QStringLiteral("0D0A") + frame;
        QVERIFY2(vxtest::waitFor([&] { return loggedHex(*m_sim) == expected; }),
                 qPrintable("printer saw " + loggedHex(*m_sim)));
        QTest::qWait(300);  // nothing more follows
        QCOMPARE(loggedHex(*m_sim), expected);
        QCOMPARE(connections, 1);
        disconnect(counter);
        QCOMPARE(p.boxes.titles(), QStringList{"Windows Driver use"});
    }

    // A job the scheduler does not take is no send: the window says why and
    // never "Sent MemSW Data", and the printer gets nothing.
    void refusedJobIsNoSend_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("reason");
        QTest::newRow("queue rejecting") << "reject" << false << "not accepting jobs";
        QTest::newRow("queue rejecting, Japanese") << "reject" << true << "not accepting jobs";
        QTest::newRow("queue gone") << "remove" << false << "The printer or class does not exist.";
        QTest::newRow("no permission") << "forbid" << false << "Forbidden";
        QTest::newRow("no scheduler") << "no scheduler" << false << "no print scheduler answers";
    }
    void refusedJobIsNoSend()
    {
        QFETCH(QString, how);
        QFETCH(bool, japanese);
        QFETCH(QString, reason);
        needScheduler();
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        const QByteArray server = qgetenv("CUPS_SERVER");
        QTemporaryDir empty;
        auto restore = qScopeGuard([&] {
            qputenv("CUPS_SERVER", server);
            runScript({"accept", m_dir.path(), "hrv450"});
            runScript({"permit", m_dir.path(), "hrv450"});
        });
        ProgramOptions o;
        o.activate = false;
        o.japanese = japanese;
        Program p(std::move(o));
        QVERIFY(showOnDriverLink(p));
        p.boxes.clear();
        m_sim->clearLog();

        if (how == QLatin1String("no scheduler"))
            qputenv("CUPS_SERVER", (empty.path() + QStringLiteral("/cups.sock")).toLocal8Bit());
        else
            QVERIFY(runScript({how, m_dir.path(), "hrv450"}));

        MemSwTab& t = setSwitches(p);
        QVERIFY(Common.CommError);
        QVERIFY(t.LblMemSWComment->text() != QStringLiteral("Sent MemSW Data"));
        QVERIFY2(p.boxes.titles().count(QStringLiteral("Print Error!")) == 1, qPrintable(p.boxes.titles().join(" / ")));
        const MsgBoxRequest box = p.boxes.boxes[p.boxes.titles().indexOf(QStringLiteral("Print Error!"))];
        QCOMPARE(box.icon(), unsigned(vbExclamation));
        QCOMPARE(box.buttons(), unsigned(vbOKOnly));
        const QString head = boxHead(japanese);
        QVERIFY2(box.text.startsWith(head + QStringLiteral("\r\nhrv450 : ")), qPrintable(box.text));
        QVERIFY2(box.text.size() > head.size() + 11, "the print system's reason follows");
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QTest::qWait(300);
        QCOMPARE(loggedHex(*m_sim), QString());
    }

    // A scheduler that does not answer (stopped, hung, behind a dead
    // network) is a failed send after the interface time-out, and the window
    // keeps serving its events meanwhile; a second send does not pile up
    // threads, and the program still ends at once.
    void silentSchedulerIsFailedSend_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("reason");
        QTest::newRow("English") << false << "the printing system did not answer within 2 s";
        QTest::newRow("Japanese") << true << "印刷システムが2秒以内に応答しませんでした。";
    }
    void silentSchedulerIsFailedSend()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, reason);
        needScheduler();
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        ProgramOptions o;
        o.activate = false;
        o.japanese = japanese;
        Program p(std::move(o));
        QVERIFY(showOnDriverLink(p));
        p.boxes.clear();
        m_sim->clearLog();
        Common.IfTimeOut = 2;

        const QString before = pendingJobs();
        const qint64 pid = schedulerPid();
        QVERIFY(pid > 0);
        auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        vxtest::TimerTicks ticks(100);

        for (int send = 1; send <= 2; ++send) {
            p.boxes.clear();
            ticks.count = 0;
            QElapsedTimer t;
            t.start();
            MemSwTab& tab = setSwitches(p);
            const qint64 took = t.elapsed();
            QVERIFY(Common.CommError);
            QVERIFY(tab.LblMemSWComment->text() != QStringLiteral("Sent MemSW Data"));
            const MsgBoxRequest box = printErrorBox(p);
            QCOMPARE(box.text, boxHead(japanese) + QStringLiteral("\r\nhrv450 : ") + reason);
            QCOMPARE(box.icon(), unsigned(vbExclamation));
            // At least the time-out; the scheduler stays stopped throughout, so
            // the box came from the program's own time-out, not from an answer.
            QVERIFY2(took >= 1900, qPrintable(QString::number(took)));
            // A window held in the call would serve one late tick at most.
            QVERIFY2(ticks.count >= 2, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks.count).arg(took)));
            QVERIFY2(CupsPrintQueue::workersAlive() <= 1, qPrintable(QString::number(CupsPrintQueue::workersAlive())));
        }
        // The window's close does not wait for the runs given up (the end of
        // the process does, and says so).
        const QByteArray said = vxtest::stderrOf([&] { p.exit(); });
        QVERIFY2(!said.contains("VELNORIX: waiting up to"), said.constData());

        // Answering again, the scheduler prints nothing of what was given up,
        // and the job whose number it gives late is cancelled.
        resume.dismiss();
        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
        QTest::qWait(1000);
        QCOMPARE(loggedHex(*m_sim), QString());
        QVERIFY(workersEnded());
        QVERIFY2(vxtest::waitFor([&] { return pendingJobs() == before; }), qPrintable(pendingJobs()));
    }

    // The interface dialog's printer list waits no longer than the
    // interface time-out either, the window serving its events meanwhile.
    void silentSchedulerListsNoPrinter()
    {
        needScheduler();
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        ProgramOptions o;
        o.activate = false;
        Program p(std::move(o));
        QVERIFY(!Common.NoDriverPrinter);
        Common.IfTimeOut = 1;
        const qint64 pid = schedulerPid();
        QVERIFY(pid > 0);
        auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        vxtest::TimerTicks ticks(100);
        QElapsedTimer t;
        t.start();
        DlgIFSet d;
        const qint64 took = t.elapsed();
        // At least the time-out; the scheduler stays stopped, so the empty
        // list is the time-out's, not an answer's.
        QVERIFY2(took >= 900, qPrintable(QString::number(took)));
        QVERIFY2(ticks.count >= 2, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks.count).arg(took)));
        QCOMPARE(d.CboPrinters->count(), 0);
        QVERIFY(!d.OptDriverIF->isEnabled());
    }

    // A job created whose document the scheduler then refuses (here: above
    // its request size) is cancelled, and the box gives the scheduler's word.
    void jobWithRefusedDocumentIsCancelled()
    {
        needScheduler();
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        // Held by a stopped queue, a job that was not cancelled stays listed.
        QVERIFY(runScript({"disable", m_dir.path(), "hrv450"}));
        auto restore = qScopeGuard([&] { runScript({"enable", m_dir.path(), "hrv450"}); });
        const QString before = pendingJobs();
        ProgramOptions o;
        o.activate = false;
        Program p(std::move(o));
        QVERIFY(showOnDriverLink(p));
        p.boxes.clear();
        Common.CommError = false;
        SendHex(QString(300 * 1024 * 2, QLatin1Char('1')));
        QVERIFY(Common.CommError);
        const MsgBoxRequest box = printErrorBox(p);
        QCOMPARE(box.text, boxHead(false) + QStringLiteral("\r\nhrv450 : Request Entity Too Large"));
        // The cancel follows the box.
        QVERIFY2(vxtest::waitFor([&] { return pendingJobs() == before; }), qPrintable(pendingJobs()));
    }

    // A stopped queue takes the job and holds it: that is a send, and the
    // printer gets it once the queue prints again.
    void heldJobIsSent()
    {
        needScheduler(Use::Printing);
        addQueue("hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort()));
        auto restore = qScopeGuard([&] { runScript({"enable", m_dir.path(), "hrv450"}); });
        ProgramOptions o;
        o.activate = false;
        Program p(std::move(o));
        QVERIFY(showOnDriverLink(p));
        p.boxes.clear();
        m_sim->clearLog();
        QVERIFY(runScript({"disable", m_dir.path(), "hrv450"}));

        MemSwTab& t = setSwitches(p);
        QVERIFY(!Common.CommError);
        QCOMPARE(t.LblMemSWComment->text(), QStringLiteral("Sent MemSW Data"));
        QVERIFY(!p.boxes.titles().contains(QStringLiteral("Print Error!")));
        QTest::qWait(300);
        QCOMPARE(loggedHex(*m_sim), QString());
        QVERIFY(runScript({"enable", m_dir.path(), "hrv450"}));
        QVERIFY2(vxtest::waitFor([&] { return loggedHex(*m_sim).startsWith(QStringLiteral("0D0A")); }),
                 qPrintable("printer saw " + loggedHex(*m_sim)));
    }

    // A scheduler reached by a host name whose look-up (inside the
    // library's connect, out of reach of its time-out callback) outlasts the
    // time-out: the send fails as one without an answer, and no request
    // follows the look-up when it returns.
    void slowNameLookUpIsNoSend_data()
    {
        QTest::addColumn<int>("lookUpMs");
        QTest::newRow("look-up past the window's wait") << 2500;
        QTest::newRow("look-up past the time-out only") << 1500;
    }
    void slowNameLookUpIsNoSend()
    {
        QFETCH(int, lookUpMs);
        needScheduler(Use::Printing);
        if (!m_tcpPort) QSKIP("the private scheduler has no TCP port here");
        const std::unique_ptr<Program> p = driverProgram();
        QVERIFY(p);
        idlePrinter();
        const QByteArray server = qgetenv("CUPS_SERVER");
        auto restore = qScopeGuard([&] {
            g_slowLookUpMs = 0;
            qputenv("CUPS_SERVER", server);
        });
        Common.IfTimeOut = 1;
        g_slowLookUpMs = lookUpMs;
        qputenv("CUPS_SERVER", QByteArray("slowcups:") + QByteArray::number(m_tcpPort));

        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(Common.CommError);
        QCOMPARE(printErrorBox(*p).text, boxHead(false) + QStringLiteral("\r\nhrv450 : ") + silentLine(false));
        // The worker goes on when the look-up returns, and ends.
        QVERIFY(workersEnded());
        QTest::qWait(500);
        QCOMPARE(loggedHex(*m_sim), QString());
        qputenv("CUPS_SERVER", server);
        QCOMPARE(pendingJobs(), QString());

        // The name that answers in time prints.
        g_slowLookUpMs = 0;
        qputenv("CUPS_SERVER", QByteArray("slowcups:") + QByteArray::number(m_tcpPort));
        p->boxes.clear();
        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(!Common.CommError);
        QVERIFY(p->boxes.titles().isEmpty());
        QVERIFY2(vxtest::waitFor([&] { return loggedHex(*m_sim) == QLatin1String("0D0A1B40"); }),
                 qPrintable("printer saw " + loggedHex(*m_sim)));
    }

    // Answers that come late, or never because the scheduler went away
    // after it took the document. A job whose number comes after the
    // time-out is cancelled, on the connection that made it. A document
    // that went in full is not taken for failed on the missing answer: the
    // scheduler's word on a job provably ours decides (the owner, name,
    // printer and creation time it gives, or the uuid the Create-Job's
    // answer gave), and without one the box says the data went
    // unconfirmed; such a job is never cancelled. A job whose document was
    // cut off is cancelled only where it is ours and still has none.
    void lateOrMissingAnswers_data()
    {
        using D = FakeScheduler::Document;
        using J = FakeScheduler::JobState;
        QTest::addColumn<int>("createJobDelayMs");
        QTest::addColumn<int>("document");
        QTest::addColumn<int>("jobState");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("documents");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("box");  // after "hrv450 : "; empty: sent, no box
        QTest::addColumn<QStringList>("requests");  // a question asked again counts once
        QTest::addColumn<int>("reconnectStallMs");
        QTest::addColumn<QString>("job");  // who the job is and what it has, as the scheduler tells it
        const QString unconfirmed = QStringLiteral("\r\n") + unconfirmedLine(false);
        // The job's uuid is asked for on the creating connection before the
        // document, unless the Create-Job's answer gave it.
        const QString question = QStringLiteral("Get-Job-Attributes 7 (job-uuid)");
        const QStringList created{"Create-Job"}, sent{"Create-Job", question, "Send-Document 7"},
            asked = sent + QStringList{"Get-Job-Attributes 7"},
            askedWithUuid{"Create-Job", "Send-Document 7", "Get-Job-Attributes 7"};
        QTest::newRow("job number after the time-out")
            << 3000 << int(D::Answer) << int(J::Answer) << 9 << 1 << false << silentLine(false)
            << (created + QStringList{"Cancel-Job 7"}) << 0 << "";
        QTest::newRow("late answer, no word on the job")
            << 0 << int(D::LateAnswer) << int(J::Silent) << 9 << 1 << false << silentLine(false) + unconfirmed
            << asked << 0 << "";
        QTest::newRow("late answer, no word on the job, Japanese")
            << 0 << int(D::LateAnswer) << int(J::Silent) << 9 << 1 << true
            << silentLine(true) + QStringLiteral("\r\n") + unconfirmedLine(true) << asked << 0 << "";
        QTest::newRow("late answer, the job printing")
            << 0 << int(D::LateAnswer) << int(J::Answer) << 5 << 1 << false << QString() << asked << 0 << "";
        QTest::newRow("scheduler gone after it took the document")
            << 0 << int(D::Close) << int(J::Gone) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << sent << 0 << "";
        QTest::newRow("connection lost after the document, the job printed")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QString() << asked << 0 << "";
        // A scheduler that keeps no job files counts no document for a job
        // it printed.
        QTest::newRow("connection lost, the job printed, no job files kept")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 0 << false << QString() << asked << 0 << "";
        QTest::newRow("late answer, the job printed, no job files kept")
            << 0 << int(D::LateAnswer) << int(J::Answer) << 9 << 0 << false << QString() << asked << 0 << "";
        // Held without a document: it may still be on its way, and a cancel
        // could lose that race. The job is asked about again; none that
        // still waits is cancelled.
        QTest::newRow("connection lost, the document still on its way")
            << 0 << int(D::Close) << int(J::Answer) << 4 << 0 << false << QString() << asked << 0 << "arrives";
        QTest::newRow("connection lost, the document never arrived")
            << 0 << int(D::Close) << int(J::Answer) << 4 << 0 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "";
        QTest::newRow("connection lost, the job cancelled")
            << 0 << int(D::Close) << int(J::Answer) << 7 << 1 << false << QStringLiteral("Canceled by the operator.")
            << asked << 0 << "cancelled";
        // A scheduler that restarted and gave the number to another job.
        QTest::newRow("connection lost, the number another user's printed job")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "another user";
        QTest::newRow("connection lost, the number another user's private job")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "private";
        QTest::newRow("connection lost, the number a later job of the same user")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "later";
        QTest::newRow("connection lost, the number another queue's job")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "other queue";
        QTest::newRow("connection lost, the job's uuid as the Create-Job gave it")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QString() << askedWithUuid << 0 << "uuid";
        QTest::newRow("connection lost, another uuid than the Create-Job gave")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << askedWithUuid << 0 << "other uuid";
        // A scheduler killed at the document's end and restarted, that gave
        // the number to a job of the same user named VELNORIX on the same
        // queue within the same second: only the uuid learned before the
        // document tells it from ours.
        QTest::newRow("connection lost, the number the same user's job of that second after a restart")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "restarted";
        // A scheduler that gives no uuid: owner, name, queue and creation
        // time decide.
        QTest::newRow("connection lost, no uuid given, the job printed")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QString() << asked << 0 << "no uuid";
        QTest::newRow("connection lost, no uuid given, a later job of the same user")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "no uuid, later";
        // A document the scheduler refused with an answer that closes the
        // connection: a cancel written there gets no answer, so the job is
        // asked about on a new connection and cancelled there, since it is
        // ours and has no document; another user's job under that number is
        // left alone.
        QTest::newRow("document refused, the connection closed")
            << 0 << int(D::Refuse) << int(J::Answer) << 4 << 0 << false
            << QStringLiteral("client-error-document-format-not-supported")
            << (sent + QStringList{"Get-Job-Attributes 7", "Cancel-Job 7"}) << 0 << "";
        QTest::newRow("document refused, the number another user's")
            << 0 << int(D::Refuse) << int(J::Answer) << 4 << 0 << false
            << QStringLiteral("client-error-document-format-not-supported") << (sent + QStringList{"Get-Job-Attributes 7"})
            << 0 << "another user";
        // The scheduler closed the connection after the job's number and takes
        // no new one for a while: the library's reconnect outlasts the wait,
        // and no byte of the frame follows it. Nothing can print, so the box
        // does not send the user to the printer. The uuid question went over
        // the library's new connection, so nothing shows the job to be ours:
        // a restarted scheduler may have given its number to the same user's
        // job, and nothing is cancelled by number.
        QTest::newRow("reconnect after the job number outlasts the wait")
            << 0 << int(D::Answer) << int(J::Answer) << 4 << 0 << false << silentLine(false)
            << (created + QStringList{question, "Get-Job-Attributes 7"}) << 2500 << "";
        QTest::newRow("reconnect outlasts the wait, the number another user's")
            << 0 << int(D::Answer) << int(J::Answer) << 4 << 0 << false << silentLine(false)
            << (created + QStringList{question, "Get-Job-Attributes 7"}) << 2500 << "another user";
        // The connection that made the job is gone before its document:
        // closed during the uuid question, replaced by the library's
        // reconnect for it (answered there for the job the number names
        // now: the same user's, waiting without a document), or closed
        // right after it (as by a scheduler that restarts). The number may
        // name another job by now: no document goes to it, the box says what
        // failed, and only a job the uuid shows to be ours is cancelled.
        const QStringList lostQuestion = created + QStringList{question, "Get-Job-Attributes 7"};
        QTest::newRow("connection closed during the uuid question")
            << 0 << int(D::Answer) << int(J::Answer) << 4 << 0 << false << lostLine(false) << lostQuestion << 0
            << "uuid closes";
        QTest::newRow("uuid question over the library's new connection")
            << 0 << int(D::Answer) << int(J::Answer) << 4 << 0 << false << lostLine(false) << lostQuestion << 0
            << "answer closes";
        QTest::newRow("uuid question over the library's new connection, Japanese")
            << 0 << int(D::Answer) << int(J::Answer) << 4 << 0 << true << lostLine(true) << lostQuestion << 0
            << "answer closes";
        QTest::newRow("connection closed before the document, the job ours and waiting")
            << 0 << int(D::Answer) << int(J::Answer) << 4 << 0 << false << lostLine(false)
            << (lostQuestion + QStringList{"Cancel-Job 7"}) << 0 << "closes before the document";
        // A uuid question the scheduler refused shows nothing: the same
        // user's job under the number (as after a restart) is not taken for
        // ours, neither as printed nor to be cancelled.
        QTest::newRow("uuid question refused, the number the same user's job after a restart")
            << 0 << int(D::Close) << int(J::Answer) << 9 << 1 << false << QStringLiteral("Broken pipe") + unconfirmed
            << asked << 0 << "uuid refused, restarted";
        // A success that names no job is no job, and its status no reason.
        QTest::newRow("Create-Job answered without a number")
            << 0 << int(D::Answer) << int(J::Answer) << 9 << 1 << false
            << QStringLiteral("the printing system gave no job number") << created << 0 << "no number";
        QTest::newRow("uuid question refused, the document refused")
            << 0 << int(D::Refuse) << int(J::Answer) << 4 << 0 << false
            << QStringLiteral("client-error-document-format-not-supported") << (sent + QStringList{"Get-Job-Attributes 7"})
            << 0 << "uuid refused";
    }
    void lateOrMissingAnswers()
    {
        QFETCH(int, createJobDelayMs);
        QFETCH(int, document);
        QFETCH(int, jobState);
        QFETCH(int, state);
        QFETCH(int, documents);
        QFETCH(bool, japanese);
        QFETCH(QString, box);
        QFETCH(QStringList, requests);
        QFETCH(int, reconnectStallMs);
        QFETCH(QString, job);
        needScheduler();
        FakeScheduler::Script script;
        script.reconnectStallMs = reconnectStallMs;
        script.createJobDelayMs = createJobDelayMs;
        script.document = FakeScheduler::Document(document);
        script.documentDelayMs = 5000;
        script.jobState = FakeScheduler::JobState(jobState);
        script.state = state;
        script.documents = documents;
        if (job == QLatin1String("arrives")) script.documentArrivesMs = 300;
        if (job == QLatin1String("cancelled")) script.stateMessage = "Canceled by the operator.";
        // Another job under the number has a uuid of its own.
        const QByteArray otherUuid = "urn:uuid:0f0e0d0c-0b0a-3908-8706-050403020100";
        if (job == QLatin1String("another user")) {
            script.owner = "someone-else";
            script.jobName = "report.pdf";
            script.uuid = otherUuid;
        }
        if (job == QLatin1String("private")) {
            script.identity = false;
            script.uuid = otherUuid;
        }
        if (job.startsWith(QLatin1String("no uuid"))) script.uuidAnswer = FakeScheduler::Script::UuidAnswer::None;
        if (job.endsWith(QLatin1String("later"))) {
            script.createdShiftS = 30;
            script.uuid = otherUuid;
        }
        if (job == QLatin1String("other queue")) {
            script.printerUri = "ipp://localhost/printers/spare";
            script.uuid = otherUuid;
        }
        if (job.endsWith(QLatin1String("restarted"))) script.uuid = otherUuid;
        using U = FakeScheduler::Script::UuidAnswer;
        if (job.startsWith(QLatin1String("uuid refused"))) script.uuidAnswer = U::Refused;
        if (job == QLatin1String("uuid closes")) script.uuidAnswer = U::Close;
        script.createJobWithoutNumber = job == QLatin1String("no number");
        if (job == QLatin1String("closes before the document")) script.uuidAnswer = U::CloseAfter;
        if (job == QLatin1String("answer closes")) {
            // Answered by the scheduler the new connection reaches, for the
            // job the number names there.
            script.createJobCloses = true;
            script.uuid = script.createdUuid = otherUuid;
        }
        if (job == QLatin1String("uuid")) {
            script.answerUuid = script.uuid;
            script.identity = false;  // the uuid alone shows it
        }
        if (job == QLatin1String("other uuid")) script.answerUuid = "urn:uuid:11111111-2222-3333-4444-555555555555";
        FakeScheduler fake(script);
        QVERIFY(fake.port());
        const QByteArray server = qgetenv("CUPS_SERVER");
        auto restore = qScopeGuard([&] { qputenv("CUPS_SERVER", server); });
        const std::unique_ptr<Program> p = driverProgram(japanese);
        QVERIFY(p);
        Common.IfTimeOut = 1;
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(fake.port()));

        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        if (box.isEmpty()) {
            QVERIFY(!Common.CommError);
            QVERIFY2(p->boxes.titles().isEmpty(), qPrintable(p->boxes.titles().join(" / ")));
        } else {
            QVERIFY(Common.CommError);
            QCOMPARE(printErrorBox(*p).text, boxHead(japanese) + QStringLiteral("\r\nhrv450 : ") + box);
        }
        // The cleanup follows the box; then nothing more.
        auto seen = [&] {
            QStringList once = fake.requests();
            once.erase(std::unique(once.begin(), once.end()), once.end());
            return once;
        };
        QVERIFY2(vxtest::waitFor([&] { return seen() == requests; }), qPrintable(fake.requests().join(", ")));
        QVERIFY(workersEnded());
        QCOMPARE(seen(), requests);
        const QList<QByteArray> printed = requests.contains("Send-Document 7") ? QList<QByteArray>{"\r\n\x1b@"}
                                                                                 : QList<QByteArray>{};
        QCOMPARE(fake.documents(), printed);
    }

    // An answer counts whenever it comes within its step's time, however
    // the scheduler splits it: here each half of an answer's body comes
    // 300 ms after what came before it (the library's own read gives up
    // 100 ms after, the connection's time-out; the step has 2 s). The printer list lists the
    // queue; the Create-Job, the uuid question, the document and the
    // question about a job whose document's answer was lost are answered;
    // the cancel of a job whose number came late is confirmed, so that no
    // second cancel follows it on a new connection; chunked answers leave
    // the connection ready for the next request; and a body that never
    // comes still ends with its step.
    void splitAnswerCounts_data()
    {
        using D = FakeScheduler::Document;
        QTest::addColumn<QString>("split");
        QTest::addColumn<int>("splitMs");  // below 0: the rest never comes
        QTest::addColumn<int>("createJobDelayMs");
        QTest::addColumn<int>("document");
        QTest::addColumn<QString>("box");  // after "hrv450 : "; empty: sent, no box
        QTest::addColumn<QStringList>("requests");
        const QString question = QStringLiteral("Get-Job-Attributes 7 (job-uuid)");
        const QStringList sent{"Create-Job", question, "Send-Document 7"},
            asked = sent + QStringList{"Get-Job-Attributes 7"};
        QTest::newRow("printer list") << "CUPS-Get-Printers" << 300 << 0 << int(D::Answer) << QString()
                                      << QStringList{"CUPS-Get-Printers"};
        QTest::newRow("Create-Job") << "Create-Job" << 300 << 0 << int(D::Answer) << QString() << sent;
        // The document's answer lost: only the uuid the question gave shows
        // the printed job to be ours.
        QTest::newRow("uuid question") << question << 300 << 0 << int(D::Close) << QString() << asked;
        QTest::newRow("document") << "Send-Document 7" << 300 << 0 << int(D::Answer) << QString() << sent;
        QTest::newRow("question about the job")
            << "Get-Job-Attributes 7" << 300 << 0 << int(D::Close) << QString() << asked;
        // Chunked answers end with their last chunk: the connection that
        // made the job waits for its document.
        QTest::newRow("chunked answers") << "chunked" << 300 << 0 << int(D::Answer) << QString() << sent;
        QTest::newRow("cancel of a job whose number came late")
            << "Cancel-Job 7" << 300 << 3000 << int(D::Answer)
            << QStringLiteral("the printing system did not answer within 2 s") << QStringList{"Create-Job", "Cancel-Job 7"};
        // A body that never comes is no answer at the step's end: the job
        // is asked about, and the scheduler says it printed.
        QTest::newRow("document's answer without its body")
            << "Send-Document 7" << -1 << 0 << int(D::Answer) << QString() << asked;
    }
    void splitAnswerCounts()
    {
        QFETCH(QString, split);
        QFETCH(int, splitMs);
        QFETCH(int, createJobDelayMs);
        QFETCH(int, document);
        QFETCH(QString, box);
        QFETCH(QStringList, requests);
        needScheduler();
        FakeScheduler::Script script;
        script.split = QStringList{split};
        script.splitMs = splitMs;
        script.chunked = split == QLatin1String("chunked");
        script.createJobDelayMs = createJobDelayMs;
        script.document = FakeScheduler::Document(document);
        script.identity = false;  // only the uuid shows the job to be ours
        FakeScheduler fake(script);
        QVERIFY(fake.port());
        const QByteArray server = qgetenv("CUPS_SERVER");
        auto restore = qScopeGuard([&] { qputenv("CUPS_SERVER", server); });
        const QByteArray fakeServer = QByteArray("127.0.0.1:") + QByteArray::number(fake.port());
        if (split == QLatin1String("CUPS-Get-Printers")) {
            qputenv("CUPS_SERVER", fakeServer);
            const auto list = CupsPrintQueue().printers(2);
            QVERIFY(list);
            QCOMPARE(list->size(), 1);
            QCOMPARE(list->first().deviceName, QStringLiteral("hrv450"));
            QCOMPARE(list->first().port, QStringLiteral("socket://127.0.0.1:9"));
            QCOMPARE(fake.requests(), requests);
            return;
        }
        const std::unique_ptr<Program> p = driverProgram();
        QVERIFY(p);
        Common.IfTimeOut = 2;
        qputenv("CUPS_SERVER", fakeServer);

        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        if (box.isEmpty()) {
            QVERIFY2(p->boxes.titles().isEmpty(), qPrintable(p->boxes.boxes.value(0).text));
            QVERIFY(!Common.CommError);
        } else {
            QVERIFY(Common.CommError);
            QCOMPARE(printErrorBox(*p).text, boxHead(false) + QStringLiteral("\r\nhrv450 : ") + box);
        }
        QVERIFY2(vxtest::waitFor([&] { return fake.requests() == requests; }), qPrintable(fake.requests().join(", ")));
        QVERIFY(workersEnded());
        QCOMPARE(fake.requests(), requests);
    }

    // A real scheduler that keeps no job files (PreserveJobFiles No) and
    // whose answer to the document is lost: asked about the job once it
    // printed, it counts no document for it. That is a send, with no box and
    // no cancel, and the printer got the frame once.
    void lostAnswerWithoutJobFiles()
    {
        needScheduler(Use::Printing);
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vxcups-XXXXXX"));
        quint16 port = 0;
        {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, 0)) port = probe.serverPort();
        }
        QVERIFY(port);
        qputenv("PRIVATE_CUPSD_PORT", QByteArray::number(port));
        qputenv("PRIVATE_CUPSD_PRESERVE_JOB_FILES", "No");
        QString out;
        const bool started = runScript({"start", dir.path(), QString::number(QCoreApplication::applicationPid())}, &out);
        qunsetenv("PRIVATE_CUPSD_PORT");
        qunsetenv("PRIVATE_CUPSD_PRESERVE_JOB_FILES");
        QVERIFY2(started, qPrintable(out));
        auto stop = qScopeGuard([&] { runScript({"stop", dir.path()}); });
        const QByteArray server = qgetenv("CUPS_SERVER");
        auto restore = qScopeGuard([&] { qputenv("CUPS_SERVER", server); });
        const QByteArray socket = QFile::encodeName(dir.filePath(QStringLiteral("cups.sock")));
        QVERIFY2(runScript({"add", dir.path(), "hrv450", QStringLiteral("socket://127.0.0.1:%1").arg(m_sim->tcpSendPort())},
                           &out),
                 qPrintable(out));
        qputenv("CUPS_SERVER", socket);
        const std::unique_ptr<Program> p = driverProgram();
        QVERIFY(p);
        // The question waits until the scheduler has printed the job.
        const QByteArray idle = "CUPS_SERVER='" + socket + "' lpstat -o 2>/dev/null";
        vxtest::AnswerLoss relay(port, [idle] {
            FILE* f = ::popen(idle.constData(), "r");
            if (!f) return false;
            char c;
            const bool empty = std::fread(&c, 1, 1, f) == 0;
            ::pclose(f);
            return empty;
        });
        QVERIFY(relay.port());
        m_sim->clearLog();
        Common.IfTimeOut = 2;
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(relay.port()));

        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(relay.lost());
        QVERIFY(!Common.CommError);
        QVERIFY2(p->boxes.titles().isEmpty(), qPrintable(p->boxes.titles().join(" / ")));
        QVERIFY(workersEnded());
        QVERIFY2(vxtest::waitFor([&] { return loggedHex(*m_sim) == QLatin1String("0D0A1B40"); }),
                 qPrintable("printer saw " + loggedHex(*m_sim)));
        QTest::qWait(300);  // nothing more follows
        QCOMPARE(loggedHex(*m_sim), QStringLiteral("0D0A1B40"));
    }

    // No thread to be had for an exchange is a failed send with the
    // system's reason; the window's thread takes the end signals again and
    // no worker is counted. The next send, with threads to be had, prints.
    void noThreadIsFailedSend_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("reason");
        QTest::newRow("English") << false
                                 << "no thread could be started for the exchange with the printing system "
                                    "(Resource temporarily unavailable)";
        QTest::newRow("Japanese") << true
                                  << "印刷システムとやり取りするスレッドを開始できませんでした（Resource temporarily "
                                     "unavailable）。";
    }
    void noThreadIsFailedSend()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, reason);
        needScheduler(Use::Printing);
        const std::unique_ptr<Program> p = driverProgram(japanese);
        QVERIFY(p);
        idlePrinter();
        auto restore = qScopeGuard([] { RefuseWorkerThreads(0); });
        RefuseWorkerThreads(EAGAIN);

        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(Common.CommError);
        QCOMPARE(printErrorBox(*p).text, boxHead(japanese) + QStringLiteral("\r\nhrv450 : ") + reason);
        sigset_t mask;
        QCOMPARE(pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) QVERIFY2(!sigismember(&mask, sig), strsignal(sig));
        QCOMPARE(CupsPrintQueue::workersAlive(), 0);
        QVERIFY(!CupsPrintQueue().printers(7).has_value());

        RefuseWorkerThreads(0);
        p->boxes.clear();
        Common.CommError = false;
        SendHex(QStringLiteral("1B40"));
        QVERIFY(!Common.CommError);
        QVERIFY2(vxtest::waitFor([&] { return loggedHex(*m_sim) == QLatin1String("0D0A1B40"); }),
                 qPrintable("printer saw " + loggedHex(*m_sim)));
    }

    void noQueue()
    {
        needScheduler(Use::Socket);
        removeQueue("hrv450");
        const auto list = CupsPrintQueue().printers(7);
        QVERIFY(list);
        QVERIFY(list->isEmpty());
        ProgramOptions o;
        o.activate = false;
        Program p(std::move(o));
        QVERIFY(Common.NoDriverPrinter);
        Common.Interface = IfWinDriver;  // as stored
        DlgIFSet d;
        QVERIFY(!d.OptDriverIF->isEnabled());
        QVERIFY(d.OptSerialIF->isChecked());
        QVERIFY(!d.CmdCancel->isEnabled());
        QCOMPARE(d.CboPrinters->count(), 0);
    }

    void noScheduler()
    {
        const QByteArray saved = qgetenv("CUPS_SERVER");
        QTemporaryDir empty;
        qputenv("CUPS_SERVER", (empty.path() + QStringLiteral("/cups.sock")).toLocal8Bit());
        QVERIFY(!CupsPrintQueue().printers(7).has_value());
        QVERIFY(!FindDriverPrinters());
        PrintFailure failure;
        QVERIFY(!CupsPrintQueue().printRaw("hrv450", "\r\n", 7, &failure));
        // Refused at once: the reason is that none answers, not a time-out.
        QVERIFY(!failure.reason.isEmpty());
        QVERIFY2(!failure.reason.contains(QLatin1String("within")), qPrintable(failure.reason));
        if (saved.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", saved);
    }
};

QTEST_MAIN(TestCupsE2E)
#include "tst_cups_e2e.moc"
