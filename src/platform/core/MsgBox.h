#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace vx {

// Message boxes as the program uses them: buttons, icon and default button
// in one style word, the answer as the pressed button.
enum MsgBoxStyle : unsigned {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum MsgBoxResult { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

struct MsgBoxRequest {
    QString text;
    unsigned style = vbOKOnly;
    QString title;

    unsigned buttons() const { return style & 7u; }
    unsigned icon() const { return style & 0x70u; }
    int defaultButtonIndex() const { return static_cast<int>((style >> 8) & 3u); }
    // The answer a user gets by pressing Enter.
    MsgBoxResult defaultAnswer() const;
};

using MsgBoxPresenter = std::function<MsgBoxResult(const MsgBoxRequest&)>;

// Shows a modal box through the installed presenter (the desktop one, or a
// test's recorder). Without any presenter the default button is answered.
MsgBoxResult MsgBox(const QString& text, unsigned style, const QString& title);

void setMsgBoxPresenter(MsgBoxPresenter presenter);
MsgBoxPresenter msgBoxPresenter();

// Picks one of the two texts of a message by the current language.
QString L(const char* japanese, const char* english);

}  // namespace vx
