/*
 * Runs whole lives of the program inside a test process: Program fills a temporary folder, builds
 * the window, loads and activates it, and closes it at the end. FakeLine and QueueRig build a
 * Program on fake devices and keep plain pointers to them after handing over ownership. The
 * message box presenter, tick source, wait scale, print queue and vx::Common belong to the whole
 * process, so two programs alive at once would share them.
 */
#include "TestSupport.h"

#include "platform/core/Clock.h"
#include "platform/core/SerialControl.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryFile>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxtest {

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode of the open is cut by the umask; fchmod's is not.
    bool ok = ::fchmod(fd, mode) == 0;
    // A write may take only part of the bytes, so the loop goes on from done; any error but EINTR
    // ends it.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += n;
    }
    // close stands first so that the descriptor is closed even when ok is already false.
    return ::close(fd) == 0 && ok;
}

bool makeFolder(const QString& path, mode_t mode)
{
    const QString parent = QFileInfo(path).path();
    // The parent of / is / itself, which ends the recursion. For /a/b/c with only /a present, b is
    // made with 0755 before c gets the mode asked for.
    if (parent != path && !QFileInfo(parent).isDir() && !makeFolder(parent, 0755)) return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    return QFileInfo(path).isDir() && ::chmod(native.constData(), mode) == 0;
}

QString lineOf(const QListWidget* list, int row)
{
    // In a list of 5 lines, row -1 becomes 4, the last one; row -7 becomes -2 and is turned away
    // before the list is asked.
    const int at = row < 0 ? list->count() + row : row;
    const QListWidgetItem* item = at >= 0 ? list->item(at) : nullptr;
    return item ? item->text() : QStringLiteral("(no line %1 of %2)").arg(row).arg(list->count());
}

MsgBoxRecorder::MsgBoxRecorder() : m_previous(vx::msgBoxPresenter())
{
    vx::setMsgBoxPresenter([this](const vx::MsgBoxRequest& req) {
        boxes.append(req);
        if (!script.isEmpty()) return script.takeFirst();
        return req.defaultAnswer();
    });
}

// Puts back the presenter found at construction, so recorders that overlap must end in reverse
// order.
MsgBoxRecorder::~MsgBoxRecorder() { vx::setMsgBoxPresenter(m_previous); }

QStringList MsgBoxRecorder::titles() const
{
    QStringList t;
    for (const auto& b : boxes) t << b.title;
    return t;
}

vx::MsgBoxResult goOn(const vx::MsgBoxRequest& request)
{
    // Only the low three bits of the style name the button set; the bits above them must not
    // disturb the comparison.
    const unsigned buttons = request.style & 7u;
    return buttons == vx::vbYesNo || buttons == vx::vbYesNoCancel ? vx::vbYes : vx::vbOK;
}

bool waitFor(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) vx::DoEvents(10);
    // Asked once more, so that a condition met by the last events counts even if the time is up.
    return cond();
}

QByteArray stderrOf(const std::function<void()>& fn)
{
    QTemporaryFile capture;
    if (!capture.open()) return QByteArrayLiteral("<no capture>");
    std::fflush(stderr);
    // Redirects descriptor 2 itself, so text written past stdio is caught too. The flush before
    // keeps earlier text out of the capture, and the one after brings the last text in.
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Descriptor 2 shared its file position with capture, so the writes have left it at the end.
    capture.seek(0);
    return capture.readAll();
}

bool runMainLoopUntil(const std::function<bool()>& cond, int ms)
{
    if (cond()) return true;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond() || t.elapsed() >= ms) loop.quit();
    });
    poll.start();
    loop.exec();
    return cond();
}

namespace {
// modelTick takes no argument, so the count lives outside ModelTick, and two of these alive at
// once would move the same one.
std::atomic<quint32> g_modelTick{0};
quint32 modelTick() { return g_modelTick.load(); }
}  // namespace

ModelTick::ModelTick(quint32 start)
{
    g_modelTick = start;
    vx::Clock::setTickSource(&modelTick);
    QObject::connect(&timer, &QTimer::timeout, [] { ++g_modelTick; });
    timer.start(0);
}

ModelTick::~ModelTick() { vx::Clock::setTickSource(nullptr); }

quint32 ModelTick::now() const { return g_modelTick.load(); }
void ModelTick::set(quint32 tick) const { g_modelTick = tick; }

Program::Program(ProgramOptions options)
{
    vx::Clock::setWaitScale(options.waitScale);
    qputenv("VELNORIX_PROGRAM_DIR", m_dir.path().toLocal8Bit());
    // Never let a test reach a real serial port of the machine.
    bool hasCom = false;
    for (const QString& line : options.site) hasCom |= line.startsWith(QStringLiteral("COM"));
    if (!hasCom) {
        // A single COM line from the suite leaves out all eight of these. For folder /tmp/x the
        // first is COM1=/tmp/x/no-such-port1.
        for (int n = 1; n <= 8; ++n)
            options.site << QStringLiteral("COM%1=%2/no-such-port%1").arg(n).arg(m_dir.path());
    }
    {
        QByteArray lines;
        for (const QString& line : options.site) lines += line.toUtf8() + '\n';
        writeFile(m_dir.filePath(QStringLiteral("VELNORIX.site")), lines);
    }
    for (const auto& [name, bytes] : options.files) writeFile(m_dir.filePath(name), bytes);
    if (options.prepare) options.prepare(m_dir.path());
    vx::Common.CommandLine = options.commandLine;
    m_window = std::make_unique<vx::MainWindow>(std::move(options.serial));
    m_loaded = vx::Form_Load();
    // A program that did not load is not shown, and exit later skips the close for it.
    if (!m_loaded) return;
    vx::Common.Language = options.japanese;
    if (options.activate) {
        m_window->show();
        waitFor([] { return !vx::Common.StartUpMode; });
    }
}

Program::~Program()
{
    // The close needs the window, so it comes before the reset; exit does nothing if the test has
    // called it already.
    exit();
    m_window.reset();
    vx::ReleaseInstanceLock();
    vx::Clock::setWaitScale(1.0);
}

vx::MainWindow& Program::window() { return *m_window; }

FakeLine::FakeLine(bool special, bool japanese, bool answerModel)
{
    auto fake = std::make_unique<vx::FakeSerial>();
    serial = fake.get();
    // The handler holds this, so a FakeLine must stay where it was made. It already runs during
    // the program's start, when onByte is still unset and only modelReply can answer.
    serial->onOutput = [this, answerModel](quint8) {
        static const QByteArray kModelQuery("\x1d\x49\x01", 3);
        // Compares the end of all that was written, so the reply comes once the query's third byte
        // is out.
        if (answerModel && serial->written.endsWith(kModelQuery)) serial->input += modelReply;
        if (onByte) onByte();
    };
    ProgramOptions o;
    o.serial = std::move(fake);
    o.commandLine = special ? QStringLiteral("-Q") : QString();
    o.japanese = japanese;
    program = std::make_unique<Program>(std::move(o));
    program->boxes.clear();
    // Drops what the start sent, so that a suite finds only the bytes its own steps cause.
    serial->written.clear();
}

QueueRig::QueueRig(QList<vx::InstalledPrinter> printers, bool special, bool japanese,
                   const std::function<void()>& beforeActivation, QStringList site)
{
    auto q = std::make_unique<vx::FakePrintQueue>();
    q->installed = std::move(printers);
    queue = q.get();
    vx::setPrintQueue(std::move(q));
    auto fake = std::make_unique<vx::FakeSerial>();
    serial = fake.get();
    ProgramOptions o;
    o.serial = std::move(fake);
    o.commandLine = special ? QStringLiteral("-Q") : QString();
    o.japanese = japanese;
    // Holds the first activation back until beforeActivation has run on the loaded program; the
    // show and the wait below then do what Program would have done.
    o.activate = false;
    o.site = std::move(site);
    program = std::make_unique<Program>(std::move(o));
    if (beforeActivation) beforeActivation();
    program->window().show();
    waitFor([] { return !vx::Common.StartUpMode; });
    program->boxes.clear();
}

QueueRig::~QueueRig()
{
    // The program goes first, so that its close still finds the fake queue in place.
    program.reset();
    vx::setPrintQueue(nullptr);
}

void Program::exit()
{
    if (m_exited || !m_window) return;
    m_exited = true;
    if (m_loaded) m_window->close();
}

}  // namespace vxtest
