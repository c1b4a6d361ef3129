/*
 * Works on the real program's widgets from inside its process, finding them by object name in Qt's
 * widget tree. A caller gets the window from mainWindow, which may be null, and hands it to the
 * other calls, which do not check it.
 */
#include "PreloadDriver.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace vxdriver {

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Main") && w->isVisible()) return w;
    return nullptr;
}

bool idle(QWidget* main)
{
    auto* tabs = main->findChild<QTabWidget*>(QStringLiteral("SSTabMain"));
    return tabs && tabs->isVisible() && main->isEnabled() && !QApplication::activeModalWidget() &&
           main->cursor().shape() != Qt::WaitCursor;
}

bool flipSwitch1Bit1(QWidget* main)
{
    auto* off = main->findChild<QPushButton*>(QStringLiteral("CmdMemSW1(0)"));
    auto* on = main->findChild<QPushButton*>(QStringLiteral("CmdMemSW1(8)"));
    if (!off || !on) return false;
    (off->isHidden() ? on : off)->click();
    return true;
}

void startOnceRunning(QTimer* timer, int ms)
{
    // The call is delivered later by the event loop, so the timer must still exist then.
    QMetaObject::invokeMethod(qApp, [timer, ms] { timer->start(ms); }, Qt::QueuedConnection);
}

}  // namespace vxdriver
