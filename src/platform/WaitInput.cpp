#include "WaitInput.h"

#include <QEvent>
#include <QWidget>

namespace vx {

WaitInputFilter::WaitInputFilter(QWidget* window) : QObject(window), m_window(window) {}

bool WaitInputFilter::guards(const QObject* o) const
{
    if (!m_window) return false;
    // Up the owners: popups (menus, list drop-downs) belong to the window
    // they open from; any other window (a box, a dialog) is its own.
    for (; o; o = o->parent()) {
        if (o == m_window) return true;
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
        return guards(watched);
    default:
        return false;
    }
}

}  // namespace vx
