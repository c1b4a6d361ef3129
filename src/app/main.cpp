#include "platform/DesktopMsgBox.h"
#include "platform/PrintQueue.h"
#include "platform/core/EndSignals.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QApplication>
#include <QStringList>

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
    vx::AwaitPrintLeftBehind(vx::Common.IfTimeOut);
    vx::EndBySignal(vx::EndSignalReceived());
    return code;
}
