/*
 * Forks a child that gives up root, runs a test body there, and turns the way the child ended into
 * a result for the parent. The pipe carries only the reason why the body could not be started; the
 * verdict travels in the exit status. Status 0 is a pass, kCannotRun together with a reason on the
 * pipe is a run that could not be made, and any other end is a failure.
 */
#include "OrdinaryUser.h"

#include "Machine.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {
namespace {
// Apart from the 0 and 1 the child ends with after the body. A body that itself exits with 77
// still counts as failed, as the pipe is then empty.
constexpr int kCannotRun = 77;

// In the child: tells the parent why it cannot run, and ends.
[[noreturn]] void cannotRun(int fd, const QByteArray& why)
{
    const ssize_t n = ::write(fd, why.constData(), size_t(why.size()));
    (void)n;
    ::_exit(kCannotRun);
}

QByteArray errnoText() { return QByteArray(std::strerror(errno)); }
}  // namespace

OrdinaryUserRun runAsOrdinaryUser(const std::function<void()>& body)
{
    if (const QString lack = lackOfOrdinaryUser(); !lack.isEmpty()) return {OrdinaryUserRun::CannotRun, lack};
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {OrdinaryUserRun::CannotRun, QStringLiteral("no pipe to a child")};
    // Text still in the stdio buffers would be copied into the child and printed a second time by
    // its own flush.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {OrdinaryUserRun::CannotRun, QStringLiteral("no child process")};
    }
    if (pid == 0) {
        ::close(channel[0]);
        const int why = channel[1];
        if (::geteuid() == 0) {
            // Groups first: once the user is changed, they can no longer be.
            if (::setgroups(0, nullptr) != 0) cannotRun(why, "root cannot drop its groups here: " + errnoText());
            if (::setgid(kOrdinaryGid) != 0 || ::setuid(kOrdinaryUid) != 0)
                cannotRun(why, "root cannot become user " + QByteArray::number(kOrdinaryUid) + " here: " + errnoText());
            // root's setuid changes the real, effective and saved ids, so a setuid(0) that still
            // succeeds shows that root could be regained.
            if (::geteuid() != kOrdinaryUid || ::setuid(0) == 0) cannotRun(why, "root's rights were not dropped");
        }
        const QByteArray temp = QFile::encodeName(QDir::tempPath());
        if (::access(temp.constData(), W_OK | X_OK) != 0)
            cannotRun(why, "user " + QByteArray::number(::geteuid()) + " cannot write into the temporary folder " +
                               temp + ": " + errnoText());
        body();
        // The child's QtTest state dies with it, so a failed check reaches the parent's result
        // only through this status.
        const int failed = QTest::currentTestFailed() ? 1 : 0;
        std::fflush(nullptr);
        ::_exit(failed);
    }
    ::close(channel[1]);
    QByteArray why;
    char buffer[512];
    ssize_t n;
    // Ends when the last copy of the write end is closed, which is why the parent closes its own
    // first.
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) why.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return {OrdinaryUserRun::Failed,
                QStringLiteral("the ordinary user's run ended by signal %1").arg(WTERMSIG(status))};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRun && !why.isEmpty())
        return {OrdinaryUserRun::CannotRun, QString::fromLocal8Bit(why)};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {OrdinaryUserRun::Passed, {}};
    return {OrdinaryUserRun::Failed, QStringLiteral("the ordinary user's run failed (see its lines above)")};
}

}  // namespace vxtest
