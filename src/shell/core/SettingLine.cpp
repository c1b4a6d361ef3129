/*
 * Turns lines of KEY=VALUE text files into settings and back. Reading goes from the file's bytes
 * through ReadTextLines, which decodes each line and hands it to a callback; ParseSettingLine then
 * splits such a line, and NumberInRange checks a numeric value. Writing encodes the whole list in
 * memory before the file is touched. The functions share no state.
 */
#include "SettingLine.h"

#include "link/core/LanCore.h"
#include "platform/core/CodePage.h"
#include "platform/core/SafeFile.h"

#include <QFile>
#include <QLocale>
#include <cmath>
#include <limits>

namespace vx {

QString AsciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') c = QChar(char16_t(u - 32));
    }
    return out;
}

std::optional<SettingLine> ParseSettingLine(const QString& line, bool upperValue)
{
    const QString t = line.trimmed();
    const qsizetype eq = t.indexOf(u'=');
    // Also catches a missing "=", where indexOf gives -1. "A=1" (index 1) is refused, "AB=1"
    // (index 2) passes.
    if (eq < 2) return std::nullopt;
    SettingLine s;
    s.key = AsciiUpper(t.left(eq).trimmed());
    s.value = t.mid(eq + 1).trimmed();
    if (s.value.isEmpty()) return std::nullopt;
    if (upperValue) s.value = AsciiUpper(s.value);
    return s;
}

qint64 RoundedNumber(double value)
{
    // Just below the qint64 maximum of about 9.22e18, because casting a double outside the
    // integer's range is undefined.
    constexpr double lim = 9.0e18;
    if (value > lim) return static_cast<qint64>(lim);
    if (value < -lim) return static_cast<qint64>(-lim);
    return static_cast<qint64>(std::nearbyint(value));
}

bool NumberInRange(const QString& text, double lo, double hi, int* out)
{
    const double v = LeadingNumber(text);
    // The range is tested before rounding: with lo = 1, a text of 0.6 is refused although it would
    // round to 1. On refusal *out keeps its old value.
    if (v < lo || v > hi) return false;
    if (out) *out = static_cast<int>(RoundedNumber(v));
    return true;
}

QString NumberText(qint64 n) { return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n); }

QString FileHeaderLine(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    return QStringLiteral("VELNORIX    ") + c.toString(when.date(), QStringLiteral("MMM/dd/yyyy")) +
           QStringLiteral("  ") + c.toString(when.time(), QStringLiteral("HH:mm"));
}

bool IsFileHeaderLine(const QString& line)
{
    return AsciiUpper(line.left(8).leftJustified(8, u' ')) == QLatin1String("VELNORIX");
}

TextReadStatus ReadTextLines(const QByteArray& data, const TextLineSink& onLine, const TextReadLimits& limits)
{
    const qsizetype size = data.size();
    const qsizetype usable = qMin<qsizetype>(size, limits.maxBytes);
    qsizetype start = 0;
    while (start < usable) {
        qsizetype end = start;
        while (end < usable && data[end] != '\n' && data[end] != '\r') ++end;
        if (end - start > limits.maxLineBytes) return TextReadStatus::LineTooLong;
        // A line cut off by the byte limit is never passed on, so a truncated value cannot be
        // taken for a whole one.
        if (end == usable && usable < size) return TextReadStatus::FileTooLarge;
        const QString line = CodePage::toUnicode(data.mid(start, end - start));
        if (!onLine(line)) return TextReadStatus::Stopped;
        // CR LF counts as one line end; otherwise each such pair would yield an extra empty line.
        if (end < usable && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return size > limits.maxBytes ? TextReadStatus::FileTooLarge : TextReadStatus::Ok;
}

TextReadStatus ReadTextFileLines(const QString& path, const TextLineSink& onLine, const TextReadLimits& limits)
{
    QFile f;
    // Only a regular file is read: a FIFO or a device is taken as unreadable.
    if (!OpenRegularFile(f, path)) return TextReadStatus::OpenFailed;
    // One byte past the limit tells a file that is too large from one that
    // just fits.
    const QByteArray data = f.read(limits.maxBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        // The lines before the failure still count.
        ReadTextLines(data, onLine, limits);
        // Returned whatever the partial read gave, even when onLine stopped it.
        return TextReadStatus::ReadError;
    }
    return ReadTextLines(data, onLine, limits);
}

QByteArray EncodeTextLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) {
        out += CodePage::fromUnicode(l);
        out += "\r\n";
    }
    return out;
}

SaveOutcome WriteTextFileLines(const QString& path, const QStringList& lines)
{
    return SaveFileSafely(path, EncodeTextLines(lines));
}

// Characters the code page lacks come back changed, so the round trip differs.
bool FitsCodePage(const QString& text) { return CodePage::toUnicode(CodePage::fromUnicode(text)) == text; }

}  // namespace vx
