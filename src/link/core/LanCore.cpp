/*
 * Keeps this computer's LAN identity, words the LAN panel's texts, checks the typed LAN fields and
 * cuts frames into chunks for sending. A field passes from LeadingNumber, which reads it
 * leniently, through LanFieldValue, which rounds and limits it, to ParseLanFields, which accepts
 * the set as a whole.
 */
#include "LanCore.h"

#include "link/core/HexCodec.h"

#include <cmath>
#include <limits>

namespace vx {

LanIdentityState LanIdentity;

void ResetLanIdentity() { LanIdentity = LanIdentityState{}; }

QString MacText(const std::array<quint8, 6>& mac)
{
    QStringList parts;
    for (quint8 b : mac) parts << byteToHex(b);
    return parts.join(u'-');
}

QString IpText(const std::array<quint8, 4>& ip)
{
    QStringList parts;
    for (quint8 b : ip) parts << QString::number(b);
    return parts.join(u'.');
}

QString IpText(const std::array<qint16, 4>& ip)
{
    QStringList parts;
    for (qint16 b : ip) parts << QString::number(b);
    return parts.join(u'.');
}

QString LanHostCaption(bool specialMode, const std::array<quint8, 4>& ip, const std::array<quint8, 6>& mac)
{
    if (specialMode) return QStringLiteral("IP = ") + IpText(ip) + QStringLiteral("\r\nMac= ") + MacText(mac);
    return QStringLiteral("Host\r\nIP = ") + IpText(ip);
}

QString LanHostToolTip(const QString& hostName) { return QStringLiteral("Host Name = ") + hostName; }

QString LanPrinterCaption(const std::array<qint16, 4>& printerIp, int sendPort, int receivePort)
{
    return QStringLiteral("IP=") + IpText(printerIp) + QStringLiteral("\r\nSend Port=") + QString::number(sendPort) +
           QStringLiteral("  Recv Port=") + QString::number(receivePort);
}

QString LanErrorText(int number, const QString& description)
{
    return QStringLiteral(" ") + QString::number(number) + QStringLiteral("  ") + description;
}

double LeadingNumber(const QString& text, bool* found)
{
    // Cleared first, so the early return for a text without digits leaves it false.
    if (found) *found = false;
    // Blanks, tabs and line feeds do not count anywhere in the text.
    QString s;
    // Dropping blanks first joins digits that stand apart: "1 2 3" reads as 123.
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') s += c;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    QString num;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) num += s[i++];
    qsizetype digits = 0;
    while (digit(i)) { num += s[i++]; ++digits; }
    if (i < n && s[i] == u'.') {
        num += s[i++];
        while (digit(i)) { num += s[i++]; ++digits; }
    }
    if (digits == 0) return 0.0;
    if (found) *found = true;
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (s[j] == u'+' || s[j] == u'-')) exp += s[j++];
        if (digit(j)) {
            while (digit(j)) exp += s[j++];
            num += exp;
        }
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    if (ok) return v;
    // Only an exponent beyond the range of a double fails: it is huge or tiny.
    return num.contains(u"e-") ? 0.0 : (num.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL);
}

std::optional<int> LanFieldValue(const QString& text, int maxValue, int minValue)
{
    bool found = false;
    const double v = LeadingNumber(text, &found);
    // An overflowing exponent such as "1e999" comes back as infinity with found set, so it has to
    // be refused separately.
    if (!found || !std::isfinite(v)) return std::nullopt;
    // std::nearbyint rounds a half to the even neighbour (the default mode).
    const double r = std::nearbyint(v);
    // The limits apply to the rounded value: for a port, 9999.4 passes as 9999, while 9999.5
    // becomes 10000 and is refused. Checking before the cast also keeps values too large for an
    // int out of it.
    if (r < minValue || r > maxValue) return std::nullopt;
    return static_cast<int>(r);
}

std::optional<LanSettings> ParseLanFields(const QString& sendPort, const QString& receivePort,
                                          const std::array<QString, 4>& octets)
{
    LanSettings out;
    const auto send = LanFieldValue(sendPort, 9999);
    const auto rec = LanFieldValue(receivePort, 9999);
    // Leaving at the first refused field returns no settings at all, so a caller never sees new
    // ports beside an incomplete address.
    if (!send || !rec) return std::nullopt;
    out.sendPort = *send;
    out.receivePort = *rec;
    // Only the first octet cannot be 0 (192.168.0.20, 10.0.0.5 and 127.0.0.1
    // are ordinary printer addresses).
    for (int i = 0; i < 4; ++i) {
        const auto o = LanFieldValue(octets[i], 255, i == 0 ? 1 : 0);
        if (!o) return std::nullopt;
        // The narrowing loses nothing, since the value is at most 255.
        out.printerIp[i] = static_cast<qint16>(*o);
    }
    return out;
}

QList<QByteArray> LanChunks(const QString& hex)
{
    QList<QByteArray> chunks;
    // The step is an even number of digits, so no pair is cut between two chunks: 4500 digits give
    // 1000, 1000 and 250 bytes.
    for (qsizetype at = 0; at < hex.size(); at += kLanChunkDigits) {
        const QByteArray bytes = hexToBytes(hex.mid(at, kLanChunkDigits));
        // Reached with 2001 digits, for example: the second slice is one digit, which decodes to
        // no bytes, and an empty chunk is not added.
        if (bytes.isEmpty()) break;
        chunks.append(bytes);
    }
    return chunks;
}

}  // namespace vx
