#include "SerialNoFrame.h"

#include "link/core/HexCodec.h"
#include "settings/core/MemSwFrames.h"

namespace vx {
namespace {
// Blanks only, as the field's own trimming counts them (a tab is a character).
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}
}  // namespace

bool SerialNoRegisterEnabled(const QString& fieldText)
{
    return trimBlanks(fieldText).size() == kSerialNoLength;
}

QString SerialNoCharacters(const QString& fieldText)
{
    // Characters, not UTF-16 units: a character outside the basic plane
    // stays whole (and then fails the single-byte test).
    const QList<uint> codes = (fieldText + QStringLiteral("0000000000")).toUcs4();
    QString out;
    for (qsizetype i = 0; i < kSerialNoLength && i < codes.size(); ++i) {
        const char32_t c = codes[i];
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool SerialNoSingleByte(const QString& fieldText)
{
    return TextToHex(SerialNoCharacters(fieldText)).size() == 2 * kSerialNoLength;
}

QString SerialNoCommand(const QString& fieldText)
{
    const QString data = TextToHex(SerialNoCharacters(fieldText));
    if (data.size() != 2 * kSerialNoLength) return {};
    return QString::fromLatin1(kSerialNoCommandHead) + data;
}

QString SerialNumberFrame(const QString& fieldText)
{
    const QString command = SerialNoCommand(fieldText);
    if (command.isEmpty()) return {};
    return UserSettingSession(command);
}

}  // namespace vx
