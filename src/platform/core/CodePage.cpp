/*
 * Converts between Unicode and CP932 through two shared iconv converters, each opened on first
 * use. Whole strings go through charCode() or codeChar() one character at a time, so a character
 * that fails to convert costs a single "?" and the rest of the text survives.
 */
#include "CodePage.h"

#include <QList>
#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace vx {
namespace {

// An iconv descriptor carries state from call to call, so the mutex covers a whole conversion. If
// iconv_open fails, convert() returns false and the callers fall back to "?".
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; returns false when any of it was invalid.
    bool convert(const QByteArray& in, QByteArray* out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        out->clear();
        if (!ok()) return false;
        // Returns the descriptor to its initial state, so an earlier input that failed halfway
        // cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buf[256];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out->append(buf, static_cast<int>(sizeof buf - dstLeft));
            // E2BIG only means that buf is full: src has advanced, and the next round goes on from
            // there. Other errors end the conversion.
            if (r == static_cast<size_t>(-1) && errno != E2BIG) return false;
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out->append(buf, static_cast<int>(sizeof buf - dstLeft));
        return true;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

Converter& toCp932()
{
    static Converter c("CP932", "UTF-8");
    return c;
}
Converter& fromCp932()
{
    static Converter c("UTF-8", "CP932");
    return c;
}

}  // namespace

quint32 CodePage::charCode(char32_t ch)
{
    if (ch < 0x80) return ch;
    QByteArray out;
    const QString s = QString::fromUcs4(&ch, 1);
    if (!toCp932().convert(s.toUtf8(), &out) || out.isEmpty()) return '?';
    quint32 code = 0;
    // The first byte ends up high: U+3042 converts to the bytes 82 A0 and gives 0x82A0.
    for (char b : out) code = (code << 8) | static_cast<quint8>(b);
    return code;
}

QString CodePage::codeChar(quint32 code)
{
    QByteArray in;
    if (code > 0xFF) in.append(static_cast<char>((code >> 8) & 0xFF));
    in.append(static_cast<char>(code & 0xFF));
    if (code < 0x80) return QString(QChar(static_cast<ushort>(code)));
    QByteArray out;
    if (!fromCp932().convert(in, &out) || out.isEmpty()) return QStringLiteral("?");
    return QString::fromUtf8(out);
}

QByteArray CodePage::fromUnicode(const QString& text)
{
    QByteArray result;
    for (char32_t ch : text.toUcs4()) {
        const quint32 code = charCode(ch);
        if (code > 0xFF) result.append(static_cast<char>(code >> 8));
        result.append(static_cast<char>(code & 0xFF));
    }
    return result;
}

QString CodePage::toUnicode(const QByteArray& bytes)
{
    QString result;
    for (int i = 0; i < bytes.size(); ++i) {
        const quint8 b = static_cast<quint8>(bytes[i]);
        // Bytes 0xA1 to 0xDF lie between the two lead ranges and stand alone. For 41 82 A0, 41 is
        // decoded alone and 82 A0 as one pair; a lead byte at the very end has no partner and is
        // decoded alone.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead && i + 1 < bytes.size()) {
            result += codeChar((quint32(b) << 8) | static_cast<quint8>(bytes[i + 1]));
            ++i;
        } else {
            result += codeChar(b);
        }
    }
    return result;
}

}  // namespace vx
