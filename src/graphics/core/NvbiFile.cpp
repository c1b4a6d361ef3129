/*
 * Reads and writes bit image files as lines of hexadecimal text. Reading goes in file order: the
 * header tag, then the size, then up to 8 x x column lines, each brought to the length the size
 * demands. Writing runs the same steps in reverse and fills absent columns with white.
 */
#include "NvbiFile.h"

#include "LineReader.h"

#include "link/core/HexCodec.h"
#include "platform/core/CodePage.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

namespace vx {

namespace {
QChar timeSeparator(const QLocale& locale)
{
    const QString f = locale.timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i + 1 < f.size(); ++i) {
        // In "HH:mm" the first H is skipped because another H follows; the second is followed by
        // ":", which is returned.
        if ((f[i] == QLatin1Char('h') || f[i] == QLatin1Char('H')) && f[i + 1] != f[i]) {
            const QChar c = f[i + 1];
            if (!c.isLetterOrNumber() && !c.isSpace() && c != QLatin1Char('\'')) return c;
            break;
        }
    }
    return QLatin1Char(':');
}

QByteArray encode(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    // toLatin1 loses characters it cannot hold, so the text is converted back and compared before
    // the short path is taken.
    return PlainAsciiBytes(latin.constData(), latin.size()) && latin.size() == text.size() && QString::fromLatin1(latin) == text
               ? latin
               : CodePage::fromUnicode(text);
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

QString NvbiFileHeaderLine(const QDateTime& when, const QLocale& locale)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::fromLatin1(kNvbiProgramTag).leftJustified(12, QLatin1Char(' '))
           + locale.monthName(d.month(), QLocale::ShortFormat) + QLatin1Char('.') + twoDigits(d.day())
           + QLatin1Char('.') + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
           + QStringLiteral("  ") + twoDigits(t.hour()) + timeSeparator(locale) + twoDigits(t.minute());
}

bool NvbiTagAccepted(const QString& headerLine)
{
    // Padding and cutting to 10 characters lets a bare "velnorix" match the tag with its two
    // trailing blanks.
    const QString head = headerLine.leftJustified(10, QLatin1Char(' '), true).toUpper();
    for (const char* tag : kNvbiAcceptedTags)
        if (head == QLatin1String(tag)) return true;
    return false;
}

std::optional<NvbiSize> NvbiParseSizeLine(const QString& line)
{
    if (line.size() != 4) return std::nullopt;
    // "00FF" gives x = 1 and y = 50, so later code never meets a zero or oversized dimension.
    return NvbiSize{qBound(1, hexPairValue(line, 0), kNvbiMaxWidthBytes),
                    qBound(1, hexPairValue(line, 2), kNvbiMaxHeightBytes)};
}

QString NvbiSizeLine(const NvbiSize& size)
{
    return byteToHex(static_cast<quint8>(size.x)) + byteToHex(static_cast<quint8>(size.y));
}

QString NvbiAdjustColumn(const QString& line, int y)
{
    if (line.size() == 2 * y) return line;
    // With y at most 50, 100 characters are needed, so 144 zeros fill even an empty line. For y =
    // 2, "FF" becomes "FF00".
    return (line + QString(144, QLatin1Char('0'))).left(2 * y);
}

QString NvbiColumnHex(const QString& adjustedLine) { return bytesToHex(hexToBytes(adjustedLine)); }

bool NvbiColumnDot(const QString& adjustedLine, int row)
{
    const qsizetype at = 2 * (row / 8);
    if (row < 0 || at >= adjustedLine.size()) return false;
    // Row 10 reads the pair at position 2 and shifts by 5, as bit 7 is the upper dot of each byte.
    return (hexPairValue(adjustedLine, at) >> (7 - row % 8)) & 1;
}

NvbiReadResult NvbiReadImage(QIODevice& device)
{
    NvbiReadResult r;
    NvbiLineReader reader(device);
    QString line;
    if (!reader.readText(&line)) {
        r.error = NvbiReadError::Unreadable;
        return r;
    }
    if (!NvbiTagAccepted(line)) {
        r.error = NvbiReadError::BadTag;
        return r;
    }
    std::optional<NvbiSize> size;
    // The size is parsed only if the line was read; failed() then separates a device error from a
    // missing or malformed line.
    if (!reader.readText(&line) || !(size = NvbiParseSizeLine(line))) {
        r.error = reader.failed() ? NvbiReadError::Unreadable : NvbiReadError::BadSize;
        return r;
    }
    r.image.size = *size;
    const int columns = 8 * size->x;
    // The count is tested first, so nothing after the last column is read. A file that ends early
    // still succeeds with fewer columns.
    while (r.image.columns.size() < columns && reader.readText(&line))
        r.image.columns << NvbiAdjustColumn(line, size->y);
    r.error = reader.failed() ? NvbiReadError::Unreadable : NvbiReadError::None;
    // A device error midway discards the columns already read.
    if (!r.ok()) r.image = {};
    return r;
}

NvbiReadResult NvbiParseImage(const QByteArray& fileBytes)
{
    QByteArray copy = fileBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return NvbiReadImage(buffer);
}

QByteArray NvbiWriteImage(const NvbiImage& image, const QDateTime& when, const QLocale& locale)
{
    const QByteArray crlf("\r\n");
    QByteArray out = encode(NvbiFileHeaderLine(when, locale)) + crlf;
    out += NvbiSizeLine(image.size).toLatin1() + crlf;
    const QString white(2 * image.size.y, QLatin1Char('0'));
    for (int c = 0; c < 8 * image.size.x; ++c) {
        // Columns are adjusted again because the caller's image may hold lines of another length.
        const QString column =
            c < image.columns.size() ? NvbiAdjustColumn(image.columns[c], image.size.y) : white;
        out += encode(column) + crlf;
    }
    return out;
}

}  // namespace vx
