#pragma once
#include "HangGuard.h"
#include "Machine.h"
#include "platform/FileDialogs.h"
#include "platform/core/MsgBox.h"
#include "platform/PrintQueue.h"
#include "platform/core/SerialControl.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/types.h>

class QListWidget;

namespace vx {
class MainWindow;
}

namespace vxtest {

// A file or folder a test makes gets exactly the mode it means, whatever the
// umask: under 002 (user private groups) the group could write it, and the
// program passes such a site file, or one in such a folder, over.
// Writes bytes to path (made or replaced) with this mode.
bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644);
// Makes the folder with this mode, and any missing one above it with 0755;
// a folder already there gets the mode too.
bool makeFolder(const QString& path, mode_t mode = 0755);

// The text of a list's line (a row below 0 counts from the end), or a text
// that says the line is not there: a reply that never came fails the
// comparison instead of crashing the suite.
QString lineOf(const QListWidget* list, int row);

// Records every message box and answers from a script (then the default).
class MsgBoxRecorder {
public:
    MsgBoxRecorder();
    ~MsgBoxRecorder();
    QList<vx::MsgBoxRequest> boxes;
    QList<vx::MsgBoxResult> script;
    QStringList titles() const;
    void clear() { boxes.clear(); }

private:
    vx::MsgBoxPresenter m_previous;
};

// Answers every file dialog with the next path of a list (empty: cancel)
// and records what was asked; the previous answerer comes back at the end.
struct DialogScript {
    QStringList answers;
    QList<vx::FileDialogRequest> asked;
    vx::FileDialogPresenter previous;
    DialogScript()
    {
        previous = vx::setFileDialogPresenter([this](const vx::FileDialogRequest& r) {
            asked << r;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~DialogScript() { vx::setFileDialogPresenter(previous); }
};

// An answer that lets any operation go on: Yes where the box asks Yes or
// No, else OK. For setMsgBoxPresenter.
vx::MsgBoxResult goOn(const vx::MsgBoxRequest& request);

struct ProgramOptions {
    QString commandLine;
    bool japanese = false;
    double waitScale = 0.05;
    // Site settings lines (KEY=VALUE) written before start, e.g. "COM1=/dev/pts/7".
    QStringList site;
    // Serial control to use; default is the termios one.
    std::unique_ptr<vx::SerialControl> serial;
    // Files (name, bytes) put into the program folder before start, e.g. VELNORIX.ini.
    QList<QPair<QString, QByteArray>> files;
    // Runs on the program folder once the files are in place, before the
    // start (e.g. to make the site file one that is not read).
    std::function<void(const QString& folder)> prepare;
    // Stop before the first activation (to inspect start values).
    bool activate = true;
};

// One program life: its own program folder, the main window with
// Form_Load and the first activation run, and a clean exit.
class Program {
public:
    explicit Program(ProgramOptions options = {});
    ~Program();
    vx::MainWindow& window();
    QString folder() const { return m_dir.path(); }
    bool loaded() const { return m_loaded; }
    // Runs Form_Unload through the window's close.
    void exit();
    MsgBoxRecorder boxes;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<vx::MainWindow> m_window;
    bool m_loaded = false;
    bool m_exited = false;
};

// A program on a fake serial line. After every byte the program writes, the
// far end answers the model query (GS I 1) with modelReply when asked to,
// then runs onByte: a suite's own printer.
struct FakeLine {
    vx::FakeSerial* serial = nullptr;
    std::unique_ptr<Program> program;
    QByteArray modelReply = QByteArray(1, '\x75');
    std::function<void()> onByte;
    explicit FakeLine(bool special = false, bool japanese = false, bool answerModel = true);
    vx::MainWindow& w() { return program->window(); }
    MsgBoxRecorder& boxes() { return program->boxes; }
};

// A program on a fake serial line and a fake print queue holding printers;
// beforeActivation may set the link state before the first activation.
struct QueueRig {
    vx::FakeSerial* serial = nullptr;
    vx::FakePrintQueue* queue = nullptr;
    std::unique_ptr<Program> program;
    QueueRig(QList<vx::InstalledPrinter> printers, bool special, bool japanese,
             const std::function<void()>& beforeActivation, QStringList site = {});
    ~QueueRig();
    vx::MainWindow& w() { return program->window(); }
};

// Processes events until cond() holds or ms pass; returns cond(). Inside an
// open operation it is one of its waits (clicks and keys sent to the main
// window meanwhile are dropped); outside one it holds nothing, like any
// dispatch of an idle window.
bool waitFor(const std::function<bool()>& cond, int ms = kHangGuardMs);
// What fn writes on this process's standard error.
QByteArray stderrOf(const std::function<void()>& fn);
// The same from the program's main loop: the program sees no handler at
// work, so what it holds during an operation (a close, a minimize) is
// carried out here.
bool runMainLoopUntil(const std::function<bool()>& cond, int ms = kHangGuardMs);

// The program's tick (vx::Clock) on a model clock while this lives: it
// starts at start and moves one millisecond at each pass of the event loop
// (a zero timer), so that a wait lasts exactly its time in passes, however
// late the test's thread runs. Outside the event loop it stands still.
struct ModelTick {
    explicit ModelTick(quint32 start = 0);
    ~ModelTick();
    quint32 now() const;
    void set(quint32 tick) const;
    QTimer timer;
};

// A timer of the window's that counts its ticks while it lives: a wait that
// keeps serving events lets it go on ticking.
struct TimerTicks {
    explicit TimerTicks(int intervalMs)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(intervalMs);
    }
    int count = 0;
    QTimer timer;
};

}  // namespace vxtest
