#include "platform/DesktopMsgBox.h"
#include "platform/PrintQueue.h"
#include "platform/core/EndSignals.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace {
// A print the window gave up on may have left a job whose number is still to
// come, or whose cancel is under way: the end waits for it, as a held close
// waits for an operation, at most the interface time-out (SIGKILL still ends
// it at once).
void AwaitJobLeftBehind()
{
    using vx::CupsPrintQueue;
    const CupsPrintQueue::LeftJob left = CupsPrintQueue::jobLeftBehind();
    if (left == CupsPrintQueue::LeftJob::None) return;
    const int seconds = qMax(1, int(vx::Common.IfTimeOut));
    if (left == CupsPrintQueue::LeftJob::AwaitingNumber)
        std::fprintf(stderr,
                     "VELNORIX: waiting up to %d s for the printing system's answer about a job it left, to "
                     "cancel it\n",
                     seconds);
    else
        std::fprintf(stderr, "VELNORIX: waiting for the printing system to cancel a job it left\n");
    std::fflush(stderr);
    CupsPrintQueue::awaitJobLeftBehind(seconds * 1000);
}
}  // namespace

int main(int argc, char* argv[])
{
    // From the first moment a logout, a closed terminal or Ctrl+C waits for
    // the program to act on it instead of killing it.
    vx::CatchEndSignals();
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("VELNORIX"));
        // Lets the desktop match the window with velnorix.desktop (its menu entry and icon).
        QGuiApplication::setDesktopFileName(QStringLiteral("velnorix"));
        QApplication::setQuitOnLastWindowClosed(true);
        vx::installDesktopMsgBox();

        // The management switch is compared with the whole argument text.
        QStringList args = QApplication::arguments();
        args.removeFirst();
        vx::Common.CommandLine = args.join(u' ');

        vx::MainWindow window;
        // Another instance is running: this start ends at once, by a signal
        // that came before as by its own end.
        if (vx::Form_Load()) {
            vx::SaveSettingsOnAnyExit();
            // An end signal is a close of the window: held while an operation
            // runs, then Form_Unload and the settings file.
            vx::WatchEndSignals(vx::EndSignal);
            window.show();
            code = app.exec();
        }
    }
    AwaitJobLeftBehind();
    vx::EndBySignal(vx::EndSignalReceived());
    return code;
}
