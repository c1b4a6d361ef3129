#include "SafeFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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

// A new, hidden file beside the target; -1 with errno set when the folder
// takes none.
int createBeside(const std::string& target, mode_t mode, std::string* tmp)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Room for the suffix within the longest file name.
    const std::string stem = folderOf(target) + "/." + nameOf(target).substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            *tmp = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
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
    if (::close(fd) != 0 && !err && errno != EINTR) {
        err = errno;
        step = "closing failed";
    }
    if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        step = "putting the new file in place failed";
    }
    if (err) {
        ::unlink(tmp.c_str());
        return failure(step, err);
    }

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
    if (notRegular) *notRegular = false;
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Look before opening: opening a device can already act (a serial port
    // raises its modem lines) and opening a FIFO waits for a writer.
    if (::stat(name.constData(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    // It may have been swapped between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (status) *status = st;
    return true;
}

}  // namespace vx
