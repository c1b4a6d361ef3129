#pragma once
#include <QByteArray>
#include <QString>

namespace vx {

// The ANSI code page of the program: CP932 (Shift-JIS with the Windows
// extensions), through iconv. Characters that CP932 cannot hold become "?",
// as the desktop conversion does.
namespace CodePage {
QByteArray fromUnicode(const QString& text);
QString toUnicode(const QByteArray& bytes);
// The code of one character (one Unicode code point): a byte, or a
// double-byte code with the lead byte high.
quint32 charCode(char32_t ch);
// The character of a byte or double-byte code; undecodable codes give "?".
QString codeChar(quint32 code);
}

}  // namespace vx
