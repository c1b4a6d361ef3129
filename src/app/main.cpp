#include "platform/DesktopMsgBox.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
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
    if (!vx::Form_Load()) return 0;  // another instance is running
    window.show();
    return app.exec();
}
