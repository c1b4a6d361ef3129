#pragma once
#include <QString>
#include <vector>

namespace vx {

// What one caption row relabels.
enum class CaptionTarget {
    WindowTitle,  // the main window's title
    Control,      // a widget of the main window, by objectName ("CmdMemSW(2)")
    Menu,         // a menu or menu item, by objectName ("MnuFileOpen")
    Tab,          // one tab of a tab control: name = the tab control, tab = index
};

struct CaptionRow {
    CaptionTarget target;
    const char* name;  // objectName; empty for the window title
    int tab;           // tab index for CaptionTarget::Tab, else -1
    const char* japanese;
    const char* english;
    QString text(bool japanese) const { return QString::fromUtf8(japanese ? this->japanese : this->english); }
};

// The main window's captions in both languages. The information tab and the
// customized-value tab keep the texts of their own controls (item labels,
// their buttons, the SSTabCV tabs) and set them through SetInfoTabCaptions /
// SetCvTabCaptions; everything else is here.
const std::vector<CaptionRow>& CaptionTable();

// LblPCInvalidValid explains the Enable/Disable items of the
// printing-configuration lists; the text exists in Japanese only.
QString PCInvalidValidCaption();

}  // namespace vx
