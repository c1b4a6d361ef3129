#pragma once
class QComboBox;
class QString;
class QLabel;
class QPushButton;
class QWidget;

namespace vx {

class PictureBox;

// User-font tab: the font selector, the character map PicFont, the edit
// grid PicEditFont with its 1:1 preview PicEditFont2 and the buttons.
struct FontTab {
    QComboBox* CboEditFont = nullptr;
    PictureBox* PicFont = nullptr;
    PictureBox* PicEditFont = nullptr;
    PictureBox* PicEditFont2 = nullptr;
    QLabel* LblEditFontX[16] = {};
    QLabel* LblEditFontY[8] = {};
    QLabel* LblEditFontCode = nullptr;
    QLabel* LblEditFontXY = nullptr;
    QPushButton* CmdEditFontSet = nullptr;
    QPushButton* CmdEditFontClear = nullptr;
    QPushButton* CmdEditFontSlide[4] = {};
    QPushButton* CmdEditFontRegist = nullptr;
    void build(QWidget* page);
};

// Character map and edit grid.
void ResetFontGrid();
void CboEditFont_Click();
void PicFont_MouseDown(int Button, int Shift, double X, double Y);
void DrawFontThumbnail(int X, int Y, const QString& Glyph);
void PicFont_DblClick();
void PicEditFont_MouseMove(int Button, int Shift, double X, double Y);
void PicEditFont_MouseDown(int Button, int Shift, double X, double Y);
void SSTabMain_MouseMove(int Button, int Shift, double X, double Y);

// Glyph editing.
void MnuEditDelete_Click();
void MnuEditCut_Click();
void MnuEditCopy_Click();
void MnuEditPaste_Click();
void MnuEditReverse_Click();
void MnuEditInvert_Click();
void MnuEditVTurn_Click();
void MnuEditHTurn_Click();
void CmdEditFontSlide_Click(int Index);
void RedrawEditFont();
void CmdEditFontSet_Click();
void CmdEditFontClear_Click();

// Registration into the printer and the font data file.
void CmdEditFontRegist_Click();
void MnuFileSaveFont_Click();
void MnuFileReadFont_Click();

}  // namespace vx
