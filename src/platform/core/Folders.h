#pragma once
#include <QString>

namespace vx {

// Where the program keeps its files.
//
// Installed mode, only for an executable that an install of this project put
// in place: one in a prefix's bin folder beside that prefix's
// share/velnorix/installed (cmake --install and the package both install it,
// under any prefix). It uses the XDG base directories: the settings file is in
// $XDG_CONFIG_HOME/velnorix, the program folder (the current folder, the
// parent of NVBI and the first folder of the file dialogs) is
// $XDG_DATA_HOME/velnorix, the lock is under $XDG_RUNTIME_DIR, and the site
// file, which the administrator writes, is /etc/velnorix/VELNORIX.site
// (PREFIX/etc/velnorix for an installation under another prefix than /usr).
//
// Portable mode, every other executable (the build tree, scripts/run, the
// tests, a copy anywhere): the folder named by VELNORIX_PROGRAM_DIR, else the
// executable's own folder, holds everything: VELNORIX.ini, NVBI,
// VELNORIX.site and VELNORIX.lock. So two copies in unrelated folders never
// share a settings file or a lock.
struct ProgramFolders {
    bool portable = true;
    QString programDir;
    QString settingsFile;
    QString siteFile;
    QString lockFile;
};

// Decides the folders from the environment and the executable's place.
ProgramFolders DecideProgramFolders();
ProgramFolders DecideProgramFolders(const QString& executableDir);
// Whether executableDir is the bin folder of an install of this project.
bool IsInstalledExecutableFolder(const QString& executableDir);
// The site file of an installed program whose executable is in executableDir.
QString InstalledSiteFile(const QString& executableDir);
// The portable set for one program folder.
ProgramFolders PortableFolders(const QString& programDir);

// The folders decided at start-up (empty before).
const ProgramFolders& Folders();
void SetFolders(const ProgramFolders& folders);

// An installed program makes its own folders at first start (NVBI and the
// settings folder, private to the user); a portable folder is used as it is.
void MakeProgramFolders(const ProgramFolders& folders);

// The lock used where the program folder cannot hold VELNORIX.lock: in the
// user's runtime folder, named after the program folder, so every program
// started on that folder still meets the others there. Empty when the user
// has no runtime folder.
QString RuntimeLockFor(const QString& programDir);

}  // namespace vx
