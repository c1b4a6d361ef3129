// Saving never destroys the old file: failing writes, syncs and closes (a
// preloaded library makes them fail for chosen files, see
// tests/support/failio.c), a real full disk, a crash at the rename, a folder
// that takes no new file, and targets that are no regular file; reading
// refuses FIFOs and devices; each of the program's four saves keeps the old
// file and tells the user.
#include "OrdinaryUser.h"
#include "TestSupport.h"

#include "graphics/DlgNVBI.h"
#include "platform/FileDialogs.h"
#include "platform/InputBox.h"
#include "platform/core/Folders.h"
#include "platform/core/SafeFile.h"
#include "shell/MainWindow.h"
#include "shell/SettingsFile.h"
#include "shell/core/Common.h"
#include "shell/core/SettingLine.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
constexpr int kSkip = 77;

bool failioLoaded() { return dlsym(RTLD_DEFAULT, "vx_failio_present") != nullptr; }

// VX_FAILIO for the duration of a scope.
struct FailIo {
    explicit FailIo(const QByteArray& rule) { qputenv("VX_FAILIO", rule); }
    ~FailIo() { qunsetenv("VX_FAILIO"); }
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList entries(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Runs fn in a child process (which may crash, change its user or enter
// namespaces) and returns its wait status.
int inChild(const std::function<int()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

using vxtest::stderrOf;

const QByteArray kOld = "VELNORIX    Jan/01/2026  00:00\r\n[Program Info.]\r\nAutoRegistration= 1\r\n";
const QByteArray kNew = QByteArray("VELNORIX    Dec/18/2026  09:05\r\n") + QByteArray(5000, 'n') + "\r\n";
}  // namespace

class TestSafeSave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!failioLoaded())
            QSKIP("needs tests/support/failio.c preloaded (LD_PRELOAD); run it through ctest");
    }

    // A save that works leaves the new bytes and nothing else in the folder,
    // also when the disk takes a few bytes per write.
    void replaces_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("failio");
        QTest::newRow("new file") << false << kNew << QByteArray();
        QTest::newRow("over an old file") << true << kNew << QByteArray();
        QTest::newRow("empty data") << true << QByteArray() << QByteArray();
        QTest::newRow("short writes") << true << QByteArray(300000, 'x') << QByteArray("short:target.ini");
    }
    void replaces()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, failio);
        QTemporaryDir dir;
        const QString path = dir.filePath("target.ini");
        if (exists) {
            put(path, kOld);
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        const mode_t mask = ::umask(022);
        {
            FailIo fail(failio);
            const SaveOutcome r = SaveFileSafely(path, data);
            QVERIFY2(r.ok, qPrintable(r.error));
        }
        ::umask(mask);
        QCOMPARE(bytesOf(path), data);
        QCOMPARE(entries(dir.path()), QStringList{"target.ini"});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The old file's permission bits stay; a new file gets 0666 less the umask.
        QCOMPARE(st.st_mode & 07777, exists ? mode_t(0640) : mode_t(0644));
    }

    // Every failing step keeps the old file byte for byte and leaves no
    // temporary file behind.
    void failureKeepsOldFile_data()
    {
        QTest::addColumn<QByteArray>("failio");
        QTest::addColumn<QString>("why");
        QTest::newRow("write, disk full") << QByteArray("write:target.ini") << "writing failed: No space left on device";
        QTest::newRow("sync, disk full") << QByteArray("fsync:target.ini") << "syncing to disk failed";
        QTest::newRow("close reports the error") << QByteArray("close:target.ini") << "closing failed";
    }
    void failureKeepsOldFile()
    {
        QFETCH(QByteArray, failio);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath("target.ini");
        put(path, kOld);
        SaveOutcome r;
        {
            FailIo fail(failio);
            r = SaveFileSafely(path, kNew);
        }
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(why), qPrintable(r.error));
        QCOMPARE(bytesOf(path), kOld);
        QCOMPARE(entries(dir.path()), QStringList{"target.ini"});
    }

    // A real full disk: a small tmpfs in a private mount namespace.
    void fullDisk()
    {
        QTemporaryDir dir;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        const int status = inChild([&]() -> int {
            if (::geteuid() == 0) {
                if (::unshare(CLONE_NEWNS) != 0) return kSkip;
            } else {
                const uid_t uid = ::geteuid();
                const gid_t gid = ::getegid();
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kSkip;
                auto write = [](const char* file, const QByteArray& text) {
                    const int fd = ::open(file, O_WRONLY);
                    const bool ok = fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size();
                    if (fd >= 0) ::close(fd);
                    return ok;
                };
                write("/proc/self/setgroups", "deny");
                if (!write("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
                    !write("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
                    return kSkip;
            }
            // Nothing mounted here may show outside.
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkip;
            if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) return kSkip;
            const QString path = dir.filePath("VELNORIX.ini");
            {
                QFile old(path);
                if (!old.open(QIODevice::WriteOnly) || old.write(kOld) != kOld.size()) return 10;
            }
            // Fill the disk.
            const int fill = ::open(mountPoint + "/filler", O_WRONLY | O_CREAT, 0600);
            const QByteArray block(4096, 'f');
            while (::write(fill, block.constData(), block.size()) > 0) {
            }
            ::close(fill);
            if (SaveFileSafely(path, QByteArray(32768, 'n')).ok) return 11;
            QFile back(path);
            if (!back.open(QIODevice::ReadOnly) || back.readAll() != kOld) return 12;
            return entries(dir.path()) == QStringList{"VELNORIX.ini", "filler"} ? 0 : 13;
        });
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == kSkip) QSKIP("user or mount namespaces are refused here (unshare -rm)");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Killed at the moment of the rename: the old file is intact, and the
    // complete new file waits beside it.
    void crashAtRename()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("target.ini");
        put(path, kOld);
        const int status = inChild([&] {
            qputenv("VX_FAILIO", "rename:target.ini");
            SaveFileSafely(path, kNew);
            return 0;
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
        QCOMPARE(bytesOf(path), kOld);
        const QStringList left = entries(dir.path());
        QCOMPARE(left.size(), 2);
        QVERIFY(left[0].startsWith(".target.ini."));
        QCOMPARE(bytesOf(dir.filePath(left[0])), kNew);

        // The next save of the same file takes the dead copy away.
        const QByteArray later = kNew + "later";
        QVERIFY(SaveFileSafely(path, later).ok);
        QCOMPARE(bytesOf(path), later);
        QCOMPARE(entries(dir.path()), QStringList{"target.ini"});
    }

    // What a save removes beside its target is only a dead copy of its own:
    // a regular file of this user, named as its copies are, that no running
    // save holds. Links, FIFOs, other names and others' files stay as they are.
    void onlyOwnLeftoversRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        const QString own = QStringLiteral(".target.ini.vxsave-Ab3dEf7H");
        QTest::newRow("dead copy") << own << "file" << true;
        QTest::newRow("dead copy the user may not read") << own << "write-only" << true;
        QTest::newRow("copy of a save that runs") << own << "locked" << false;
        QTest::newRow("link named as a copy") << own << "link" << false;
        QTest::newRow("FIFO named as a copy") << own << "fifo" << false;
        QTest::newRow("folder named as a copy") << own << "folder" << false;
        QTest::newRow("copy of another user") << own << "other user" << false;
        QTest::newRow("copy of another file") << ".other.ini.vxsave-Ab3dEf7H" << "file" << false;
        QTest::newRow("a letter short") << ".target.ini.vxsave-Ab3dEf7" << "file" << false;
        QTest::newRow("a letter more") << ".target.ini.vxsave-Ab3dEf7HI" << "file" << false;
        QTest::newRow("not letters") << ".target.ini.vxsave-Ab3dEf.H" << "file" << false;
        QTest::newRow("another program's backup") << ".target.ini.backup" << "file" << false;
    }
    void onlyOwnLeftoversRemoved()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath("target.ini");
        put(path, kOld);
        const QString copy = dir.filePath(name);
        const QByteArray c = QFile::encodeName(copy);
        const QString outside = dir.filePath("outside");
        put(outside, kOld);
        int holder = -1;
        if (kind == "file" || kind == "locked" || kind == "write-only" || kind == "other user") put(copy, kNew);
        if (kind == "write-only") QCOMPARE(::chmod(c.constData(), 0200), 0);
        if (kind == "locked") {
            holder = ::open(c.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        if (kind == "link") QCOMPARE(::symlink(QFile::encodeName(outside).constData(), c.constData()), 0);
        if (kind == "fifo") QCOMPARE(::mkfifo(c.constData(), 0600), 0);
        if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(name));
        if (kind == "other user") {
            VX_NEED(vxtest::lackOfRealRoot());
            QCOMPARE(::chown(c.constData(), vxtest::kOrdinaryUid, vxtest::kOrdinaryGid), 0);
        }
        // A FIFO that were opened would hold the save: it must not even be tried.
        ::alarm(30);
        const SaveOutcome r = SaveFileSafely(path, kNew);
        ::alarm(0);
        if (holder >= 0) ::close(holder);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(bytesOf(path), kNew);
        QStringList want{"outside", "target.ini"};
        if (!removed) want << name;
        want.sort();
        QCOMPARE(entries(dir.path()), want);
        QCOMPARE(bytesOf(outside), kOld);
    }

    // A folder the user cannot write, holding a file the user can: the save
    // fails instead of writing over the old file in place.
    void folderTakesNoNewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VELNORIX.ini");
        put(path, kOld);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chmod(folder.constData(), 0555), 0);
        // Root may write anywhere: save as an ordinary user.
        const vxtest::OrdinaryUserRun run = vxtest::runAsOrdinaryUser([&] {
            QVERIFY(::access(QFile::encodeName(path).constData(), W_OK) == 0);
            const SaveOutcome r = SaveFileSafely(path, kNew);
            QVERIFY(!r.ok);
            QVERIFY2(r.error.startsWith("no new file can be made in the folder"), qPrintable(r.error));
        });
        ::chmod(folder.constData(), 0700);
        if (run.result == vxtest::OrdinaryUserRun::CannotRun) QSKIP(qPrintable(run.why));
        QVERIFY2(run.result == vxtest::OrdinaryUserRun::Passed, qPrintable(run.why));
        QCOMPARE(bytesOf(path), kOld);
        QCOMPARE(entries(dir.path()), QStringList{"VELNORIX.ini"});
    }

    // A write-protected file in the user's own folder: the rename would be
    // allowed, the file's protection still holds.
    void writeProtectedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("VELNORIX.ini");
        put(path, kOld);
        const QByteArray file = QFile::encodeName(path);
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chmod(file.constData(), 0444), 0);
        VX_NEED(vxtest::lackOfOrdinaryUser());
        if (::geteuid() == 0) {
            // Root may write any file: the folder and file become an ordinary user's.
            QCOMPARE(::chown(folder.constData(), vxtest::kOrdinaryUid, vxtest::kOrdinaryGid), 0);
            QCOMPARE(::chown(file.constData(), vxtest::kOrdinaryUid, vxtest::kOrdinaryGid), 0);
        }
        VX_AS_ORDINARY_USER([&] {
            QVERIFY(::access(folder.constData(), W_OK) == 0);
            const SaveOutcome r = SaveFileSafely(path, kNew);
            QVERIFY(!r.ok);
            QVERIFY2(r.error.startsWith("the file is write-protected"), qPrintable(r.error));
        });
        QCOMPARE(bytesOf(path), kOld);
        QCOMPARE(entries(dir.path()), QStringList{"VELNORIX.ini"});
    }

    // Only regular files are replaced; a link to one replaces the file it
    // leads to and stays a link.
    void unusualTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a device") << "device link";
        QTest::newRow("link to a FIFO") << "fifo link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("folder") << "folder";
    }
    void unusualTargets()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("VELNORIX.ini");
        const QByteArray p = QFile::encodeName(path);
        const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
        if (kind == "fifo") QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        if (kind == "fifo link") {
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
            QCOMPARE(::symlink(fifo.constData(), p.constData()), 0);
        }
        if (kind == "device link") QCOMPARE(::symlink("/dev/null", p.constData()), 0);
        if (kind == "dangling") QCOMPARE(::symlink("nowhere/file", p.constData()), 0);
        if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("VELNORIX.ini"));
        const QStringList before = entries(dir.path());

        QVERIFY(!SaveFileSafely(path, kNew).ok);
        QCOMPARE(entries(dir.path()), before);
        struct stat st {};
        QCOMPARE(::lstat(p.constData(), &st), 0);
        if (kind == "fifo") QVERIFY(S_ISFIFO(st.st_mode));
        if (kind == "folder") QVERIFY(S_ISDIR(st.st_mode));
        if (kind.endsWith("link") || kind == "dangling") QVERIFY(S_ISLNK(st.st_mode));
        QCOMPARE(::stat("/dev/null", &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));

        // Reading takes none of them as a file, and does not wait on a FIFO
        // (the alarm ends a case that would).
        ::alarm(vxtest::kHangGuardMs / 1000);
        QFile f;
        QVERIFY(!OpenRegularFile(f, path));
        QCOMPARE(ReadTextFileLines(path, [](const QString&) { return true; }), TextReadStatus::OpenFailed);
        ::alarm(0);
    }

    // Another name renamed over the file, again and again, between a FIFO and
    // a regular file: a read gets the regular file or a refusal, and the
    // FIFO is never opened (inotify sees every open of it).
    void fifoSwappedInIsNeverOpened()
    {
        QTemporaryDir dir;
        const QByteArray target = QFile::encodeName(dir.filePath("VELNORIX.ini"));
        const QByteArray regular = QFile::encodeName(dir.filePath("regular"));
        const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
        const QByteArray step = QFile::encodeName(dir.filePath("step"));
        put(dir.filePath("regular"), kOld);
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, fifo.constData(), IN_OPEN) >= 0);
        QCOMPARE(::link(regular.constData(), target.constData()), 0);

        std::atomic<bool> stop {false};
        std::thread swapper([&] {
            // Both stay linked under their own names, so each rename puts
            // the same FIFO or the same file in place.
            while (!stop) {
                for (const QByteArray& from : {fifo, regular}) {
                    if (::link(from.constData(), step.constData()) == 0) ::rename(step.constData(), target.constData());
                }
            }
        });
        int read = 0, refused = 0, wrong = 0;
        ::alarm(60);
        for (int i = 0; i < 3000; ++i) {
            QFile f;
            bool notRegular = false;
            if (OpenRegularFile(f, QFile::decodeName(target), nullptr, &notRegular)) {
                ++read;
                if (f.readAll() != kOld) ++wrong;
            } else if (notRegular) {
                ++refused;
            } else {
                ++wrong;
            }
        }
        ::alarm(0);
        stop = true;
        swapper.join();
        QCOMPARE(wrong, 0);
        char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        ::close(watch);
        QVERIFY2(n < 0, "the FIFO was opened");
        QVERIFY2(read > 0 && refused > 0, qPrintable(QStringLiteral("%1 read, %2 refused").arg(read).arg(refused)));
    }

    void linkToRegularFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString real = dir.filePath("real/VELNORIX.ini");
        const QString link = dir.filePath("VELNORIX.ini");
        put(real, kOld);
        QVERIFY(QFile::link("real/VELNORIX.ini", link));
        const SaveOutcome r = SaveFileSafely(link, kNew);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(bytesOf(real), kNew);
        QCOMPARE(entries(dir.filePath("real")), QStringList{"VELNORIX.ini"});
        QFile f;
        QVERIFY(OpenRegularFile(f, link));
        QCOMPARE(f.readAll(), kNew);
    }

    // A settings file that is a FIFO or leads to a device: the start-up
    // reading goes on at once with the defaults, and the save at exit fails,
    // told on standard error without a window, leaving the node alone.
    void settingsFileNotRegular_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to an endless device") << "zero";
    }
    void settingsFileNotRegular()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        ResetCommonState();
        Common.ProgramDir = dir.path();
        SetFolders(PortableFolders(dir.path()));
        const QByteArray p = QFile::encodeName(SettingsFilePath());
        if (kind == "fifo") QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        if (kind == "zero") QCOMPARE(::symlink("/dev/zero", p.constData()), 0);
        ::alarm(30);
        ReadINIFile();
        ::alarm(0);
        QCOMPARE(Common.IfTimeOut, 7);
        const QByteArray err = stderrOf([] { SaveINIFile(); });
        QVERIFY2(err.contains("VELNORIX.ini was not saved (not a regular file)"), err.constData());
        QCOMPARE(err.count('\n'), 1);
        struct stat st {};
        QCOMPARE(::lstat(p.constData(), &st), 0);
        QVERIFY(kind == "fifo" ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }

    // Each of the program's saves, failing: the old file stays byte for byte,
    // no temporary file is left, the save's own failure box is shown, and a
    // customization file that was not saved stays off the recent files.
    void programSavesKeepOldFile_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("failio");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("settings file at exit") << "ini" << QByteArray("fsync:VELNORIX.ini") << "Failed to Save"
                                               << "Saving of the Initial File failed.";
        QTest::newRow("customization file") << "cvf" << QByteArray("write:old.cvf") << "Failed to Save"
                                            << "Saving of customized value failed.";
        QTest::newRow("font data file") << "cgh" << QByteArray("close:old.cgh") << "Faild to Save Font"
                                        << "Font data failed to save.";
        QTest::newRow("NV bit image file") << "nvb" << QByteArray("fsync:old.nvb") << "Write Error"
                                           << "Failed to store the bit image.";
    }
    void programSavesKeepOldFile()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, failio);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ProgramOptions o;
        o.files << qMakePair(QStringLiteral("VELNORIX.ini"), kOld);
        Program p(std::move(o));
        QVERIFY(p.loaded());
        QVERIFY(QDir(p.folder()).mkpath("NVBI"));
        const QString target = which == "ini" ? p.folder() + "/VELNORIX.ini"
                               : which == "nvb" ? NVBIFilePath("old")
                                                : p.folder() + "/old." + which;
        put(target, kOld);
        const FileDialogPresenter dialogs = setFileDialogPresenter([&](const FileDialogRequest&) { return target; });
        const InputBoxPresenter input = setInputBoxPresenter([](const InputBoxRequest&) { return QStringLiteral("old"); });
        p.boxes.clear();
        p.boxes.script << vbYes;  // overwrite the old image
        {
            FailIo fail(failio);
            if (which == "ini") p.exit();
            if (which == "cvf") p.window().MnuFileSaveNew->trigger();
            if (which == "cgh") p.window().MnuFileSaveFont->trigger();
            if (which == "nvb") {
                DlgNVBI d;
                d.MnuFileSave->trigger();
            }
        }
        setFileDialogPresenter(dialogs);
        setInputBoxPresenter(input);

        QCOMPARE(bytesOf(target), kOld);
        for (const QString& e : entries(QFileInfo(target).path()))
            QVERIFY2(!e.startsWith(u'.' + QFileInfo(target).fileName()), qPrintable(e));
        QVERIFY(!p.boxes.boxes.isEmpty());
        QCOMPARE(p.boxes.boxes.last().title, title);
        QVERIFY2(p.boxes.boxes.last().text.startsWith(text), qPrintable(p.boxes.boxes.last().text));
        if (which == "cvf") {
            QCOMPARE(Common.HistoryCount, 0);
            QVERIFY(!p.window().MnuFileSave->isEnabled());
        }
    }

    // A settings file that cannot be saved at the close: the one line on
    // standard error is written before the box opens (a box nobody answers
    // may end by a signal), and both give the reason and what became of the
    // file there.
    void settingsSaveFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("before");  // "old", "none" or "folder"
        QTest::addColumn<QByteArray>("failio");
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("fate");  // the box's last line
        QTest::newRow("disk full") << "old" << QByteArray("write:VELNORIX.ini") << false
                                   << "writing failed: No space left on device" << "The previous file was kept unchanged.";
        QTest::newRow("disk full, in Japanese") << "old" << QByteArray("fsync:VELNORIX.ini") << true
                                                << "syncing to disk failed: No space left on device"
                                                << "以前のファイルは変更されずに残っています。";
        QTest::newRow("no file before") << "none" << QByteArray("write:VELNORIX.ini") << false
                                        << "writing failed: No space left on device" << "No file was written.";
        QTest::newRow("a folder under its name") << "folder" << QByteArray() << false << "not a regular file"
                                                 << "The previous file was kept unchanged.";
    }
    void settingsSaveFailureSaysWhy()
    {
        QFETCH(QString, before);
        QFETCH(QByteArray, failio);
        QFETCH(bool, japanese);
        QFETCH(QString, reason);
        QFETCH(QString, fate);
        ProgramOptions o;
        o.japanese = japanese;
        if (before == "old") o.files << qMakePair(QStringLiteral("VELNORIX.ini"), kOld);
        Program p(std::move(o));
        QVERIFY(p.loaded());
        const QString path = p.folder() + "/VELNORIX.ini";
        if (before == "folder") QVERIFY(QDir(p.folder()).mkdir("VELNORIX.ini"));
        if (before == "none") QFile::remove(path);
        p.boxes.clear();
        // Standard error as the box opens, and after.
        QTemporaryFile capture;
        QVERIFY(capture.open());
        QByteArray atBox = "<no box>";
        const MsgBoxPresenter recorder = msgBoxPresenter();
        setMsgBoxPresenter([&](const MsgBoxRequest& r) {
            atBox = bytesOf(capture.fileName());
            return recorder(r);
        });
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(capture.handle(), 2);
        {
            FailIo fail(failio);
            p.exit();
        }
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        setMsgBoxPresenter(recorder);
        const QByteArray line = "velnorix: the settings file " + QFile::encodeName(path) + " was not saved (" +
                                reason.toLocal8Bit() + "); " +
                                (before == "none" ? "no file was written" : "the file there is unchanged") + "\n";
        QCOMPARE(atBox, line);
        QCOMPARE(bytesOf(capture.fileName()), line);
        QCOMPARE(p.boxes.boxes.size(), 1);
        const MsgBoxRequest& box = p.boxes.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Failed to Save"));
        const QString first = japanese ? QStringLiteral("設定ファイルの保存に失敗しました。")
                                       : QStringLiteral("Saving of the Initial File failed.");
        QCOMPARE(box.text, first + "\n     " + path + "\n" + (japanese ? "理由: " : "Reason: ") + reason + "\n" + fate);
        if (before == "old") QCOMPARE(bytesOf(path), kOld);
        if (before == "none") QVERIFY(!QFileInfo::exists(path));
    }

    // At exit with the window already gone, a failed save is one line on
    // standard error and no box.
    void settingsFileAtExitWithoutWindow()
    {
        ProgramOptions o;
        o.files << qMakePair(QStringLiteral("VELNORIX.ini"), kOld);
        Program p(std::move(o));
        QVERIFY(p.loaded());
        p.window().hide();
        p.boxes.clear();
        const QByteArray err = stderrOf([&] {
            FailIo fail("write:VELNORIX.ini");
            p.exit();
        });
        QVERIFY(p.boxes.boxes.isEmpty());
        QCOMPARE(err.count('\n'), 1);
        QVERIFY2(err.contains("VELNORIX.ini was not saved (writing failed: No space left on device)"), err.constData());
        QCOMPARE(bytesOf(p.folder() + "/VELNORIX.ini"), kOld);
    }
};

QTEST_MAIN(TestSafeSave)
#include "tst_safe_save.moc"
