#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace vx {

// The printer's user-defined characters: codes 80h to FFh in each of its
// three resident fonts.
inline constexpr int kFontCodes = 128;
inline constexpr int kFontCount = 3;
inline constexpr int kGridColumns = 12;
inline constexpr int kGridRows = 24;

// Dot states of the edit grid.
inline constexpr quint8 kDotOn = 1;
inline constexpr quint8 kDotOff = 2;

// Glyph states: 0 unchanged, 1 edited; +2 marks a glyph excluded from
// registration.
inline constexpr quint8 kGlyphUnchanged = 0;
inline constexpr quint8 kGlyphEdited = 1;
inline constexpr quint8 kGlyphExcluded = 2;

struct FontSpec {
    int width;
    int height;
    const char* selectorText;  // entry of CboEditFont
};
const FontSpec& FontSpecOf(int font);
int FontBytesPerColumn(int font);  // (height - 1) div 8 + 1
int FontGlyphLength(int font);     // width x bytes per column x 2 digits
QString BlankGlyph(int font);
QChar FontLetter(int font);        // "A", "B", "C"
QStringList FontSelectorTexts();

// The dots of the edit grid, [column][row]: kDotOn or kDotOff.
using EditGrid = std::array<std::array<quint8, kGridRows>, kGridColumns>;

// The user-font store and the editor's state (one instance, reset at start).
struct UserFontStore {
    QString FontData[kFontCodes][kFontCount];
    quint8 FontStat[kFontCodes][kFontCount] = {};
    quint8 EditFont = 0;
    quint8 EditCode = 0;  // 0..127; 128 only while the map is redrawn
    quint8 FontWidth = 12;
    quint8 FontHeight = 24;
    EditGrid EditBits{};
    QString FontClipboard;
};

extern UserFontStore Fonts;

// Every glyph blank and unchanged, the editor on font A with an empty grid
// and clipboard.
void ResetFontStore();

// Selects a font for editing: EditFont, FontWidth, FontHeight.
void SelectEditFont(UserFontStore& store, int font);

// ---- Glyph text <-> dots. The text is column by column, top byte first,
// most significant bit the upper dot.
QString EncodeGlyph(const EditGrid& bits, int font);
// The dots (column, row) that a glyph sets, rows 0..8b-1 of every column of
// the font (a missing or unreadable digit pair counts as 0).
std::vector<std::pair<int, int>> GlyphDots(const QString& glyph, int font);
// The value of the digit pair at pair position n, 0 when missing or not hex.
int GlyphByte(const QString& glyph, int n);

// ---- Operations on the W x H area of the grid (entries outside keep their values).
void ClearGrid(EditGrid& bits);
void ReverseGrid(EditGrid& bits, int w, int h);
void RotateGrid180(EditGrid& bits, int w, int h);
void FlipGridVertical(EditGrid& bits, int w, int h);
void FlipGridHorizontal(EditGrid& bits, int w, int h);
// 0 left, 1 right, 2 up, 3 down, cyclic; other values do nothing.
void SlideGrid(EditGrid& bits, int w, int h, int index);

// ---- Registration: GS ( E functions 7 and 8 inside one user-setting session.
struct UserFontRegistration {
    quint8 a;            // font parameter of function 7
    const char* head;    // pL pH fn y of function 8
    quint8 x;            // glyph width in dots
};
const UserFontRegistration& UserFontRegistrationOf(int font);

// The whole frame for one font. driverLink puts "0D0A" before every code's
// place (the Windows printer driver link). Glyphs in state 2 or more are left
// out and named in leftOut ("81h, 9Fh"). progress(i) is called for each code.
QString UserFontFrame(const UserFontStore& store, int font, bool driverLink, QString* leftOut = nullptr,
                      const std::function<void(int)>& progress = {});

}  // namespace vx
