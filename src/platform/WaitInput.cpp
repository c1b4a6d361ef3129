#include "WaitInput.h"

#include "core/Clock.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

namespace vx {
namespace {
OperationWindow* g_current = nullptr;

const void* key(const QObject* o) { return o; }
}  // namespace

bool IsAnswerBox(const QWidget* w) { return qobject_cast<const QMessageBox*>(w) || qobject_cast<const QInputDialog*>(w); }

bool OperationWorksUnderWindow(const QWidget* w) { return OperationWorksUnder(key(w)); }

WaitInputFilter::WaitInputFilter(QWidget* window) : QObject(window), m_window(window) {}

bool WaitInputFilter::guards(const QObject* o) const
{
    if (!m_window) return false;
    // Up the owners: popups (menus, list drop-downs) belong to the window
    // they open from; any other window (a box, a dialog) is its own.
    for (; o; o = o->parent()) {
        if (o == m_window || OperationWorksUnder(key(o))) return true;
        if (o->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(o);
            if (w->isWindow() && w->windowType() != Qt::Popup) return false;
        }
    }
    return false;
}

bool WaitInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return DispatchDepth() > 0 && guards(watched);
    default:
        return false;
    }
}

OperationWindow::OperationWindow(QWidget* window)
    : QObject(window), m_window(window), m_filter(new WaitInputFilter(window))
{
    g_current = this;
    SetOperationHold([](bool on) {
        if (g_current) g_current->hold(on);
    });
    // A scope that opens while a dialog is in front works under it. Under a
    // box it notes none: the box keeps its input (it is the answer the
    // handler behind waits for), and the box blocks what is behind it.
    SetOperationWindowProbe([]() -> const void* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && !IsAnswerBox(modal) ? key(modal) : nullptr;
    });
}

OperationWindow::~OperationWindow()
{
    hold(false);
    if (g_current != this) return;
    g_current = nullptr;
    SetOperationHold({});
    SetOperationWindowProbe({});
}

void OperationWindow::hold(bool on)
{
    if (on == m_holding) return;
    m_holding = on;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (on)
            app->installEventFilter(m_filter);
        else
            app->removeEventFilter(m_filter);
    }
    applyCursor();
}

void OperationWindow::setHourglass(bool on)
{
    m_hourglass = on;
    applyCursor();
}

void OperationWindow::setBusy(bool busy)
{
    if (m_window) m_window->setEnabled(!busy);
}

void OperationWindow::applyCursor()
{
    if (!m_window) return;
    if (m_hourglass || m_holding)
        m_window->setCursor(Qt::WaitCursor);
    else
        m_window->unsetCursor();
}

}  // namespace vx
