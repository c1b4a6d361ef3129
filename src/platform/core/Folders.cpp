/*
 * Decides where the program keeps its settings, site, data and lock files, either all in one
 * folder (portable) or spread over the XDG locations (installed). The VELNORIX_PROGRAM_DIR
 * variable wins, then the install marker is looked for, and without it the executable's folder is
 * used. Deciding neither stores nor creates anything: SetFolders() keeps a result for Folders(),
 * and MakeProgramFolders() creates the directories of an installed layout.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace vx {
namespace {
const QString kSite = QStringLiteral("VELNORIX.site");
// Installed beside the program by cmake --install and the package.
const QString kInstalledMarker = QStringLiteral("installed");

ProgramFolders g_folders;

QString executableFolder()
{
    // applicationDirPath() needs the application object, so before that exists the current
    // directory stands in.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

// Makes each missing folder of path, the ones of the program with mode 0700
// (private to the user, as XDG folders are meant to be).
void makePath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    qsizetype from = 1;
    // Starting at 1 skips the leading slash: /home/u/.local tries /home, /home/u, then
    // /home/u/.local. A folder that exists makes mkdir fail and keeps its mode; the result is not
    // checked.
    while (from <= clean.size()) {
        qsizetype cut = clean.indexOf(u'/', from);
        if (cut < 0) cut = clean.size();
        ::mkdir(QFile::encodeName(clean.left(cut)).constData(), 0700);
        from = cut + 1;
    }
}
}  // namespace

ProgramFolders PortableFolders(const QString& programDir)
{
    ProgramFolders f;
    f.portable = true;
    // Made absolute here, so a later change of the current directory does not move the files.
    f.programDir = QDir(programDir).absolutePath();
    const QDir dir(f.programDir);
    f.settingsFile = dir.filePath(QStringLiteral("VELNORIX.ini"));
    f.siteFile = dir.filePath(kSite);
    f.lockFile = dir.filePath(QStringLiteral("VELNORIX.lock"));
    return f;
}

// The system configuration folder that belongs to the executable's prefix:
// /etc for the distribution's own prefix, PREFIX/etc for any other.
QString InstalledSiteFile(const QString& executableDir)
{
    // The ".." is resolved in the text alone: /usr/bin gives /usr and so /etc/velnorix, while
    // /opt/x/bin gives /opt/x/etc/velnorix.
    const QString prefix = QDir::cleanPath(executableDir + QStringLiteral("/.."));
    const bool system = prefix == QLatin1String("/usr") || prefix == QLatin1String("/");
    return (system ? QStringLiteral("/etc") : prefix + QStringLiteral("/etc")) + QStringLiteral("/velnorix/") + kSite;
}

ProgramFolders DecideProgramFolders() { return DecideProgramFolders(executableFolder()); }

// Both signs are needed, a folder named bin and the marker file under the sibling share folder; a
// bin folder without the marker counts as portable.
bool IsInstalledExecutableFolder(const QString& exeDir)
{
    const QDir bin(QDir::cleanPath(QDir(exeDir).absolutePath()));
    if (bin.dirName() != QLatin1String("bin")) return false;
    const QFileInfo marker(bin.filePath(QStringLiteral("../share/velnorix/") + kInstalledMarker));
    return marker.isFile();
}

ProgramFolders DecideProgramFolders(const QString& exeDir)
{
    const QString env = qEnvironmentVariable("VELNORIX_PROGRAM_DIR");
    if (!env.isEmpty()) return PortableFolders(env);
    if (!IsInstalledExecutableFolder(exeDir)) return PortableFolders(exeDir);

    ProgramFolders f;
    f.portable = false;
    const QString app = QStringLiteral("/velnorix");
    f.programDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + app;
    f.settingsFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + app + QStringLiteral("/VELNORIX.ini");
    f.siteFile = InstalledSiteFile(exeDir);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder, lockFile keeps its default value.
    if (!runtime.isEmpty()) f.lockFile = runtime + QStringLiteral("/velnorix.lock");
    return f;
}

const ProgramFolders& Folders() { return g_folders; }
void SetFolders(const ProgramFolders& folders) { g_folders = folders; }

void MakeProgramFolders(const ProgramFolders& folders)
{
    if (folders.portable) return;
    // makePath creates each level, so this makes programDir as well.
    makePath(folders.programDir + QStringLiteral("/NVBI"));
    makePath(QFileInfo(folders.settingsFile).absolutePath());
}

QString RuntimeLockFor(const QString& programDir)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    const QFileInfo info(programDir);
    const QString canonical = info.canonicalFilePath();
    // The canonical path gives one lock name to a folder reached through different symlinks. It is
    // empty when the folder does not exist, and then the absolute path is hashed.
    const QByteArray name = (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/velnorix-") + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

}  // namespace vx
