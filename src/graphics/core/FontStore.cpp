/*
 * Holds the user-defined characters of three printer fonts and converts them between hexadecimal
 * glyph text, the edit grid and the printer's registration frame. EncodeGlyph turns the grid into
 * text, GlyphDots turns text into dot positions, and the grid functions transform the grid in
 * place. UserFontFrame joins the stored glyphs into one frame, guided by the state of each code.
 * Glyph text runs column by column from the left, each column from top to bottom, and the top dot
 * of a byte is its highest bit.
 */
#include "FontStore.h"

#include "settings/core/MemSwFrames.h"

#include <algorithm>

namespace vx {

// Shared store; ResetFontStore gives its glyphs their proper blank length, which differs by font.
UserFontStore Fonts;

namespace {

// Indexed by font number like kRegistrations, so both tables must keep the same order.
constexpr FontSpec kSpecs[kFontCount] = {
    {12, 24, " Font-A (12 x 24)"},
    {9, 17, " Font-B ( 9 x 17)"},
    {8, 16, " Font-C ( 8 x 16)"},
};

// The printer's font parameters of functions 7 and 8.
constexpr UserFontRegistration kRegistrations[kFontCount] = {
    {0x0C, "29000803", 0x0C},
    {0x0A, "20000803", 0x09},
    {0x11, "15000802", 0x08},
};

// Out-of-range numbers fall to the nearest font: -1 gives Font-A, 5 gives Font-C.
int clampFont(int font) { return std::clamp(font, 0, kFontCount - 1); }

int hexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

const FontSpec& FontSpecOf(int font) { return kSpecs[clampFont(font)]; }
// Rounds up to whole bytes: 17 dots need (17 - 1) / 8 + 1 = 3 bytes, leaving the last 7 bits below
// the character.
int FontBytesPerColumn(int font) { return (FontSpecOf(font).height - 1) / 8 + 1; }
// Two digits per byte: Font-A takes 12 columns x 3 bytes x 2 = 72 characters.
int FontGlyphLength(int font) { return FontSpecOf(font).width * FontBytesPerColumn(font) * 2; }
QString BlankGlyph(int font) { return QString(FontGlyphLength(font), QLatin1Char('0')); }
QChar FontLetter(int font) { return QChar(u'A' + clampFont(font)); }

QStringList FontSelectorTexts()
{
    QStringList out;
    for (const FontSpec& s : kSpecs) out << QString::fromLatin1(s.selectorText);
    return out;
}

// The width and height copies must change together with EditFont, so switch fonts through here.
void SelectEditFont(UserFontStore& store, int font)
{
    font = clampFont(font);
    store.EditFont = static_cast<quint8>(font);
    store.FontWidth = static_cast<quint8>(kSpecs[font].width);
    store.FontHeight = static_cast<quint8>(kSpecs[font].height);
}

void ResetFontStore()
{
    for (int i = 0; i < kFontCodes; ++i) {
        for (int f = 0; f < kFontCount; ++f) {
            Fonts.FontData[i][f] = BlankGlyph(f);
            Fonts.FontStat[i][f] = kGlyphUnchanged;
        }
    }
    SelectEditFont(Fonts, 0);
    Fonts.EditCode = 0;
    ClearGrid(Fonts.EditBits);
    Fonts.FontClipboard.clear();
}

// Text that is too short or holds a bad digit reads as 0, so GlyphDots shows no dots there instead
// of failing.
int GlyphByte(const QString& glyph, int n)
{
    if (n < 0 || 2 * n + 1 >= glyph.size()) return 0;
    const int hi = hexDigit(glyph[2 * n]);
    const int lo = hexDigit(glyph[2 * n + 1]);
    if (hi < 0 || lo < 0) return 0;
    return hi * 16 + lo;
}

QString EncodeGlyph(const EditGrid& bits, int font)
{
    const int w = FontSpecOf(font).width;
    const int b = FontBytesPerColumn(font);
    QString out;
    out.reserve(FontGlyphLength(font));
    for (int c = 0; c < w; ++c) {
        for (int k = 0; k < b; ++k) {
            int v = 0;
            for (int j = 0; j < 8; ++j) {
                const int r = 8 * k + j;
                // The row limit matters where a column's last byte reaches past the grid; such
                // rows count as off. In Font-B, a column with only rows 0 and 16 on becomes
                // 800080.
                v = 2 * v + ((r < kGridRows && bits[c][r] == kDotOn) ? 1 : 0);
            }
            out += hex2(v);
        }
    }
    return out;
}

std::vector<std::pair<int, int>> GlyphDots(const QString& glyph, int font)
{
    const int w = FontSpecOf(font).width;
    const int b = FontBytesPerColumn(font);
    std::vector<std::pair<int, int>> dots;
    for (int c = 0; c < w; ++c) {
        for (int k = 0; k < b; ++k) {
            const int v = GlyphByte(glyph, c * b + k);
            for (int j = 0; j < 8; ++j) {
                // Rows are not cut at the character height: in Font-B, set padding bits come out
                // as rows 17 to 23.
                if (v & (0x80 >> j)) dots.emplace_back(c, 8 * k + j);
            }
        }
    }
    return dots;
}

void ClearGrid(EditGrid& bits)
{
    for (auto& column : bits) column.fill(kDotOff);
}

void ReverseGrid(EditGrid& bits, int w, int h)
{
    // Subtracting from 3 swaps the values 1 and 2, so a second call restores the grid.
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r) bits[c][r] = static_cast<quint8>(3 - bits[c][r]);
}

void RotateGrid180(EditGrid& bits, int w, int h)
{
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h / 2; ++r) std::swap(bits[c][r], bits[w - 1 - c][h - 1 - r]);
    // With an odd height the middle row is its own partner and is mirrored by itself: for 9 x 17
    // that is row 8, where column 4 stays put.
    if (h % 2) {
        const int r = (h - 1) / 2;
        for (int c = 0; c < w / 2; ++c) std::swap(bits[c][r], bits[w - 1 - c][r]);
    }
}

void FlipGridVertical(EditGrid& bits, int w, int h)
{
    // For an odd height the middle row is swapped with itself, which changes nothing.
    for (int c = 0; c < w; ++c)
        for (int r = 0; r <= (h - 1) / 2; ++r) std::swap(bits[c][r], bits[c][h - 1 - r]);
}

void FlipGridHorizontal(EditGrid& bits, int w, int h)
{
    for (int r = 0; r < h; ++r)
        for (int c = 0; c <= (w - 1) / 2; ++c) std::swap(bits[c][r], bits[w - 1 - c][r]);
}

// Moves the dots by one cell, 0 left, 1 right, 2 up, 3 down; the line pushed out comes back on the
// opposite side. Cells outside w x h stay untouched.
void SlideGrid(EditGrid& bits, int w, int h, int index)
{
    if (w < 1 || h < 1) return;
    switch (index) {
    case 0: {
        const auto saved = bits[0];
        for (int c = 0; c <= w - 2; ++c)
            for (int r = 0; r < h; ++r) bits[c][r] = bits[c + 1][r];
        for (int r = 0; r < h; ++r) bits[w - 1][r] = saved[r];
        break;
    }
    case 1: {
        const auto saved = bits[w - 1];
        // Runs from the right so that each column is read before it is overwritten; the other
        // direction would spread column 0 over the whole width.
        for (int c = w - 1; c >= 1; --c)
            for (int r = 0; r < h; ++r) bits[c][r] = bits[c - 1][r];
        for (int r = 0; r < h; ++r) bits[0][r] = saved[r];
        break;
    }
    case 2:
        for (int c = 0; c < w; ++c) {
            const quint8 saved = bits[c][0];
            for (int r = 0; r <= h - 2; ++r) bits[c][r] = bits[c][r + 1];
            bits[c][h - 1] = saved;
        }
        break;
    case 3:
        for (int c = 0; c < w; ++c) {
            const quint8 saved = bits[c][h - 1];
            // Runs from the bottom for the same reason.
            for (int r = h - 1; r >= 1; --r) bits[c][r] = bits[c][r - 1];
            bits[c][0] = saved;
        }
        break;
    default:
        break;
    }
}

const UserFontRegistration& UserFontRegistrationOf(int font) { return kRegistrations[clampFont(font)]; }

// Wraps one command per registered code between an opening and a closing sequence, all as
// hexadecimal text. Codes marked as excluded are left out and listed in leftOut, for example "80h,
// 85h"; leftOut is set to empty text when none were.
QString UserFontFrame(const UserFontStore& store, int font, bool driverLink, QString* leftOut,
                      const std::function<void(int)>& progress)
{
    font = clampFont(font);
    const UserFontRegistration& reg = kRegistrations[font];
    const QString a = hex2(reg.a);
    const QString head = QString::fromLatin1(reg.head);
    const QString x = hex2(reg.x);
    QString body = QStringLiteral("1D2845040007") + a + QStringLiteral("1F1E");
    QString skipped;
    for (int i = 0; i < kFontCodes; ++i) {
        if (progress) progress(i);
        const QString cc = hex2(0x80 + i);
        // Added for excluded codes too, since it comes before the state check.
        if (driverLink) body += QLatin1String(kDriverLineEnd);
        if (store.FontStat[i][font] < kGlyphExcluded) {
            // Code 80h of Font-A gives 1D2845, 29000803, 80, 80, 0C and then its 72 glyph digits.
            body += QStringLiteral("1D2845") + head + cc + cc + x + store.FontData[i][font];
        } else {
            if (!skipped.isEmpty()) skipped += QStringLiteral(", ");
            skipped += cc + QLatin1Char('h');
        }
    }
    body += QStringLiteral("1D2845040007") + a + QStringLiteral("1E1F");
    if (leftOut) *leftOut = skipped;
    return UserSettingSession(body, false);
}

}  // namespace vx
