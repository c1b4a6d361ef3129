/*
 * Runs one printer model behind three ways in: direct calls, a pseudo-terminal and TCP on the
 * loopback interface. Incoming bytes pass through a command splitter for their transport, then
 * each command is executed by the shared model, logged as one JSON line and answered over the
 * transport it came from. Replies wait in an Outbox, which holds real bytes and counted or endless
 * junk, and are written in pieces as the receiver takes them. A quiet period on the terminal or
 * TCP flushes what the splitter still holds; direct calls flush at once. Closing a transport
 * flushes it too, so commands can still run and be logged during shutdown.
 */
#include "hrv450/simulator.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hrv450 {

namespace {

constexpr char kJunkByte = 0x55;
constexpr qsizetype kChunk = 64 * 1024;
// Limits the bytes of a command that go into a log line; the "len" field still gives the full
// size.
constexpr qsizetype kLogHexMax = 4096;
// feed() returns its reply in one piece, so an endless reply has to be cut there, at 1 MiB.
constexpr qint64 kEndlessFeed = 1024 * 1024;

QString viaName(Simulator::Via v)
{
    switch (v) {
    case Simulator::Via::Feed: return QStringLiteral("feed");
    case Simulator::Via::Pty: return QStringLiteral("pty");
    default: return QStringLiteral("tcp");
    }
}

void appendJsonString(QString& out, const QString& s)
{
    out += QLatin1Char('"');
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || (u >= 0x7F && u < 0xA0))
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
}

// Starts with a comma, so the object must already hold a member; writeLog() puts "seq" in by hand
// for this reason.
void field(QString& out, const char* name, const QString& value)
{
    out += QLatin1Char(',');
    out += QLatin1Char('"') + QLatin1String(name) + QLatin1String("\":");
    appendJsonString(out, value);
}

void field(QString& out, const char* name, qint64 value)
{
    out += QLatin1Char(',');
    out += QLatin1Char('"') + QLatin1String(name) + QLatin1String("\":") + QString::number(value);
}

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex().toUpper()); }

} // namespace

// Real bytes go out before junk and are never mixed with it in one piece. With no bytes queued,
// junk of 10000 and a max of 4096, successive calls return 4096, 4096 and 1808 bytes. Endless junk
// fills max each time and leaves the counter alone.
QByteArray Simulator::Outbox::take(qsizetype max)
{
    QByteArray out;
    if (!bytes.isEmpty()) {
        out = bytes.left(max);
        bytes.remove(0, out.size());
        return out;
    }
    qint64 n = endless ? max : qMin<qint64>(junk, max);
    if (!endless)
        junk -= n;
    return QByteArray(qsizetype(n), kJunkByte);
}

// The two single-shot timers are restarted by process() with each arriving piece, so they fire
// only after the line has been quiet for the whole interval.
Simulator::Simulator(QObject* parent)
    : QObject(parent)
{
    clock_.start();
    ptyIdle_ = new QTimer(this);
    ptyIdle_->setSingleShot(true);
    ptyIdle_->setInterval(30);
    connect(ptyIdle_, &QTimer::timeout, this, [this] { flushPrint(Via::Pty); });
    tcpIdle_ = new QTimer(this);
    tcpIdle_->setSingleShot(true);
    tcpIdle_->setInterval(30);
    connect(tcpIdle_, &QTimer::timeout, this, [this] { flushPrint(Via::Tcp); });
}

Simulator::~Simulator()
{
    // Both calls flush pending input, and a command flushed from TCP may still hand a reply to the
    // reply target, so that socket is aborted last.
    closePty();
    closeTcp();
    if (replyTarget_)
        replyTarget_->abort();
}

// ---------------------------------------------------------------- knobs

void Simulator::setModelId(const QByteArray& reply) { model_.state().modelId = reply; }
void Simulator::setRestartMs(int ms) { model_.setRestartMs(ms); }
void Simulator::setReplyToEnter(bool on) { model_.setReplyToEnter(on); }
void Simulator::setFlood(qint64 bytes)
{
    // A positive count replaces the next reply with that many junk bytes, a negative one with junk
    // that does not end. The setting is used up by one reply, see handle().
    flood_ = bytes;
    if (bytes != 0)
        return;
    // Turning the flood off also ends junk that is still on its way.
    auto stop = [](Outbox& b) {
        b.junk = 0;
        b.endless = false;
    };
    // Real bytes queued in these boxes are left to be sent.
    stop(ptyOut_);
    stop(replyOut_);
    for (Outbox& b : socketOut_)
        stop(b);
}
void Simulator::setSilent(bool on) { silent_ = on; }
void Simulator::setReadsNeedUserMode(bool on) { model_.setReadsNeedUserMode(on); }

void Simulator::setPrintIdleMs(int ms)
{
    // At least 1 ms, because a zero timer fires on the next pass of the event loop and would flush
    // between pieces that belong together.
    ptyIdle_->setInterval(qMax(1, ms));
    tcpIdle_->setInterval(qMax(1, ms));
}

bool Simulator::setLogFile(const QString& path, QString* error)
{
    if (logFile_.isOpen())
        logFile_.close();
    // An empty path just turns file logging off and counts as success.
    if (path.isEmpty())
        return true;
    // "-" logs to standard output, whose descriptor must stay open when the log is closed. Other
    // paths are appended to, so earlier logs survive.
    const bool ok = path == QLatin1String("-")
                        ? logFile_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::DontCloseHandle)
                        : (logFile_.setFileName(path), logFile_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));
    if (!ok && error)
        *error = QStringLiteral("cannot open log file %1: %2").arg(path, logFile_.errorString());
    return ok;
}

// ---------------------------------------------------------------- the command path

QByteArray Simulator::feed(const QByteArray& bytes)
{
    // Works synchronously: deliver() collects the replies in feedReplies_ while process() and
    // flushPrint() run. The flush makes trailing text count as complete without waiting for a
    // timer.
    feedReplies_.clear();
    process(Via::Feed, bytes, nullptr);
    flushPrint(Via::Feed);
    QByteArray out;
    out.swap(feedReplies_);
    return out;
}

void Simulator::process(Via via, const QByteArray& bytes, QTcpSocket* from)
{
    // A separate splitter for each transport keeps a command that arrives in pieces from being
    // mixed with bytes from another. TCP connections share one, so their bytes form a single
    // stream in order of arrival.
    CommandSplitter& sp = via == Via::Feed ? feedSplitter_ : via == Via::Pty ? ptySplitter_ : tcpSplitter_;
    const QList<Command> cmds = sp.push(bytes);
    for (const Command& c : cmds)
        handle(via, c, from);
    if (via == Via::Pty)
        ptyIdle_->start();
    else if (via == Via::Tcp)
        tcpIdle_->start();
}

void Simulator::flushPrint(Via via)
{
    CommandSplitter& sp = via == Via::Feed ? feedSplitter_ : via == Via::Pty ? ptySplitter_ : tcpSplitter_;
    // No socket is known at this point, so a reply to a command flushed from TCP can reach only
    // the reply target.
    for (const Command& c : sp.flush())
        handle(via, c, nullptr);
}

void Simulator::handle(Via via, const Command& c, QTcpSocket* from)
{
    Outcome o = model_.execute(c);
    // Joins several remarks on one command with "; " for the log's "note" field.
    auto addNote = [&o](const QString& n) { o.note += (o.note.isEmpty() ? QString() : QStringLiteral("; ")) + n; };
    Outbox box;
    if (!o.reply.isEmpty()) {
        // Silence is tested before the flood, so a suppressed reply does not use the flood up; it
        // stays armed for a later one.
        if (silent_) {
            addNote(QStringLiteral("reply suppressed (silent)"));
            o.reply.clear();
        } else if (flood_ != 0) {
            if (flood_ < 0) {
                box.endless = true;
                addNote(QStringLiteral("endless junk reply"));
            } else {
                box.junk = flood_;
                addNote(QStringLiteral("flooded with %1 junk bytes").arg(flood_));
            }
            flood_ = 0;
        } else {
            box.bytes = o.reply;
        }
    }
    // -1 stands for endless. Otherwise one of the two terms is zero, since a box gets either the
    // real reply or junk.
    const qint64 replyLength = box.endless ? -1 : box.bytes.size() + box.junk;
    QByteArray head = box.bytes;
    // The log gets a sample of at most 16 junk bytes: a flood of 1000 shows 16 in "reply" and 1000
    // in "replyLen".
    if (head.isEmpty() && (box.junk > 0 || box.endless))
        head = QByteArray(qsizetype(qMin<qint64>(box.endless ? 16 : box.junk, 16)), kJunkByte);
    // Logging comes before delivery. A slot on commandLogged may close the port, and deliver()
    // then drops the reply because the terminal or socket is no longer registered.
    writeLog(via, c, o, head, replyLength);
    if (!box.empty())
        deliver(via, from, std::move(box));
    // Direct calls get no notice: by the time the timer fires, feed() has returned.
    if (o.restartBegan && powerOnNotice_ && via != Via::Feed) {
        // The connection may close and be deleted before the timer fires; the guarded pointer is
        // then null, which deliver() accepts.
        QPointer<QTcpSocket> sender = from;
        QTimer::singleShot(model_.restartMs(), this, [this, via, sender] {
            // Bit 1 of switch 1 suppresses the notice. It is read when the timer fires, so the
            // value in force after the restart counts.
            if (model_.state().memSwitches[0] & 0x01)
                return;
            Outbox notice;
            notice.bytes = kPowerOnNotice;
            emit transportEvent(QStringLiteral("power-on notice sent"));
            deliver(via, sender.data(), std::move(notice));
        });
    }
}

void Simulator::writeLog(Via via, const Command& c, const Outcome& o, const QByteArray& replyHead, qint64 replyLength)
{
    QString line;
    line.reserve(256);
    // The sequence number is shared by all transports and starts anew with each Simulator, not
    // with each log file.
    line += QStringLiteral("{\"seq\":") + QString::number(++seq_);
    field(line, "ms", clock_.elapsed());
    field(line, "via", viaName(via));
    field(line, "family", c.family);
    if (c.fn >= 0)
        field(line, "fn", c.fn);
    field(line, "len", c.bytes.size());
    field(line, "hex", hex(c.bytes.left(kLogHexMax)));
    if (c.bytes.size() > kLogHexMax)
        line += QLatin1String(",\"truncated\":true");
    field(line, "effect", o.effect);
    if (!o.note.isEmpty())
        field(line, "note", o.note);
    if (replyLength != 0) {
        field(line, "reply", hex(replyHead.left(kLogHexMax)));
        // The length is added only when the sample does not show the whole reply, which includes
        // the endless case with -1.
        if (replyLength < 0 || replyLength > replyHead.size())
            field(line, "replyLen", replyLength);
    }
    // Latin-1 maps every byte to exactly one character, so text in another encoding is logged
    // without loss but not decoded.
    if (c.kind == Command::Kind::Print)
        field(line, "text", QString::fromLatin1(c.bytes.left(kLogHexMax)));
    line += QLatin1Char('}');

    // The in-memory log keeps the newest lines: with a limit of 3, a fourth line pushes out the
    // first. A limit of zero or less keeps none.
    if (memoryLimit_ > 0) {
        log_.append(line);
        if (log_.size() > memoryLimit_)
            log_.remove(0, log_.size() - memoryLimit_);
    }
    // Flushed line by line, so a program following the file sees each command as soon as it is
    // handled.
    if (logFile_.isOpen()) {
        logFile_.write(line.toUtf8());
        logFile_.write("\n", 1);
        logFile_.flush();
    }
    emit commandLogged(line);
}

void Simulator::deliver(Via via, QTcpSocket* from, Outbox box)
{
    switch (via) {
    case Via::Feed:
        // handle() fills a box with either bytes or junk, so picking one of them loses nothing.
        if (!box.bytes.isEmpty())
            feedReplies_ += box.bytes;
        else
            feedReplies_ += QByteArray(qsizetype(box.endless ? kEndlessFeed : box.junk), kJunkByte);
        return;
    case Via::Pty:
        // The port can be closed between execution and delivery, as when dropPty() flushes pending
        // input.
        if (master_ < 0)
            return;
        if (!box.bytes.isEmpty())
            ptyOut_.bytes += box.bytes;
        ptyOut_.junk += box.junk;
        ptyOut_.endless = ptyOut_.endless || box.endless;
        // Tries to write at once; the write notifier is needed only for what the terminal does not
        // take.
        onPtyWritable();
        return;
    case Via::Tcp:
        // With a reply port set, a reply goes both there and back over the connection that sent
        // the command.
        if (replyPort_ != 0)
            sendToReplyTarget(box);
        // The pointer is looked up before use, because a closed connection has already left the
        // map.
        if (from && socketOut_.contains(from)) {
            Outbox& out = socketOut_[from];
            out.bytes += box.bytes;
            out.junk += box.junk;
            out.endless = out.endless || box.endless;
            pumpSocket(from);
        }
        return;
    }
}

// ---------------------------------------------------------------- pseudo-terminal

bool Simulator::startPty(QString* slavePath, QString* error)
{
    // Closing resets the splitter, so a new terminal starts without leftovers from the old one.
    closePty();
    return openPty(slavePath, error);
}

bool Simulator::movePty(QString* slavePath, QString* error)
{
    // Unlike startPty(), this keeps the splitter's state, so input cut off by the move can
    // continue on the new terminal.
    dropPty(true);
    return openPty(slavePath, error);
}

bool Simulator::openPty(QString* slavePath, QString* error)
{
    // Reads errno, so nothing that may change it can run between the failing call and this one.
    auto fail = [error](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    const int m = posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0)
        return fail(QStringLiteral("posix_openpt"));
    char name[128];
    if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
        // close() may overwrite errno, so the cause is saved and put back for the message.
        const int e = errno;
        ::close(m);
        errno = e;
        return fail(QStringLiteral("pseudo-terminal setup"));
    }
    // A child process that inherited the master would keep the terminal alive after dropPty().
    fcntl(m, F_SETFD, FD_CLOEXEC);
    // Non-blocking mode is what ends the read and write loops, which run until the call reports
    // EAGAIN.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    // The simulator keeps a slave descriptor of its own, so the terminal and its settings outlive
    // a client's close and the master does not read EIO between clients.
    const int s = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s < 0) {
        const int e = errno;
        ::close(m);
        errno = e;
        return fail(QStringLiteral("open %1").arg(QString::fromLocal8Bit(name)));
    }
    // Raw mode turns off echo, line buffering and newline translation. Otherwise binary data would
    // be altered, and replies could be echoed back as input.
    termios t{};
    if (tcgetattr(s, &t) == 0) {
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(s, TCSANOW, &t);
    }
    master_ = m;
    slaveHold_ = s;
    slavePath_ = QString::fromLocal8Bit(name);
    ptyRead_ = new QSocketNotifier(m, QSocketNotifier::Read, this);
    connect(ptyRead_, &QSocketNotifier::activated, this, [this] { onPtyReadable(); });
    ptyWrite_ = new QSocketNotifier(m, QSocketNotifier::Write, this);
    // A terminal is writable nearly all the time, so an enabled notifier would fire continuously;
    // onPtyWritable() switches it on while data is queued.
    ptyWrite_->setEnabled(false);
    connect(ptyWrite_, &QSocketNotifier::activated, this, [this] { onPtyWritable(); });
    // Each last close of a client's descriptor, a killed client's too, is a
    // close event on the device node.
    ptyCloseWatch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the node cannot be watched, the descriptor is given up and the timer below checks twice a
    // second instead.
    if (ptyCloseWatch_ >= 0 && inotify_add_watch(ptyCloseWatch_, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(ptyCloseWatch_);
        ptyCloseWatch_ = -1;
    }
    if (ptyCloseWatch_ >= 0) {
        ptyClosed_ = new QSocketNotifier(ptyCloseWatch_, QSocketNotifier::Read, this);
        connect(ptyClosed_, &QSocketNotifier::activated, this, [this] { onPtySlaveClosed(); });
    } else {
        if (!ptyClosedPoll_) {
            ptyClosedPoll_ = new QTimer(this);
            ptyClosedPoll_->setInterval(500);
            connect(ptyClosedPoll_, &QTimer::timeout, this, [this] { onPtySlaveClosed(); });
        }
        ptyClosedPoll_->start();
    }
    if (slavePath)
        *slavePath = slavePath_;
    emit transportEvent(QStringLiteral("serial on %1").arg(slavePath_));
    return true;
}

void Simulator::closePty() { dropPty(false); }

void Simulator::dropPty(bool keepInput)
{
    if (master_ < 0)
        return;
    // May run from inside the read notifier's own signal (a test closing the
    // port from commandLogged), so the notifiers are only disabled here.
    for (QSocketNotifier* n : {ptyRead_, ptyWrite_, ptyClosed_}) {
        if (!n)
            continue;
        // Disabling stops further activations now, while deleteLater() leaves the object alive
        // until control is back in the event loop.
        n->setEnabled(false);
        n->disconnect(this);
        n->deleteLater();
    }
    // The delayed re-enable in onPtyReadable() tests this pointer, so it must be null once the
    // port is closed.
    ptyRead_ = nullptr;
    ptyWrite_ = nullptr;
    ptyClosed_ = nullptr;
    if (ptyClosedPoll_)
        ptyClosedPoll_->stop();
    if (ptyCloseWatch_ >= 0)
        ::close(ptyCloseWatch_);
    ptyCloseWatch_ = -1;
    ::close(master_);
    ::close(slaveHold_);
    // Cleared before the flush below: commands flushed there still run and are logged, but
    // deliver() sees no terminal and drops their replies.
    master_ = slaveHold_ = -1;
    ptyOut_ = Outbox{};
    ptyIdle_->stop();
    flushPrint(Via::Pty);
    // Must follow the flush, which still needs the splitter's contents.
    if (!keepInput)
        ptySplitter_.reset();
    emit transportEvent(QStringLiteral("serial %1 closed").arg(slavePath_));
    slavePath_.clear();
}

void Simulator::onPtyReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            process(Via::Pty, QByteArray(buf, qsizetype(n)), nullptr);
            // Handling a command can run a slot that closes the port, after which the descriptor
            // must not be read again.
            if (master_ < 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // EIO: no slave open at all; wait a little instead of spinning.
            ptyRead_->setEnabled(false);
            // The port may be closed or moved within these 50 ms, so the notifier is looked up
            // again rather than captured.
            QTimer::singleShot(50, this, [this] {
                if (ptyRead_)
                    ptyRead_->setEnabled(true);
            });
        }
        return;
    }
}

void Simulator::onPtyWritable()
{
    if (master_ < 0)
        return;
    while (!ptyOut_.empty()) {
        // Write what the terminal takes; keep the rest for the next notice.
        const QByteArray chunk = ptyOut_.take(4096);
        ssize_t n;
        do
            n = ::write(master_, chunk.constData(), size_t(chunk.size()));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            // The terminal is full. The piece returns to the front of the real bytes, junk
            // included, because take() serves those first and so keeps the order.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                ptyOut_.bytes.prepend(chunk);
            else
                ptyOut_ = Outbox{};  // the terminal is gone; drop what is queued
            break;
        }
        // After a short write only the unsent tail is queued again: 1000 of 4096 bytes taken
        // leaves 3096.
        if (n < chunk.size()) {
            ptyOut_.bytes.prepend(chunk.mid(n));
            break;
        }
    }
    // Enabled only while something waits, so an idle terminal causes no wakeups.
    ptyWrite_->setEnabled(!ptyOut_.empty());
}

void Simulator::onPtySlaveClosed()
{
    // The events carry nothing of use here, but they must be drained or the notifier would fire
    // again at once.
    if (ptyCloseWatch_ >= 0) {
        char events[4096];
        while (::read(ptyCloseWatch_, events, sizeof events) > 0) {
        }
    }
    int marked = 0;
    // A client that dies after setting exclusive use leaves the mark behind, because the
    // simulator's own descriptor keeps the terminal alive. Later opens would then fail with EBUSY.
    // The mark is lifted only if it is set and no client still holds the slave.
    if (slaveHold_ < 0 || ::ioctl(slaveHold_, TIOCGEXCL, &marked) != 0 || !marked || ptySlaveHeldByClient())
        return;
    ::ioctl(slaveHold_, TIOCNXCL);
    emit transportEvent(QStringLiteral("serial %1: the client went without closing; exclusive use ended").arg(slavePath_));
}

// Whether a descriptor on the slave other than the simulator's own is open in
// any process this user may look into. Another user's processes cannot be
// seen; only root (or the terminal's group, for writing) could open it there.
bool Simulator::ptySlaveHeldByClient() const
{
    const QByteArray slave = QFile::encodeName(slavePath_);
    const long self = long(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;  // cannot tell: the mark stays
    bool held = false;
    while (!held) {
        const dirent* p = ::readdir(proc);
        if (!p)
            break;
        char* end = nullptr;
        const long pid = std::strtol(p->d_name, &end, 10);
        // Only all-digit names are processes; entries such as "self" or "meminfo" give 0 or leave
        // text after the number.
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/fd", pid);
        DIR* fds = ::opendir(path);
        if (!fds)
            continue;  // gone meanwhile, or another user's
        while (const dirent* f = ::readdir(fds)) {
            // Skips "." and ".." and the simulator's own slave descriptor. Another descriptor in
            // this same process counts as a client, as when a test opens the port itself.
            if (f->d_name[0] == '.' || (pid == self && std::atoi(f->d_name) == slaveHold_))
                continue;
            char target[256];
            const ssize_t n = ::readlinkat(::dirfd(fds), f->d_name, target, sizeof target);
            // readlinkat() adds no terminating zero, so length and bytes are compared instead of
            // using a string function.
            if (n == slave.size() && std::memcmp(target, slave.constData(), size_t(n)) == 0) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return held;
}

// ---------------------------------------------------------------- TCP

bool Simulator::listenTcp(quint16 sendPort, QString* error)
{
    closeTcp();
    server_ = new QTcpServer(this);
    // Bound to loopback only. Port 0 lets the system choose a free one, which tcpSendPort() and
    // the event below report.
    if (!server_->listen(QHostAddress::LocalHost, sendPort)) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(sendPort).arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, &Simulator::onNewConnection);
    emit transportEvent(QStringLiteral("tcp send port on 127.0.0.1:%1").arg(server_->serverPort()));
    return true;
}

void Simulator::closeTcp()
{
    if (!server_)
        return;
    server_->close();
    // The map is emptied before the sockets are aborted, and their signals are cut off first, so
    // the disconnected handler does not run for them.
    const auto sockets = socketOut_.keys();
    socketOut_.clear();
    for (QTcpSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    delete server_;
    server_ = nullptr;
    tcpIdle_->stop();
    // No connection is registered any more, so replies to commands flushed here go only to the
    // reply target, if one is set.
    flushPrint(Via::Tcp);
    tcpSplitter_.reset();
}

quint16 Simulator::tcpSendPort() const { return server_ ? server_->serverPort() : 0; }

void Simulator::onNewConnection()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        // Only this machine's loopback peers are served.
        if (!s->peerAddress().isLoopback()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Registered before any data is read, because deliver() and pumpSocket() ignore sockets
        // that are not in the map.
        socketOut_.insert(s, Outbox{});
        emit transportEvent(QStringLiteral("tcp connection from port %1").arg(s->peerPort()));
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            const QByteArray data = s->readAll();
            if (!data.isEmpty())
                process(Via::Tcp, data, s);
        });
        // Each completed write makes room for the next piece; this is what keeps a long reply
        // moving after the first pumpSocket() call.
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] { pumpSocket(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // Removing the entry also discards what was still queued for this peer.
            socketOut_.remove(s);
            emit transportEvent(QStringLiteral("tcp connection closed"));
            s->deleteLater();
        });
    }
}

void Simulator::pumpSocket(QTcpSocket* s)
{
    // The socket may have left the map since the signal was connected, and then there is nothing
    // to send.
    auto it = socketOut_.find(s);
    if (it == socketOut_.end())
        return;
    // Keep at most one chunk queued in the socket, so an endless reply does not
    // grow without bound when the peer stops reading.
    while (!it->empty() && s->bytesToWrite() < kChunk)
        s->write(it->take(kChunk));
}

void Simulator::setTcpReplyTarget(quint16 receivePort)
{
    // No connection is made here: sendToReplyTarget() opens one when the first reply is due. Port
    // 0 turns the separate reply connection off.
    replyPort_ = receivePort;
    if (replyTarget_) {
        replyTarget_->abort();
        replyTarget_->deleteLater();
    }
    replyTarget_ = nullptr;
    // Replies queued for the former port are not carried over to the new one.
    replyOut_ = Outbox{};
}

void Simulator::sendToReplyTarget(const Outbox& box)
{
    if (!replyTarget_) {
        auto* s = new QTcpSocket(this);
        replyTarget_ = s;
        // Replies that arrived while the connection was being set up wait in replyOut_ and start
        // moving here.
        connect(s, &QTcpSocket::connected, this, [this, s] {
            emit transportEvent(QStringLiteral("connected to reply port %1").arg(replyPort_));
            while (!replyOut_.empty() && s->bytesToWrite() < kChunk)
                s->write(replyOut_.take(kChunk));
        });
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] {
            while (!replyOut_.empty() && s->bytesToWrite() < kChunk)
                s->write(replyOut_.take(kChunk));
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError) {
            emit transportEvent(QStringLiteral("reply port %1: %2").arg(replyPort_).arg(s->errorString()));
            // A failed connection loses its queued replies. Clearing the pointer makes the next
            // reply try a new connection.
            replyOut_ = Outbox{};
            if (replyTarget_ == s)
                replyTarget_ = nullptr;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            replyOut_ = Outbox{};
            // Compared first, because a newer socket may already have taken this one's place and
            // must not be forgotten.
            if (replyTarget_ == s)
                replyTarget_ = nullptr;
            s->deleteLater();
        });
        s->connectToHost(QHostAddress::LocalHost, replyPort_);
    }
    // Queued first in either case; before the connection stands, the connected handler sends it,
    // and afterwards the loop below starts at once.
    replyOut_.bytes += box.bytes;
    replyOut_.junk += box.junk;
    replyOut_.endless = replyOut_.endless || box.endless;
    if (replyTarget_->state() == QAbstractSocket::ConnectedState)
        while (!replyOut_.empty() && replyTarget_->bytesToWrite() < kChunk)
            replyTarget_->write(replyOut_.take(kChunk));
}

} // namespace hrv450
