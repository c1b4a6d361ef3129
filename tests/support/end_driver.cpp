// Preloaded (LD_PRELOAD) into the real program by the end-signal suite.
// Once the main window is up and idle it appends "ready" to
// $VELNORIX_END_REPORT. With VELNORIX_END_DRIVE=write it then flips bit 1 of
// memory switch 1 and presses Set Switches (OK to its question): "busy" once the write has
// disabled the window, "done" once the button's handler has returned. With
// VELNORIX_END_DRIVE=box it appends "box" once a message box waits. With
// VELNORIX_END_RAISE set the program gets a SIGTERM of its own as it starts,
// before its splash.
#include "PreloadDriver.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>

namespace {
using namespace vxdriver;

void report(const char* line)
{
    QFile f(qEnvironmentVariable("VELNORIX_END_REPORT"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) f.write(QByteArray(line) + '\n');
}

void drive()
{
    if (qEnvironmentVariableIsSet("VELNORIX_END_RAISE")) ::raise(SIGTERM);
    const bool write = qEnvironmentVariable("VELNORIX_END_DRIVE") == QLatin1String("write");
    const bool unanswered = qEnvironmentVariable("VELNORIX_END_DRIVE") == QLatin1String("box");
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        // A box that nobody answers.
        if (unanswered) {
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                timer->stop();
                report("box");
            }
            return;
        }
        QWidget* main = mainWindow();
        if (!main || !idle(main)) return;
        timer->stop();
        report("ready");
        if (!write) return;
        auto* set = main->findChild<QPushButton*>(QStringLiteral("CmdMemSW(3)"));
        if (!set || !flipSwitch1Bit1(main)) return report("no controls");
        // The write runs inside the click; another timer sees it working.
        auto* watch = new QTimer(qApp);
        QObject::connect(watch, &QTimer::timeout, qApp, [=] {
            // The question before the write: OK.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
                return;
            }
            if (main->isEnabled()) return;
            watch->stop();
            report("busy");
        });
        watch->start(5);
        set->click();
        watch->stop();
        report("done");
    });
    startOnceRunning(timer, 20);
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
