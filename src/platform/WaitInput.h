#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace vx {

// While a handler waits, its window takes no new input, as a disabled
// window would not; the wait puts this filter on the application (see
// SetWaitInputFilter). It drops mouse, key, wheel, shortcut and context-menu
// events aimed at the window, its controls, its menus and its other popups.
// Every other window keeps working: the boxes and dialogs a handler opens
// (even those parented to the window) and the windows of their own that
// stay usable during an operation. The window keeps its looks: it is not
// greyed for every short pause.
class WaitInputFilter : public QObject {
public:
    explicit WaitInputFilter(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether an event for o would reach the guarded window.
    bool guards(const QObject* o) const;

private:
    QPointer<QWidget> m_window;
};

}  // namespace vx
