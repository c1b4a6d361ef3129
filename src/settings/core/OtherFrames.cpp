/*
 * Builds the frames for canned commands, raw sends and the character-set print, and formats
 * received bytes for display. Frames and the receive buffer are hexadecimal text, two digits a
 * byte, and typed or fixed text is brought into that form by TextToHex.
 */
#include "OtherFrames.h"

#include "link/core/HexCodec.h"

#include <QtGlobal>

namespace vx {

QString CannedCommandFrame(CannedCommand command)
{
    switch (command) {
    case CannedCommand::SelfTest: return QStringLiteral("1D284102000002");
    case CannedCommand::MemPrint: return QStringLiteral("1D284102000003");
    case CannedCommand::HexMode: return QStringLiteral("1D284102000001");
    case CannedCommand::LF10: return QStringLiteral("0A").repeated(10);
    case CannedCommand::Init:
        return QStringLiteral("1B40") + TextToHex(QString::fromLatin1(kInitPrintText)) + QStringLiteral("0A0A");
    case CannedCommand::PartialCut: return QStringLiteral("0A0A0A0A0A1D5601");
    case CannedCommand::Buzzer: return QStringLiteral("1B1E");
    case CannedCommand::Drawer1: return QStringLiteral("1B700060F0");
    case CannedCommand::Drawer2: return QStringLiteral("1B700160F0");
    }
    // Reached for a value outside the enumeration; the result is an empty frame.
    return {};
}

bool SendDataEnabled(const QString& text, bool hexMode)
{
    if (text.isEmpty()) return false;
    // "1B4" is refused and "1B40" accepted. The length alone is looked at, not the characters.
    return !hexMode || text.size() % 2 == 0;
}

QString RawSendFrame(const QString& text, bool hexMode, bool addLineFeed, int repeat)
{
    QString one = hexMode ? text : TextToHex(text);
    // Added before the repeat, so every copy ends in its own LF: "41" twice gives "410A410A".
    if (addLineFeed) one += QStringLiteral("0A");
    return one.repeated(qBound(1, repeat, 99));
}

QString CharacterSetFrame()
{
    // The five blanks are as wide as a row label such as "20h: ", which puts the column digits
    // over their codes.
    QString f = QStringLiteral("0A") + TextToHex(QStringLiteral("     0123456789ABCDEF")) + QStringLiteral("0D0A");
    // row is an int because the loop ends at 100h, which a byte cannot hold.
    for (int row = 0x20; row <= 0xF0; row += 0x10) {
        f += TextToHex(byteToHex(static_cast<quint8>(row)) + QStringLiteral("h: "));
        for (int c = row; c < row + 16; ++c) f += byteToHex(static_cast<quint8>(c));
        f += QStringLiteral("0D0A");
    }
    f += QStringLiteral("0A").repeated(6);
    return f;
}

QString ReceiveDataText(const QString& receiveBuffer, bool japanese)
{
    // An odd last digit is dropped.
    const qsizetype bytes = receiveBuffer.size() / 2;
    if (bytes == 0) return {};
    QString t = japanese ? QStringLiteral("受信データ長＝") : QStringLiteral("Receive data length=");
    t += QLatin1Char(' ') + QString::number(bytes) + QStringLiteral("\r\n");
    // Five characters for each byte and two for the line end after every 20 bytes.
    t.reserve(t.size() + bytes * 5 + bytes / 10 + 2);
    for (qsizetype i = 0; i < bytes; ++i) {
        t += receiveBuffer.mid(2 * i, 2) + QStringLiteral("h, ");
        if ((i + 1) % 20 == 0) t += QStringLiteral("\r\n");
    }
    return t;
}

}  // namespace vx
