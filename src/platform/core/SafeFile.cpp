#include "SafeFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {
SaveOutcome failure(const char* what, int err = 0)
{
    QString text = QString::fromUtf8(what);
    if (err) text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return {false, text};
}

// Writes everything or reports why not (a full disk shows here, not later:
// nothing is buffered).
int writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return ENOSPC;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens name (relative to dir) with flags when it is a regular file, without
// ever opening anything else: an O_PATH descriptor opens nothing (no device
// or FIFO sees it), fstat judges what it leads to, and only a regular file
// is opened for real, through that descriptor, so no rename in between can
// put another file in its place. follow says whether a symbolic link is
// followed (else a link is refused). -1 with errno set on failure; notRegular
// tells a name that leads to something other than a regular file.
int openRegularAt(int dir, const char* name, int flags, bool follow, struct stat* status, bool* notRegular)
{
    *notRegular = false;
    const int path = ::openat(dir, name, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (path < 0) return -1;
    struct stat st {};
    if (::fstat(path, &st) != 0) {
        const int err = errno;
        ::close(path);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *notRegular = true;
        ::close(path);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(path);
    int fd = ::open(self.c_str(), flags | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        // Without /proc (a bare chroot) the name is opened again; not
        // blocking, and checked below to be the file that was judged.
        fd = ::openat(dir, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    }
    const int err = errno;
    ::close(path);
    if (fd < 0) {
        errno = err;
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(opened, st)) {
        *notRegular = true;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK) && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (status) *status = opened;
    return fd;
}

const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kTempLetters = 8;

// The new copies of target are hidden files beside it named
// ".NAME.vxsave-XXXXXXXX" (NAME cut to fit the longest file name): the next
// save of the same target finds its own leftovers by that name.
std::string tempPrefix(const std::string& target) { return "." + nameOf(target).substr(0, 200) + ".vxsave-"; }

bool isTempOf(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kTempLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::strchr(kLetters, name[i]) || name[i] == '\0') return false;
    return true;
}

// Removes the copies that a save of target left when it was killed before
// its rename. A save holds a lock on its copy from its creation until its
// rename (see createBeside), and the lock goes with the process however it
// ends: a copy that can be locked is a dead save's. Only regular files of
// this user that carry the target's own copy name are removed, and no link
// is followed.
void removeLeftovers(const std::string& target)
{
    const std::string prefix = tempPrefix(target);
    const int dirFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!isTempOf(name, prefix)) continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // Any open mode takes the lock; the copy keeps the target's bits,
        // which may deny reading.
        bool notRegular = false;
        int fd = openRegularAt(dirFd, name.c_str(), O_RDONLY, false, nullptr, &notRegular);
        if (fd < 0 && errno == EACCES) fd = openRegularAt(dirFd, name.c_str(), O_WRONLY, false, nullptr, &notRegular);
        if (fd < 0) continue;
        struct stat now {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(now, st))
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A new, hidden file beside the target, locked for as long as it is open (it
// is no leftover while its save runs); -1 with errno set when the folder
// takes none.
int createBeside(const std::string& target, mode_t mode, std::string* tmp)
{
    const std::string stem = folderOf(target) + "/" + tempPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < kTempLetters; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        // Another save may have judged it a leftover between the creation
        // and the lock, and removed it: then it takes another name. A file
        // system without locks still saves, unguarded.
        struct stat st {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) || (::fstat(fd, &st) == 0 && st.st_nlink == 0)) {
            ::close(fd);
            continue;
        }
        *tmp = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}
}  // namespace

SaveOutcome SaveFileSafely(const QString& path, const QByteArray& data)
{
    if (path.isEmpty()) return failure("no file name");
    std::string target = QFile::encodeName(path).toStdString();

    struct stat st {};
    bool exists = false;
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Replace what the link leads to, so the link keeps working.
            char* real = ::realpath(target.c_str(), nullptr);
            if (!real) return failure("the symbolic link leads to no file", errno);
            target = real;
            std::free(real);
            if (::stat(target.c_str(), &st) != 0) return failure("the file cannot be examined", errno);
        }
        if (!S_ISREG(st.st_mode)) return failure("not a regular file");
        // A file the user may not write is not replaced either, though the
        // folder would take the rename: its write protection holds.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return failure("the file is write-protected", errno);
        exists = true;
    } else if (errno != ENOENT) {
        return failure("the file cannot be examined", errno);
    }

    removeLeftovers(target);
    // An existing file's copy starts private and gets the old bits below; a
    // new file gets what the umask allows.
    std::string tmp;
    const int fd = createBeside(target, exists ? 0600 : 0666, &tmp);
    if (fd < 0) return failure("no new file can be made in the folder", errno);
    if (exists) {
        // Best effort: some file systems (FAT) refuse both and still work.
        const bool owned = st.st_uid == ::geteuid() && st.st_gid == ::getegid();
        [[maybe_unused]] const int chowned = owned ? 0 : ::fchown(fd, st.st_uid, st.st_gid);
        ::fchmod(fd, st.st_mode & 07777);
    }

    const char* step = "writing failed";
    int err = writeAll(fd, data.constData(), static_cast<size_t>(data.size()));
    if (!err && ::fsync(fd) != 0) {
        err = errno;
        step = "syncing to disk failed";
    }
    // The lock stays on the copy through the rename with a second descriptor,
    // while the close of the first still reports what it finds.
    const int lockHolder = ::dup(fd);
    if (::close(fd) != 0 && !err && errno != EINTR) {
        err = errno;
        step = "closing failed";
    }
    if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        step = "putting the new file in place failed";
    }
    if (err) ::unlink(tmp.c_str());
    if (lockHolder >= 0) ::close(lockHolder);
    if (err) return failure(step, err);

    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {true, QString()};
}

bool OpenRegularFile(QFile& file, const QString& path, struct stat* status, bool* notRegular)
{
    bool other = false;
    if (notRegular) *notRegular = false;
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    const int fd = openRegularAt(AT_FDCWD, QFile::encodeName(path).constData(), O_RDONLY, true, &st, &other);
    if (fd < 0) {
        if (notRegular) *notRegular = other;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return false;
    }
    if (status) *status = st;
    return true;
}

}  // namespace vx
