#include "Instance.h"

#include "Folders.h"

#include <QFile>

#include <cerrno>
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
}  // namespace

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const QString& programDir) { return acquire(PortableFolders(programDir)); }

bool InstanceLock::acquire(const ProgramFolders& folders)
{
    release();
    QString path = folders.lockFile;
    int fd = openLockFile(path);
    if (fd < 0 && folders.portable) {
        path = RuntimeLockFor(folders.programDir);
        fd = openLockFile(path);
    }
    if (fd < 0) return true;  // nowhere to lock: run unguarded rather than not at all
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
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
