#include "Instance.h"

#include "Folders.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {
// Opens an existing or new lock file; never follows a symbolic link and
// takes nothing but a regular file, so the lock cannot be aimed at a device
// or at a file elsewhere. A lock that exists but cannot be written is still
// locked through a read-only descriptor.
int openLockFile(const QString& path)
{
    if (path.isEmpty()) return -1;
    const QByteArray name = QFile::encodeName(path);
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(name.constData(), O_RDONLY | kFlags);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The process id that the holder wrote into the lock, when that process is
// still there; 0 otherwise (an old id left by a holder that could not write).
qint64 holderOf(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(n)).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX) return 0;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return 0;
    return pid;
}
}  // namespace

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const QString& programDir) { return acquire(PortableFolders(programDir)); }

bool InstanceLock::acquire(const ProgramFolders& folders)
{
    release();
    m_holder = 0;
    QString path = folders.lockFile;
    int fd = openLockFile(path);
    if (fd < 0 && folders.portable) {
        path = RuntimeLockFor(folders.programDir);
        fd = openLockFile(path);
    }
    if (fd < 0) return true;  // nowhere to lock: run unguarded rather than not at all
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_holder = holderOf(fd);
        m_path = path;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    // Who holds it, for a second start to name (a read-only lock cannot say).
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    return true;
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    m_path.clear();
}

}  // namespace vx
