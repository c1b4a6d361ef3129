#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace vx {

struct UserFontStore;

// The font data file (".cgh"): a comment header and one "HD " line of dot
// data per code, 150 lines ended by CR LF, in the system code page.

// Line 4's date and time: "mmm/dd/yyyy  hh:mm", the month's abbreviated name
// as the locale gives it.
QString FontFileStamp(const QDateTime& when, const QString& monthAbbreviation);
QString FontFileStamp(const QDateTime& when);  // month name from the system locale

// Lines 1 to 6.
QStringList FontFileHeader(int font, const QString& stamp);
// The empty line and separator of the group that starts at code index i.
QStringList FontFileGroupHead(int codeIndex);
// "HD <glyph> ; 80h"
QString FontFileDataLine(int codeIndex, const QString& glyph);
// The whole file for one font of the store, as text.
QStringList FontFileLines(const UserFontStore& store, int font, const QString& stamp);
QByteArray FontFileBytes(const UserFontStore& store, int font, const QString& stamp);
// One line as written: the code page's bytes and CR LF.
QByteArray FontFileBytesLine(const QString& line);

// Expected data line length for the reader: "HD " plus the glyph text.
int FontFileLineLength(int font);

// One line of the file as the reader sees it: TABs become blanks, the line is
// cut before its first ";" and trimmed; a line of "HD " and exactly L
// characters, or longer with only "0" after L, gives its glyph (the L - 3
// characters after "HD "). Returns false for a line that is not data.
bool FontFileDataGlyph(const QByteArray& line, int lineLength, QByteArray* glyph);

// Reading a whole file into glyphs of one font. Lines end in CR LF, LF or
// CR. Anything that makes the file unusable (it cannot be read, it is binary
// or far too large, a data line holds other characters than hexadecimal
// digits, no line is a data line of the font) is an error, and then no glyph
// is returned at all: the caller keeps the store as it was.
struct FontFileRead {
    enum Error { None, CannotRead, NotText, TooLarge, BadDigits, NoData };
    Error error = None;
    int errorLine = 0;         // 1-based line of the fault, where there is one
    QStringList glyphs;        // the accepted data lines in order, at most 128
};
inline constexpr qint64 kFontFileMaxBytes = 4 * 1024 * 1024;
inline constexpr int kFontFileMaxLine = 64 * 1024;

// progress(n) is called before each line with the number of glyphs so far.
FontFileRead ReadFontFile(QIODevice& device, int font, const std::function<void(int)>& progress = {});
FontFileRead ReadFontFileBytes(const QByteArray& bytes, int font);

// Puts a read into the selected font: read glyphs unchanged (state 0, an
// exclusion mark removed), the codes after them zero-filled and edited.
void ApplyFontFileGlyphs(UserFontStore& store, int font, const QStringList& glyphs);

}  // namespace vx
