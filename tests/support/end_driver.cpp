// Preloaded (LD_PRELOAD) into the real program by the end-signal suite.
// Once the main window is up and idle it appends "ready" to
// $VELNORIX_END_REPORT. With VELNORIX_END_DRIVE=write it then flips bit 1 of
// memory switch 1 and presses Set Switches (OK to its question): "busy" once the write has
// disabled the window, "done" once the button's handler has returned. With
// VELNORIX_END_DRIVE=box it appends "box" once a message box waits. With
// VELNORIX_END_DRIVE=nvbi it opens the NV image window, adds the first stored
// image and registers it (OK to its question): "registering" once the
// image's turn has come (the FS q frame has begun), "registered" once the
// handler has returned. With VELNORIX_END_DRIVE=font it leaves code 80h of
// the edited font out (Shift+click) and registers the font (OK to its
// question): "registering" then, "box" once the box that names the code left
// out waits. With VELNORIX_END_DRIVE=print or print-close the program is on
// the driver link: the link's notice is answered, the model check is turned
// off, and the memory-switch write runs as for write; "failed" once its
// "Print Error!" box is answered, "done" once the handler has returned, and
// with print-close the main window is then closed; with print-box that box
// is left unanswered, and "box" reported once it waits. With VELNORIX_END_RAISE
// set the program gets a SIGTERM of its own as it starts, before its splash.
#include "PreloadDriver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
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

// Answers the question box titled title with OK, once; then reports what.
void answerOnce(const QString& title, const char* what)
{
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->windowTitle() != title) return;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok) return;
        watch->stop();
        watch->deleteLater();
        ok->click();
        report(what);
    });
    watch->start(5);
}

// The NV image window once it is open and idle: the first stored image is
// shown and added, then registered.
void registerNvImage(QWidget* main)
{
    auto* step = new QTimer(qApp);
    auto* count = new QTimer(qApp);
    QObject::connect(count, &QTimer::timeout, qApp, [=] {
        QWidget* d = QApplication::activeModalWidget();
        auto* label = d ? d->findChild<QLabel*>(QStringLiteral("LblCount")) : nullptr;
        if (!label || !label->isVisible() || label->text().isEmpty()) return;
        count->stop();
        report("registering");
    });
    QObject::connect(step, &QTimer::timeout, qApp, [=] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->objectName() != QLatin1String("DlgNVBI") || !d->isEnabled()) return;
        auto* files = d->findChild<QListWidget*>(QStringLiteral("LstNVBIFile"));
        auto* add = d->findChild<QPushButton*>(QStringLiteral("CmdAddNVBI"));
        auto* chosen = d->findChild<QListWidget*>(QStringLiteral("LstSelNVBI"));
        auto* regist = d->findChild<QAction*>(QStringLiteral("MnuFileRegist"));
        if (!files || !add || !chosen || !regist) return report("no controls");
        if (files->count() == 0) return;
        if (files->currentRow() < 0) return files->setCurrentRow(0);
        if (chosen->count() == 0) return add->isEnabled() ? add->click() : void();
        if (!regist->isEnabled()) return;
        step->stop();
        answerOnce(QStringLiteral("NVBI Registration"), "asked");
        count->start(5);
        regist->trigger();
        report("registered");
    });
    step->start(5);
    auto* open = main->findChild<QPushButton*>(QStringLiteral("CmdNVBISet"));
    if (!open) return report("no controls");
    open->click();
}

// The font tab's edited font with code 80h left out, registered.
void registerFontLeavingOne(QWidget* main)
{
    auto* map = main->findChild<QWidget*>(QStringLiteral("PicFont"));
    auto* regist = main->findChild<QPushButton*>(QStringLiteral("CmdEditFontRegist"));
    if (!map || !regist) return report("no controls");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), map->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(map, &press);
    answerOnce(QStringLiteral("User Font Data"), "registering");
    auto* box = new QTimer(qApp);
    QObject::connect(box, &QTimer::timeout, qApp, [=] {
        auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!b || b->windowTitle() != QLatin1String("No register Fonts")) return;
        box->stop();
        report("box");
    });
    box->start(5);
    regist->click();
}

void drive()
{
    if (qEnvironmentVariableIsSet("VELNORIX_END_RAISE")) ::raise(SIGTERM);
    const QString mode = qEnvironmentVariable("VELNORIX_END_DRIVE");
    const bool print = mode.startsWith(QLatin1String("print"));
    const bool write = mode == QLatin1String("write") || print;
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
        if (print) {
            auto* notice = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (notice && notice->windowTitle() == QLatin1String("Windows Driver use")) {
                if (QAbstractButton* ok = notice->button(QMessageBox::Ok)) ok->click();
                return;
            }
        }
        QWidget* main = mainWindow();
        if (!main || !idle(main)) return;
        timer->stop();
        report("ready");
        const QString drive = qEnvironmentVariable("VELNORIX_END_DRIVE");
        if (drive == QLatin1String("nvbi")) return registerNvImage(main);
        if (drive == QLatin1String("font")) return registerFontLeavingOne(main);
        if (!write) return;
        if (print) {
            if (auto* check = main->findChild<QAction*>(QStringLiteral("MnuSetModelCheck"))) check->setChecked(false);
        }
        auto* set = main->findChild<QPushButton*>(QStringLiteral("CmdMemSW(3)"));
        if (!set || !flipSwitch1Bit1(main)) return report("no controls");
        // The write runs inside the click; another timer sees it working.
        auto* watch = new QTimer(qApp);
        QObject::connect(watch, &QTimer::timeout, qApp, [=] {
            // The question before the write: OK.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (mode == QLatin1String("print-box") && box->windowTitle() == QLatin1String("Print Error!")) {
                    // Left for nobody to answer.
                    if (!watch->property("box").toBool()) report("box");
                    watch->setProperty("box", true);
                    return;
                }
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                    if (box->windowTitle() == QLatin1String("Print Error!")) report("failed");
                }
                return;
            }
            if (main->isEnabled() || watch->property("busy").toBool()) return;
            watch->setProperty("busy", true);
            if (!print) watch->stop();
            report("busy");
        });
        watch->start(5);
        set->click();
        watch->stop();
        report("done");
        if (mode == QLatin1String("print-close")) main->close();
    });
    startOnceRunning(timer, 20);
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
