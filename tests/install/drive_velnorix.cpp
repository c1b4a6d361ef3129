// Preloaded (LD_PRELOAD) into an installed velnorix by install_tree.sh, so
// that the test uses the real program as a user would. Once the main window
// is up and idle it writes what it shows to $VELNORIX_DRIVE_REPORT; with
// VELNORIX_DRIVE=read it first flips bit 1 of memory switch 1, presses Get
// Switches and, after the read, chooses Japanese; then it closes the window.
// No box is part of these runs: one that opens would wait for an answer no
// one here gives, so the driver names it and ends the program at once.
#include "PreloadDriver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
using namespace vxdriver;

QPushButton* button(QWidget* main, const QString& name) { return main->findChild<QPushButton*>(name); }

// Switch n as eight characters, bit 1 first: "1" where the ON button shows.
QString view(QWidget* main, int n)
{
    QString s;
    for (int p = 1; p <= 8; ++p) {
        QPushButton* on = button(main, QStringLiteral("CmdMemSW%1(%2)").arg(n).arg(p + 7));
        s += on && !on->isHidden() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
}

void report(QWidget* main, const QString& before)
{
    QFile f(qEnvironmentVariable("VELNORIX_DRIVE_REPORT"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    auto* file = main->findChild<QMenu*>(QStringLiteral("MnuFile"));
    auto* comment = main->findChild<QLabel*>(QStringLiteral("LblMemSWComment"));
    QString text;
    if (!before.isEmpty()) text += QStringLiteral("before=%1\n").arg(before);
    text += QStringLiteral("after=%1\n").arg(view(main, 1));
    text += QStringLiteral("comment=%1\n").arg(comment ? comment->text() : QStringLiteral("?"));
    text += QStringLiteral("file-menu=%1\n").arg(file ? file->title() : QStringLiteral("?"));
    f.write(text.toUtf8());
}

void drive()
{
    const bool read = qEnvironmentVariable("VELNORIX_DRIVE") == QLatin1String("read");
    auto* timer = new QTimer(qApp);
    auto* step = new int(0);
    auto* before = new QString;
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "drive_velnorix: a box opened that no one here answers: \"%s\": %s\n",
                         qPrintable(box->windowTitle()), qPrintable(box->text()));
            std::fflush(stderr);
            ::_exit(3);
        }
        QWidget* main = mainWindow();
        if (!main || !idle(main)) return;
        if (read && *step == 0) {
            if (!flipSwitch1Bit1(main)) return;
            *before = view(main, 1);
            *step = 1;
            if (QPushButton* get = button(main, QStringLiteral("CmdMemSW(2)"))) get->click();
            return;
        }
        report(main, *before);
        if (read) {
            if (QAction* jp = main->findChild<QAction*>(QStringLiteral("MnuViewJapanese"))) jp->trigger();
        }
        timer->stop();
        main->close();
    });
    startOnceRunning(timer, 200);
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
