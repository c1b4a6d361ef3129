#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vx {

// The display font: one font name and size per language, applied to the
// captions of the main window (Common.DisplayFontName / DisplayFontSize and
// the per-language values live in the common state).
QString DefaultJapaneseDisplayFont();  // "ＭＳ Ｐ明朝"
QString DefaultEnglishDisplayFont();   // "Times New Roman"

// Applies DisplayFontName to the caption controls (names only, their sizes
// stay) and DisplayFontSize to the captions of SSTabMain.
void ApplyDisplayFont();

// View menu: choose the display font of the language in use.
void MnuViewDSPFont_Click();
void MnuViewDSPFontName_Click();

// Halves go to the even neighbour: 10.5 gives 10, 11.5 gives 12.
int RoundFontSize(double points);

// The controls (by objectName) whose font name follows the display font,
// besides the window and its three tab controls.
QStringList DisplayFontTargets();

// Character set of a font as the caption controls know it: 128 (Shift-JIS)
// once the Japanese display font was applied; such a font keeps a Japanese
// fallback family for the glyphs the display font lacks.
inline constexpr int kShiftJisCharSet = 128;
int DisplayFontCharSet(const QWidget* w);
QString JapaneseFallbackFamily();

// The font dialog behind a seam: the request carries what the dialog holds
// from its last use (it is not preset with the display font) and the flags
// (screen fonts, no OEM or symbol sets, existing TrueType fonts only).
inline constexpr unsigned kDisplayFontDialogFlags = 0x50401;
struct FontDialogRequest {
    QString name;
    double size = 0;
    unsigned flags = 0;
};
struct FontDialogResult {
    bool accepted = false;
    QString name;
    double size = 0;
};
using FontDialogPresenter = std::function<FontDialogResult(const FontDialogRequest&)>;
// Empty presenter: the desktop font dialog.
void setFontDialogPresenter(FontDialogPresenter presenter);
// Forgets the dialog's last font (a new program life).
void ResetDisplayFontDialog();

}  // namespace vx
