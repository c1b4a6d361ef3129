/*
 * Asks for one line of text through the installed presenter, or through QInputDialog when none is
 * set.
 */
#include "InputBox.h"

#include <QInputDialog>
#include <QLineEdit>

namespace vx {

namespace {
InputBoxPresenter& presenter()
{
    static InputBoxPresenter p;
    return p;
}
}  // namespace

QString InputBox(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText)
{
    if (presenter()) return presenter()({prompt, title, defaultText});
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // Accepting an empty line and cancelling both give text for which isEmpty() is true.
    return ok ? answer : QString();
}

InputBoxPresenter setInputBoxPresenter(InputBoxPresenter p)
{
    InputBoxPresenter previous = std::move(presenter());
    presenter() = std::move(p);
    return previous;
}

}  // namespace vx
