#pragma once
#include <QString>

namespace vx {

// The program's folder: the folder of the executable, or VELNORIX_PROGRAM_DIR
// when set (each test case runs in a folder of its own).
QString programFolder();

// One running instance per program folder: an exclusive lock on
// VELNORIX.lock, released by the kernel when the process ends, so a crash
// leaves no stale lock behind.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another instance holds the lock.
    bool acquire(const QString& programDir);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace vx
