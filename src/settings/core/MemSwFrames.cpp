/*
 * Builds the hexadecimal frames that read, write and restore the memory switches, and takes the
 * read reply apart. Writes and restores pass through UserSettingSession, which puts the enter and
 * leave frames around them, while the read frame goes without a session. For a reply,
 * MemSwReplyLengthOk comes first and MemSwReplyBlock then cuts out one switch at a time.
 */
#include "MemSwFrames.h"

#include "link/core/HexCodec.h"

namespace vx {

QString UserSettingSession(const QString& commands, bool driverLineEnds)
{
    QString frame = QLatin1String(kUserSettingEnter);
    if (driverLineEnds) frame += QLatin1String(kDriverLineEnd);
    frame += commands;
    if (driverLineEnds) frame += QLatin1String(kDriverLineEnd);
    frame += QLatin1String(kUserSettingLeave);
    return frame;
}

// The prefix ends in half a byte, which the digit completes: switch 1 gives "...0401". A two-digit
// number would break the byte pairs.
QString MemSwReadCommand(int sw) { return QStringLiteral("1D28450200040") + QString::number(sw); }

QString MemSwReadFrame()
{
    QString frame;
    for (int sw = 1; sw <= 4; ++sw) frame += MemSwReadCommand(sw);
    return frame;
}

QString MemSwWriteCommand(const MemSwBits& bits)
{
    // Length 25h: the function byte and four times nine bytes. 32h ("leave
    // unchanged") is never sent: every bit is written.
    QString cmd = QStringLiteral("1D2845250003");
    for (int n = 0; n < 4; ++n) {
        cmd += byteToHex(static_cast<quint8>(n + 1));
        // The frame runs from bit 8 down to bit 1, the reverse of the order in MemSwBitsText.
        for (int p = 8; p >= 1; --p) cmd += bits[n][p - 1] ? QStringLiteral("31") : QStringLiteral("30");
    }
    return cmd;
}

QString MemSwWriteFrame(const MemSwBits& bits, bool driverLineEnds)
{
    return UserSettingSession(MemSwWriteCommand(bits), driverLineEnds);
}

QString MemSwBitsText(const std::array<bool, 8>& bits)
{
    QString t;
    for (bool on : bits) t += on ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

std::array<bool, 8> MemSwTextBits(const QString& text)
{
    std::array<bool, 8> bits{};
    // Positions beyond the end of the text count as ON too: "01" turns bit 1 OFF and bits 2 to 8
    // ON.
    for (int p = 1; p <= 8; ++p) bits[p - 1] = !(p <= text.size() && text.at(p - 1) == QLatin1Char('0'));
    return bits;
}

bool MemSwReplyLengthOk(const QString& reply) { return reply.size() == kMemSwReplyDigits; }

MemSwBlock MemSwReplyBlock(const QString& reply, int k)
{
    MemSwBlock b;
    // The block returned here, like one with a bad frame, has its bits at Off, so valid must be
    // tested before the bits are used.
    if (k < 0 || k > 3) return b;
    b.hex = reply.mid(kMemSwBlockDigits * k, kMemSwBlockDigits);
    b.valid = b.hex.size() == kMemSwBlockDigits && b.hex.startsWith(QLatin1String("3721")) &&
              b.hex.endsWith(QLatin1String("00"));
    if (!b.valid) return b;
    for (int j = 1; j <= 8; ++j) {
        // The bit bytes start after the four header digits: j = 1 reads position 4 and j = 8
        // position 18.
        const QStringView byte = QStringView(b.hex).mid(2 * j + 2, 2);
        // Any byte but 30 or 31 leaves its bit Unknown without making the block invalid.
        MemSwBitState s = MemSwBitState::Unknown;
        if (byte == QLatin1String("30"))
            s = MemSwBitState::Off;
        else if (byte == QLatin1String("31"))
            s = MemSwBitState::On;
        b.bits[8 - j] = s;  // the first data byte is bit 8
    }
    return b;
}

QString MemSwReadFailedText(bool specialMode, const QString& reply)
{
    return specialMode ? QStringLiteral("Data: ") + reply : QStringLiteral("Receiving of the MemSW data failed.");
}

// The switch number is written in hexadecimal, the plain digit for 1 to 4.
QString MemSwBlockErrorText(bool specialMode, int k, const QString& block)
{
    const QString n = QString::number(k + 1, 16).toUpper();
    return specialMode ? QStringLiteral("MemSW") + n + QStringLiteral(" Data Error: ") + block
                       : QStringLiteral("Found Error in MemSW") + n + QStringLiteral(" Data");
}

QString MemSwBlockShownText(int k, const QString& block)
{
    return QStringLiteral("MemSW") + QString::number(k + 1, 16).toUpper() + QStringLiteral(": ") + block;
}

QString ShipValueFrame(quint8 group)
{
    return UserSettingSession(QStringLiteral("1D28450200FF") + byteToHex(group));
}

}  // namespace vx
