#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

#include "graphics/core/LineReader.h"

class QIODevice;

namespace vx {

// NV bit image files (".nvb"): a header line, a size line "XXYY" (width and
// height in bytes of 8 dots) and one line per dot column from the left, each
// 2 x Y hexadecimal digits, top byte first, most significant bit the upper
// dot, set bit black. Lines end in CR LF; the text is in the ANSI code page.

constexpr int kNvbiMaxWidthBytes = 72;   // 576 dots
constexpr int kNvbiMaxHeightBytes = 50;  // 400 dots
constexpr int kNvbiMaxWidthDots = kNvbiMaxWidthBytes * 8;
constexpr int kNvbiMaxHeightDots = kNvbiMaxHeightBytes * 8;

// The program tag as it opens the header line, and the two tags the readers
// accept (the first 10 characters of the upper-cased header line).
inline constexpr const char* kNvbiProgramTag = "VELNORIX";
inline constexpr const char* kNvbiAcceptedTags[] = {"VELNORIX  ", "QUORNFIELD"};

// "VELNORIX    " & "mmm.dd.yyyy" & two blanks & "hh:mm" (the month name and
// the time separator as the locale gives them).
QString NvbiFileHeaderLine(const QDateTime& when, const QLocale& locale = QLocale::system());
bool NvbiTagAccepted(const QString& headerLine);

struct NvbiSize {
    int x = 0;  // width in bytes of 8 dots, 1..72
    int y = 0;  // height in bytes of 8 dots, 1..50
    int dataSize() const { return x * 8 * y; }
    bool operator==(const NvbiSize&) const = default;
};

// The size line: exactly 4 characters; each digit pair is clamped into range
// (a pair that is not hexadecimal reads as far as it is, see hexPairValue).
std::optional<NvbiSize> NvbiParseSizeLine(const QString& line);
QString NvbiSizeLine(const NvbiSize& size);

// A column line as the readers use it: exactly 2 x y characters (a line of
// any other length gets 144 "0" appended and is cut).
QString NvbiAdjustColumn(const QString& line, int y);
// The column as clean upper-case hexadecimal (y bytes).
QString NvbiColumnHex(const QString& adjustedLine);
// Whether dot `row` (0 = top) of a column line is black.
bool NvbiColumnDot(const QString& adjustedLine, int row);

// The NV bit image reader's lines (any line end, each line capped).
using NvbiLineReader = TextLineReader;

enum class NvbiReadError { None, Unreadable, BadTag, BadSize };

struct NvbiImage {
    NvbiSize size;
    // Adjusted column lines (2 x y characters each) in file order; at most
    // 8 x x of them. Fewer when the file ends early (missing columns are white).
    QStringList columns;
};

struct NvbiReadResult {
    NvbiReadError error = NvbiReadError::Unreadable;
    NvbiImage image;
    bool ok() const { return error == NvbiReadError::None; }
};

NvbiReadResult NvbiReadImage(QIODevice& device);
NvbiReadResult NvbiParseImage(const QByteArray& fileBytes);

// The whole file: header, size line and 8 x x column lines (missing columns
// written white), CR LF line ends, ANSI code page.
QByteArray NvbiWriteImage(const NvbiImage& image, const QDateTime& when,
                          const QLocale& locale = QLocale::system());

}  // namespace vx
