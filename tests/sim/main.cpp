// hrv450-sim: runs the simulated HRV-450 until SIGTERM or SIGINT.
//
//   hrv450-sim [--pty-link PATH] [--tcp-send-port N] [--tcp-reply-port N]
//              [--log FILE|-] [--model-id HEX] [--restart-ms N]
//              [--no-enter-reply] [--strict-reads] [--dip HEX] [--serial TEXT]
//
// With --pty-link the simulator opens a pseudo-terminal and makes PATH a
// symbolic link to its slave device (an existing symbolic link is replaced, any
// other file is left alone and the start fails); the link is removed on exit.
#include "hrv450/simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A signal handler receives no context pointer, so the descriptors are global. onSignal writes to
// [1], and a notifier in main watches [0], which moves the signal out of handler context into the
// Qt event loop.
int g_signalPipe[2] = {-1, -1};

// May interrupt the program at any point, so it calls only write(), which is async-signal-safe. Qt
// calls, allocation and stdio must stay out of here.
void onSignal(int sig)
{
    const char c = char(sig);
    // write() can change errno, and the interrupted code may be about to read the errno of its own
    // failed call.
    const int saved = errno;
    (void)!::write(g_signalPipe[1], &c, 1);
    errno = saved;
}

// Flushed line by line because stdout is block-buffered when it is a pipe or file, and a script
// waiting for the port or link line would not see it in time. With the default --log value these
// lines share stdout with the JSON log.
void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void complain(const QString& line)
{
    std::fprintf(stderr, "hrv450-sim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Points `link` at `target`: replaces a symbolic link, never any other file.
bool makeLink(const QString& link, const QString& target, QString* error)
{
    const QByteArray l = QFile::encodeName(link), t = QFile::encodeName(target);
    struct stat st{};
    // lstat looks at the link itself, so a dangling link or one pointing to a regular file still
    // counts as replaceable. If lstat fails, for instance because nothing is there, the code goes
    // on and lets symlink or rename report a real problem.
    if (::lstat(l.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(link);
            return false;
        }
    }
    // Build the link beside it and rename it into place, so PATH never vanishes.
    const QByteArray tmp = l + ".hrv450-sim." + QByteArray::number(::getpid());
    ::unlink(tmp.constData());
    // The temporary name is in the same directory, so rename stays on one file system and swaps
    // the link atomically. A leftover of that name is unlinked first because symlink fails on an
    // existing path. The error text is built before the cleanup unlink, which could overwrite
    // errno.
    if (::symlink(t.constData(), tmp.constData()) != 0 || ::rename(tmp.constData(), l.constData()) != 0) {
        *error = QStringLiteral("cannot create link %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

void removeLink(const QString& link, const QString& target)
{
    // Only our own link: another simulator may have taken the path over.
    const QByteArray l = QFile::encodeName(link);
    char buf[4096];
    // readlink adds no terminating NUL and returns -1 on failure, so the comparison uses exactly n
    // bytes, and only when n is positive.
    const ssize_t n = ::readlink(l.constData(), buf, sizeof buf - 1);
    if (n > 0 && QByteArray(buf, n) == QFile::encodeName(target))
        ::unlink(l.constData());
}

// Accepts 0 and leaves its meaning to the caller: the send port takes it as "pick a free one", the
// reply port refuses it. The range check comes before the cast because 65536 would wrap to 0.
// `port` is untouched on failure.
bool parsePort(const QString& text, quint16* port)
{
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (!ok || v > 65535)
        return false;
    *port = quint16(v);
    return true;
}

} // namespace

// Returns 2 for an unusable option value or log file, 1 when a transport, the link or the signal
// socket pair cannot be set up, and otherwise the event loop's exit code.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hrv450-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated HRV-450 receipt printer."));
    p.addHelpOption();
    const QCommandLineOption ptyLink(QStringLiteral("pty-link"), QStringLiteral("Serve a pseudo-terminal; PATH links to it."), QStringLiteral("PATH"));
    const QCommandLineOption sendPort(QStringLiteral("tcp-send-port"), QStringLiteral("Listen on 127.0.0.1:N (0 picks a free port)."), QStringLiteral("N"));
    const QCommandLineOption replyPort(QStringLiteral("tcp-reply-port"), QStringLiteral("Also send TCP replies to 127.0.0.1:N."), QStringLiteral("N"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("JSON log file, or - for standard output (default)."), QStringLiteral("FILE"), QStringLiteral("-"));
    const QCommandLineOption modelId(QStringLiteral("model-id"), QStringLiteral("Reply to GS I 1 as hexadecimal digits (default 75)."), QStringLiteral("HEX"));
    const QCommandLineOption restartMs(QStringLiteral("restart-ms"), QStringLiteral("Deaf time after leaving the user-setting mode (default 2000)."), QStringLiteral("N"));
    const QCommandLineOption noEnterReply(QStringLiteral("no-enter-reply"), QStringLiteral("Send nothing back on entering the user-setting mode."));
    const QCommandLineOption strictReads(QStringLiteral("strict-reads"), QStringLiteral("Refuse setting reads outside the user-setting mode."));
    const QCommandLineOption dip(QStringLiteral("dip"), QStringLiteral("DIP switch byte as two hexadecimal digits."), QStringLiteral("HEX"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("The printer's serial number (ten characters)."), QStringLiteral("TEXT"));
    p.addOptions({ptyLink, sendPort, replyPort, logOpt, modelId, restartMs, noEnterReply, strictReads, dip, serial});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that parsed.
    p.process(app);

    hrv450::Simulator sim;
    // Log lines go to the log file or stdout; keeping them in memory too would only grow a
    // long-running process.
    sim.setMemoryLogLimit(0);

    QString error;
    if (!sim.setLogFile(p.value(logOpt), &error)) {
        complain(error);
        return 2;
    }
    if (p.isSet(modelId)) {
        const QByteArray id = QByteArray::fromHex(p.value(modelId).toLatin1());
        // fromHex skips invalid characters, so the result is turned back into text and compared.
        // "75" gives 75 and passes; "7" comes back as "07" and is refused, as is "7G".
        if (id.isEmpty() || id.toHex().toUpper() != p.value(modelId).toUpper().toLatin1()) {
            complain(QStringLiteral("--model-id wants pairs of hexadecimal digits"));
            return 2;
        }
        sim.setModelId(id);
    }
    if (p.isSet(restartMs)) {
        bool ok = false;
        const int ms = p.value(restartMs).toInt(&ok);
        if (!ok || ms < 0) {
            complain(QStringLiteral("--restart-ms wants a number of milliseconds"));
            return 2;
        }
        sim.setRestartMs(ms);
    }
    if (p.isSet(dip)) {
        bool ok = false;
        // Read as base 16, so "1F" becomes 31, while "100" becomes 256 and fails the one-byte
        // check.
        const uint v = p.value(dip).toUInt(&ok, 16);
        if (!ok || v > 0xFF) {
            complain(QStringLiteral("--dip wants one byte in hexadecimal"));
            return 2;
        }
        sim.state().dipSwitch = quint8(v);
    }
    if (p.isSet(serial))
        sim.state().serialNumber = p.value(serial).toLatin1();
    sim.setReplyToEnter(!p.isSet(noEnterReply));
    sim.setReadsNeedUserMode(p.isSet(strictReads));
    // Connected before any transport starts, so that events raised during startup reach stderr as
    // well.
    QObject::connect(&sim, &hrv450::Simulator::transportEvent, &sim, [](const QString& e) { complain(e); });

    if (!p.isSet(ptyLink) && !p.isSet(sendPort)) {
        complain(QStringLiteral("nothing to serve: give --pty-link and/or --tcp-send-port"));
        return 2;
    }

    // `slave` is kept until exit because removeLink compares the link's target with it; `link`
    // stays empty without --pty-link, which skips the removal.
    QString link, slave;
    if (p.isSet(ptyLink) && !sim.startPty(&slave, &error)) {
        complain(error);
        return 1;
    }
    if (p.isSet(sendPort)) {
        quint16 port = 0;
        if (!parsePort(p.value(sendPort), &port)) {
            complain(QStringLiteral("--tcp-send-port wants a port number"));
            return 2;
        }
        if (!sim.listenTcp(port, &error)) {
            complain(error);
            return 1;
        }
        // Prints the port actually bound, which differs from the option's value when that was 0.
        say(QStringLiteral("hrv450-sim: tcp on 127.0.0.1:%1").arg(sim.tcpSendPort()));
    }
    if (p.isSet(replyPort)) {
        quint16 port = 0;
        if (!parsePort(p.value(replyPort), &port) || port == 0) {
            complain(QStringLiteral("--tcp-reply-port wants a port number"));
            return 2;
        }
        sim.setTcpReplyTarget(port);
    }
    // The link comes last: whoever waits for it finds every transport up
    // (a port taken meanwhile ends the simulator before it makes the link).
    if (p.isSet(ptyLink)) {
        link = p.value(ptyLink);
        if (!makeLink(link, slave, &error)) {
            complain(error);
            return 1;
        }
        say(QStringLiteral("hrv450-sim: serial on %1 (%2)").arg(slave, link));
    }

    // Must exist before the handlers are installed, or onSignal would write to descriptor -1 and
    // the signal would be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        complain(QStringLiteral("socketpair: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets restartable system calls resume after the handler instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A signal that arrives before exec() is not lost: its byte waits in the socket, and the
    // notifier fires once the loop runs. Calling quit() from inside the loop matters, since it has
    // no effect before exec() starts.
    QSocketNotifier sn(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&sn, &QSocketNotifier::activated, &app, [] {
        char c;
        (void)!::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });

    // A signal ends the loop through quit(), so rc is then 0.
    const int rc = app.exec();
    sim.closePty();
    sim.closeTcp();
    if (!link.isEmpty())
        removeLink(link, slave);
    return rc;
}
