#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace vx {

// While a handler of the window waits inside its operation (Operation,
// platform/core/Clock.h), the window takes no new input, as a disabled window
// would not; nor does a dialog of the operation while a handler works under
// it (its own handlers, a socket handler that waits). The filter drops
// mouse, key, wheel, shortcut and context-menu events aimed at those
// windows, their controls, their menus and their other popups, and only
// while events are dispatched (DispatchDepth above 0): what reaches the
// program between two waits is read after the handler has returned. Every
// other window keeps working: the boxes and dialogs a handler opens (even
// those parented to the window) and the windows of their own that stay
// usable during an operation. The window keeps its looks: it is not greyed
// for every short pause.
class WaitInputFilter : public QObject {
public:
    explicit WaitInputFilter(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether an event for o would reach the guarded window.
    bool guards(const QObject* o) const;

private:
    QPointer<QWidget> m_window;
};

// A box that waits for an answer (a message box, an input box), as opposed
// to a dialog in which an operation's handlers work.
bool IsAnswerBox(const QWidget* w);
// Whether a handler of the open operation works under the dialog w.
bool OperationWorksUnderWindow(const QWidget* w);

// The window's side of an operation: its hold (the input filter on the
// application and the busy cursor, from the operation's first wait to its
// end), its busy state (disabled) and its own hourglass, which the handlers
// set and clear themselves. While it holds, the window shows the busy
// cursor whatever the hourglass says, so a click that is refused is seen to
// be. One window at a time is the operation's window (the last one made).
class OperationWindow : public QObject {
public:
    explicit OperationWindow(QWidget* window);
    ~OperationWindow() override;
    // The handler's own hourglass (Form_Activate, the menu commands).
    void setHourglass(bool on);
    // Busy: the window is disabled (it takes no keyboard or mouse input and
    // its menus cannot be opened); idle: enabled again.
    void setBusy(bool busy);
    bool holding() const { return m_holding; }

private:
    void hold(bool on);
    void applyCursor();

    QPointer<QWidget> m_window;
    WaitInputFilter* m_filter;
    bool m_holding = false;
    bool m_hourglass = false;
};

}  // namespace vx
