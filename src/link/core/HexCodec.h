#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx {

// The frame codec: a HexCommand is text of hexadecimal digit pairs, one pair
// per byte, high digit first, no separators.

// Value of the pair at index i (0-based character index): a first character
// that is not a hex digit reads 0; a second that is not reads the first alone.
int hexPairValue(const QString& hex, qsizetype i);
// Bytes of a HexCommand; a single digit left over at the end is ignored.
QByteArray hexToBytes(const QString& hex);
// Two upper-case digits per byte.
QString bytesToHex(const QByteArray& bytes);
QString byteToHex(quint8 b);

// The HexCommand of a display text in the ANSI code page; a double-byte
// character gives four digits.
QString TextToHex(const QString& text);
// The display text of a hexadecimal reply; Shift-JIS lead bytes combine with
// the next pair (0 when the text has ended).
QString HexToText(const QString& hex);

// The received-data list items for one receive call: link letter, request code
// in three digits, ":  ", the text; 92 characters or more split after 84 into
// a continuation item.
QStringList ReceiveLogLines(QChar linkLetter, quint8 requestCode, const QString& received);
// True for the continuation item of a split receive.
bool IsReceiveLogContinuation(const QString& item);

// The received-data list keeps the last items only (it fills even while it
// is hidden): at most this many items and characters, the oldest receives
// dropped whole first. That holds several hundred ordinary replies.
inline constexpr int kReceiveLogMaxItems = 1000;
inline constexpr qsizetype kReceiveLogMaxChars = qsizetype(2) << 20;

}  // namespace vx
