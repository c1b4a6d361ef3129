/*
 * Converts frames between hexadecimal text, raw bytes and display text, and shapes received
 * replies into list items. Both decoders read their pairs through hexPairValue, which gives a
 * number even for bad digits, so malformed input changes values but raises no error.
 */
#include "HexCodec.h"

#include "platform/core/CodePage.h"

#include <QList>

namespace vx {
namespace {
int digit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}
const char kDigits[] = "0123456789ABCDEF";
}  // namespace

int hexPairValue(const QString& hex, qsizetype i)
{
    if (i < 0 || i >= hex.size()) return 0;
    const int hi = digit(hex[i]);
    if (hi < 0) return 0;
    if (i + 1 >= hex.size()) return hi;
    const int lo = digit(hex[i + 1]);
    return lo < 0 ? hi : hi * 16 + lo;
}

QByteArray hexToBytes(const QString& hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    // A pair with a bad digit still yields a byte ("4G" gives 04, "G4" gives 00), so the result
    // has size / 2 bytes and later bytes keep their places.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) out.append(static_cast<char>(hexPairValue(hex, i)));
    return out;
}

QString byteToHex(quint8 b)
{
    const QChar d[2] = {QLatin1Char(kDigits[b >> 4]), QLatin1Char(kDigits[b & 15])};
    return QString(d, 2);
}

QString bytesToHex(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size() * 2);
    QChar* p = out.data();
    for (char c : bytes) {
        const auto b = static_cast<quint8>(c);
        *p++ = QLatin1Char(kDigits[b >> 4]);
        *p++ = QLatin1Char(kDigits[b & 15]);
    }
    return out;
}

QString TextToHex(const QString& text)
{
    QString out;
    for (char32_t ch : text.toUcs4()) {
        QString h = QString::number(CodePage::charCode(ch), 16).toUpper();
        // Without the leading zero, a one-digit code such as A would shift every pair after it by
        // half a byte.
        if (h.size() % 2) h.prepend(u'0');
        out += h;
    }
    return out;
}

QString HexToText(const QString& hex)
{
    QString out;
    for (qsizetype p = 0; p + 1 < hex.size(); p += 2) {
        quint32 v = static_cast<quint32>(hexPairValue(hex, p));
        // 0xA0 to 0xDF stay single, being half-width katakana in Shift-JIS. For "82A0" the lead
        // 0x82 takes the next pair: 0x82 * 256 + 0xA0 = 0x82A0.
        if ((v >= 0x80 && v <= 0x9F) || v >= 0xE0) {
            p += 2;
            const quint32 t = p + 1 < hex.size() ? static_cast<quint32>(hexPairValue(hex, p)) : 0;
            v = v * 256 + t;
        }
        out += CodePage::codeChar(v);
    }
    return out;
}

namespace {
const QString kContinuation = QStringLiteral("     >>  ");
}

QStringList ReceiveLogLines(QChar linkLetter, quint8 requestCode, const QString& received)
{
    const QString head = QString(linkLetter) + QStringLiteral("%1").arg(requestCode, 3, 10, QLatin1Char('0')) + QStringLiteral(":  ");
    // The head is not counted in the limit. The tail holds at least 8 characters (92 - 84) and is
    // not split again, however long it is.
    if (received.size() < 92) return {head + received};
    return {head + received.left(84), kContinuation + received.mid(84)};
}

bool IsReceiveLogContinuation(const QString& item) { return item.startsWith(kContinuation); }

}  // namespace vx
