// The font data file reader, for each of the three fonts.
#include "graphics/core/FontFile.h"
#include "graphics/core/FontStore.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Reads the input once per font and checks the glyph count, glyph length and upper-case hex
// digits. The glyphs then go through a store, the writer and a second read, which must return them
// unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (int font = 0; font < vx::kFontCount; ++font) {
        const vx::FontFileRead read = vx::ReadFontFileBytes(bytes, font);
        if (read.glyphs.size() > vx::kFontCodes) __builtin_trap();
        // A failed read returns no glyphs at all, never a partial list.
        if (read.error != vx::FontFileRead::None && !read.glyphs.isEmpty()) __builtin_trap();
        for (const QString& g : read.glyphs) {
            if (g.size() != vx::FontGlyphLength(font)) __builtin_trap();
            for (QChar c : g)
                if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) __builtin_trap();
        }
        // The store outlives the call and keeps glyphs of earlier inputs, so the last loop
        // compares only as many glyphs as this read returned.
        static vx::UserFontStore store;
        vx::ApplyFontFileGlyphs(store, font, read.glyphs);
        // What was read writes back to a file that reads the same.
        const QByteArray again = vx::FontFileBytes(store, font, QStringLiteral("Jan/01/2027  00:00"));
        const vx::FontFileRead back = vx::ReadFontFileBytes(again, font);
        if (back.error != vx::FontFileRead::None || back.glyphs.size() != vx::kFontCodes) __builtin_trap();
        for (int i = 0; i < read.glyphs.size(); ++i)
            if (back.glyphs[i] != read.glyphs[i]) __builtin_trap();
    }
    return 0;
}
