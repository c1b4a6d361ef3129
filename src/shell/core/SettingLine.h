#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "link/core/LanCore.h"
#include "platform/core/SafeFile.h"

namespace vx {

// One KEY=VALUE line of the settings and customization files.
struct SettingLine {
    QString key;    // trimmed, upper-cased
    QString value;  // trimmed (upper-cased when asked)
};

// The line grammar both files share: the line is trimmed; it needs "=" at
// the third character or later; the key is the text before the first "=",
// the value the text after it; a line with an empty value is no setting.
std::optional<SettingLine> ParseSettingLine(const QString& line, bool upperValue);

// Upper-cases the ASCII letters only, so a text never changes its length
// (the readers count characters of values).
QString AsciiUpper(const QString& text);

// Numbers are read with LeadingNumber (link/core/LanCore.h): the number a
// text starts with, 0 when it does not start with one.
// The nearest integer of a number (halves to even).
qint64 RoundedNumber(double value);
// True with *out set when the leading number of the text lies in [lo, hi].
bool NumberInRange(const QString& text, double lo, double hi, int* out);

// A number as the writers put it after "=": one blank before it, or the
// minus sign in its place.
QString NumberText(qint64 n);

// The first line of both files: "VELNORIX    mmm/dd/yyyy  hh:mm".
QString FileHeaderLine(const QDateTime& when);
// Only the first eight characters count, blank-padded and upper-cased.
bool IsFileHeaderLine(const QString& line);

// Reading the files: text in the ANSI code page, lines ended by CR LF, LF
// or CR. The limits keep a hostile file from taking the program's memory or
// time; past them the reading stops with a failure.
enum class TextReadStatus { Ok, OpenFailed, ReadError, LineTooLong, FileTooLarge, Stopped };
struct TextReadLimits {
    qint64 maxBytes = 1 << 20;  // the files the program writes are a few KiB
    int maxLineBytes = 8192;    // a path of PATH_MAX fits
};
// onLine returns false to stop (status Stopped).
using TextLineSink = std::function<bool(const QString& line)>;
TextReadStatus ReadTextLines(const QByteArray& data, const TextLineSink& onLine, const TextReadLimits& limits = {});
TextReadStatus ReadTextFileLines(const QString& path, const TextLineSink& onLine, const TextReadLimits& limits = {});

// Writing: each line in the ANSI code page followed by CR LF.
QByteArray EncodeTextLines(const QStringList& lines);
// Replaces the file in one step (SaveFileSafely): a failed save leaves the
// old file as it was and says why.
SaveOutcome WriteTextFileLines(const QString& path, const QStringList& lines);

// True when the text survives the ANSI code page unchanged.
bool FitsCodePage(const QString& text);

}  // namespace vx
