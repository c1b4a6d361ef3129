// Printer replies: whatever bytes arrive become hexadecimal text that the
// codec, the list lines and the display conversion must take apart safely.
#include "link/core/HexCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString hex = vx::bytesToHex(bytes);
    if (vx::hexToBytes(hex) != bytes) __builtin_trap();
    (void)vx::HexToText(hex);
    (void)vx::ReceiveLogLines(u'R', bytes.isEmpty() ? 0 : quint8(bytes[0]), hex);
    // The same bytes read as text, as a hostile reply or file field would be.
    const QString text = QString::fromLatin1(bytes);
    (void)vx::HexToText(text);
    (void)vx::TextToHex(QString::fromUtf8(bytes));
    return 0;
}
