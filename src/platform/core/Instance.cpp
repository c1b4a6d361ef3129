#include "Instance.h"

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx {

QString programFolder()
{
    const QByteArray env = qgetenv("VELNORIX_PROGRAM_DIR");
    if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).absolutePath();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const QString& programDir)
{
    release();
    const QByteArray path = QDir(programDir).filePath(QStringLiteral("VELNORIX.lock")).toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;  // a read-only folder must not stop the program
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace vx
