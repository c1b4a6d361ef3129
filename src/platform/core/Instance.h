#pragma once
#include <QString>
#include <QtGlobal>

namespace vx {

struct ProgramFolders;

// One running instance per program folder: an exclusive lock on
// VELNORIX.lock, released by the kernel when the process ends, so a crash
// leaves no stale lock behind. Where the program folder cannot hold the lock
// (a folder the user cannot write, or a lock name that is not a regular
// file), the lock is taken under the user's runtime folder instead, named
// after the program folder.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another instance holds the lock; path() and holderPid()
    // then say which lock and which process.
    bool acquire(const ProgramFolders& folders);
    bool acquire(const QString& programDir);  // a portable program folder
    void release();
    bool held() const { return m_fd >= 0; }
    // The file locked, or the one found held by another (empty while neither).
    QString path() const { return m_path; }
    // The process that holds the lock, as it wrote it there (0 when unknown).
    qint64 holderPid() const { return m_holder; }

private:
    int m_fd = -1;
    QString m_path;
    qint64 m_holder = 0;
};

}  // namespace vx
