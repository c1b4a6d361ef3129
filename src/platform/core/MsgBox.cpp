#include "MsgBox.h"

#include "shell/core/Common.h"

namespace vx {
namespace {
MsgBoxPresenter& presenter()
{
    static MsgBoxPresenter p;
    return p;
}
}  // namespace

MsgBoxResult MsgBoxRequest::defaultAnswer() const
{
    const int d = defaultButtonIndex();
    switch (buttons()) {
    case vbOKCancel: return d == 1 ? vbCancel : vbOK;
    case vbYesNo: return d == 1 ? vbNo : vbYes;
    case vbYesNoCancel: return d == 2 ? vbCancel : (d == 1 ? vbNo : vbYes);
    default: return vbOK;
    }
}

MsgBoxResult MsgBox(const QString& text, unsigned style, const QString& title)
{
    MsgBoxRequest req{text, style, title};
    if (presenter()) return presenter()(req);
    return req.defaultAnswer();
}

void setMsgBoxPresenter(MsgBoxPresenter p) { presenter() = std::move(p); }
MsgBoxPresenter msgBoxPresenter() { return presenter(); }

QString L(const char* japanese, const char* english)
{
    return QString::fromUtf8(Common.Language ? japanese : english);
}

}  // namespace vx
