#pragma once
#include <QByteArray>
#include <QString>

class QFile;
struct stat;

namespace vx {

// The outcome of a save; error says why it failed (for a log line).
struct SaveOutcome {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

// Replaces the file at path with data, or leaves it exactly as it was.
// The data goes to a new file beside the target, every write, the sync to
// disk and the close are checked, and only then is the new file renamed over
// the target (and the folder synced), so a full disk, a failing device or a
// crash at any moment keeps either the old file or the complete new one.
// Where no file can be made beside the target the save fails: it never
// writes over the old file in place.
// Only regular files are replaced. A symbolic link is followed and the file
// it resolves to is replaced (the link stays); a target that is, or resolves
// to, anything but a regular file (a device, a FIFO, a folder, a dangling
// link) fails the save and is not touched, and so does a file the user may
// not write (a write-protected file stays as it is). The replaced file keeps its
// permission bits; a new one gets 0666 less the umask. A new copy that an
// earlier save of the same target left behind, killed before it was done,
// is removed.
SaveOutcome SaveFileSafely(const QString& path, const QByteArray& data);

// Opens path for reading when it is a regular file (after following
// symbolic links); anything else (a FIFO, a device, a folder) is refused
// without blocking and without opening it, so no device sees an open, also
// when another file is renamed in its place meanwhile: what is opened is the
// file that was judged. status, when given, receives the opened file's
// status; notRegular tells a path that exists but is no regular file from one
// that cannot be opened. On failure errno says why (ENOENT: no such file).
bool OpenRegularFile(QFile& file, const QString& path, struct stat* status = nullptr, bool* notRegular = nullptr);

}  // namespace vx
