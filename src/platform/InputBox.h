#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace vx {

// A one-line input box: prompt, title and default text; the answer, or empty
// text when the user cancelled.
struct InputBoxRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

using InputBoxPresenter = std::function<QString(const InputBoxRequest&)>;

QString InputBox(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText = {});

// Tests install a presenter that answers instead of the box (an empty
// function restores the real one). The previous presenter is returned.
InputBoxPresenter setInputBoxPresenter(InputBoxPresenter presenter);

}  // namespace vx
