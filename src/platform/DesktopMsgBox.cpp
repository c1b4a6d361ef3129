#include "DesktopMsgBox.h"

#include "core/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vx {

void installDesktopMsgBox()
{
    setMsgBoxPresenter([](const MsgBoxRequest& req) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(req.title);
        // A printer reply shown raw can be as long as the printer cares to
        // send; the box keeps its head so it still fits on the screen.
        constexpr qsizetype kShownChars = 4000;
        QString text = QString(req.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.size() > kShownChars) text = text.left(kShownChars) + QStringLiteral(" ...");
        box.setText(text);
        switch (req.icon()) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        struct Btn { QMessageBox::StandardButton b; MsgBoxResult r; };
        QList<Btn> buttons;
        switch (req.buttons()) {
        case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            break;
        default: buttons = {{QMessageBox::Ok, vbOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const Btn& b : buttons) set |= b.b;
        box.setStandardButtons(set);
        const int d = qBound(0, req.defaultButtonIndex(), int(buttons.size()) - 1);
        box.setDefaultButton(buttons[d].b);
        const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const Btn& b : buttons)
            if (b.b == pressed) return b.r;
        // Closed by Esc or the title bar: the box's cancel choice.
        return buttons.size() > 1 ? buttons.last().r : vbOK;
    });
}

}  // namespace vx
