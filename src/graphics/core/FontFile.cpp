/*
 * Writes one user font as a commented text file and reads such a file back into glyph strings. For
 * writing, FontFileLines joins the header, a heading before each 16 codes and one data line per
 * code, and FontFileBytes encodes them. For reading, ReadFontFile filters lines through
 * FontFileDataGlyph and collects the glyphs without touching a store; ApplyFontFileGlyphs stores
 * them in a separate step. The store is indexed with the font number as given, so it must be a
 * valid one.
 */
#include "FontFile.h"

#include "FontStore.h"
#include "LineReader.h"
#include "platform/core/CodePage.h"

#include <QBuffer>
#include <QIODevice>
#include <QLocale>

namespace vx {

namespace {
const QString kStars = QString(58, QLatin1Char('*'));

QString hexCode(int code) { return QString::number(code, 16).toUpper(); }

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
}  // namespace

QString FontFileStamp(const QDateTime& when, const QString& monthAbbreviation)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Day, hour and minute are padded to two digits, so day 5 at 9:07 gives "05" and "09:07".
    return QStringLiteral("%1/%2/%3  %4:%5")
        .arg(monthAbbreviation)
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString FontFileStamp(const QDateTime& when)
{
    return FontFileStamp(when, QLocale::system().monthName(when.date().month(), QLocale::ShortFormat));
}

QStringList FontFileHeader(int font, const QString& stamp)
{
    return {
        QStringLiteral("; VELNORIX"),
        QStringLiteral(";") + kStars,
        QStringLiteral(";      Font Data for Printer Custimization of HRV-450"),
        QStringLiteral(";         ") + stamp,
        QStringLiteral(";          Font") + FontLetter(font) + QStringLiteral("  (80h-FFh)"),
        QStringLiteral(";") + kStars,
    };
}

QStringList FontFileGroupHead(int codeIndex)
{
    // Integer division rounds down to the start of the group: index 20 gives 0x90, headed "90h -
    // 9Fh".
    const int first = 0x80 + (codeIndex / 16) * 16;
    return {QString(), QStringLiteral("; ===== ") + hexCode(first) + QStringLiteral("h - ") +
                           hexCode(first + 15) + QStringLiteral("h =====")};
}

QString FontFileDataLine(int codeIndex, const QString& glyph)
{
    return QStringLiteral("HD ") + glyph + QStringLiteral(" ; ") + hexCode(0x80 + codeIndex) +
           QLatin1Char('h');
}

QStringList FontFileLines(const UserFontStore& store, int font, const QString& stamp)
{
    QStringList lines = FontFileHeader(font, stamp);
    for (int i = 0; i < kFontCodes; ++i) {
        // The heading goes in before indexes 0, 16, 32 and so on, ahead of that group's first data
        // line.
        if (i % 16 == 0) lines << FontFileGroupHead(i);
        lines << FontFileDataLine(i, store.FontData[i][font]);
    }
    return lines;
}

QByteArray FontFileBytes(const UserFontStore& store, int font, const QString& stamp)
{
    QString text;
    for (const QString& line : FontFileLines(store, font, stamp)) text += line + QStringLiteral("\r\n");
    return CodePage::fromUnicode(text);
}

QByteArray FontFileBytesLine(const QString& line) { return CodePage::fromUnicode(line) + "\r\n"; }

// Font-A has 72 glyph digits, so its line length is 75; Font-B gives 57 and Font-C 35.
int FontFileLineLength(int font) { return 3 + FontGlyphLength(font); }

bool FontFileDataGlyph(const QByteArray& raw, int lineLength, QByteArray* glyph)
{
    // ";" and TAB are never the second byte of a double-byte character in
    // the code page, so the line can be cut as bytes.
    QByteArray line = raw;
    // Cutting at the semicolon comes first, so the blank that FontFileDataLine writes before it is
    // then trimmed as trailing space. Comment lines shrink to nothing and fail the "HD " test.
    const int semi = line.indexOf(';');
    if (semi >= 0) line.truncate(semi);
    line.replace('\t', ' ');
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    int lead = 0;
    while (lead < line.size() && line[lead] == ' ') ++lead;
    if (lead) line.remove(0, lead);

    if (!line.startsWith("HD ") || line.size() < lineLength) return false;
    // Surplus zeros are tolerated, but any other surplus character means the line is not for this
    // font, such as a 75-character Font-A line with dots in its last columns read as Font-B.
    if (line.size() > lineLength) {
        for (qsizetype k = lineLength; k < line.size(); ++k)
            if (line[k] != '0') return false;
    }
    if (glyph) *glyph = line.mid(3, lineLength - 3);
    return true;
}

FontFileRead ReadFontFile(QIODevice& device, int font, const std::function<void(int)>& progress)
{
    FontFileRead result;
    const int lineLength = FontFileLineLength(font);
    int lineNo = 0;
    // Builds a fresh result, so glyphs collected before the fault are dropped. lineNo is captured
    // by reference and gives the line reached at the time of the call.
    auto fail = [&](FontFileRead::Error e) {
        FontFileRead failed;
        failed.error = e;
        failed.errorLine = lineNo;
        return failed;
    };
    if (!device.isReadable()) return fail(FontFileRead::CannotRead);
    // Lines may end in CR LF, LF or CR alone, as other tools write them; a
    // line far longer than any data line is skipped without being held whole.
    TextLineReader reader(device, kFontFileMaxLine, kFontFileMaxBytes);
    QByteArray line;
    // Reading stops once every code has a glyph; whatever follows in the file is not looked at.
    while (result.glyphs.size() < kFontCodes) {
        if (progress) progress(static_cast<int>(result.glyphs.size()));
        if (!reader.readLine(&line)) break;
        ++lineNo;
        if (reader.consumed() > kFontFileMaxBytes) return fail(FontFileRead::TooLarge);
        if (line.contains('\0')) return fail(FontFileRead::NotText);
        if (reader.truncated()) continue;
        QByteArray glyph;
        if (!FontFileDataGlyph(line, lineLength, &glyph)) continue;
        // A line of the right shape with a bad digit ends the read. Skipping it would move all
        // later glyphs down one code.
        for (char c : glyph)
            if (!isHexDigit(c)) return fail(FontFileRead::BadDigits);
        // Position alone decides the code: the first data line belongs to 80h, the second to 81h.
        // The code written after the semicolon is ignored.
        result.glyphs << QString::fromLatin1(glyph).toUpper();
    }
    // The loop also ends when readLine gives up, so the reason is checked here. Otherwise a broken
    // read would pass as a short file, and its missing codes would be zero-filled.
    if (reader.tooLarge()) return fail(FontFileRead::TooLarge);
    if (reader.failed()) return fail(FontFileRead::CannotRead);
    // A file without one line of this font's data is no font data file for
    // it: zero-filling the whole font from it would blank the printer's
    // characters at the next registration.
    if (result.glyphs.isEmpty()) return fail(FontFileRead::NoData);
    return result;
}

FontFileRead ReadFontFileBytes(const QByteArray& bytes, int font)
{
    // QBuffer needs a non-const array to work on.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadFontFile(buffer, font);
}

// Call this only after a read without error: a failed one has an empty list, which would blank the
// whole font.
void ApplyFontFileGlyphs(UserFontStore& store, int font, const QStringList& glyphs)
{
    const int n = static_cast<int>(std::min<qsizetype>(glyphs.size(), kFontCodes));
    for (int i = 0; i < n; ++i) {
        store.FontData[i][font] = glyphs[i];
        store.FontStat[i][font] = kGlyphUnchanged;
    }
    // With 100 glyphs read, 80h to E3h are filled above and E4h to FFh become blank here.
    for (int i = n; i < kFontCodes; ++i) {
        store.FontData[i][font] = BlankGlyph(font);
        store.FontStat[i][font] = kGlyphEdited;
    }
}

}  // namespace vx
