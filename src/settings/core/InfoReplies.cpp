/*
 * Builds the identity query, judges the hexadecimal reply by its frame and length, and turns it
 * into the texts of the information tab. InfoReplyShown and DipSwitchByte both ask
 * InfoBlockAccepted before they take the data out with InfoBlockData, so a change to the length
 * rules reaches both. An accepted DIP-switch byte then goes to DecodeDipSwitch, which gives the
 * switch positions and the tooltips. No state is kept between calls.
 */
#include "InfoReplies.h"

#include "link/core/HexCodec.h"

namespace vx {
namespace {
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
QString pick(bool japanese, const char* jp, const char* en) { return s(japanese ? jp : en); }

// InfoReplyShown handles n = 1 before it asks this, so there the test decides for 2 and 3.
bool isSingleByteQuery(quint8 n) { return n >= 1 && n <= 3; }
}  // namespace

QString PrinterIdQuery(quint8 n) { return QStringLiteral("1D49") + byteToHex(n); }

bool InfoBlockAccepted(const QString& reply, quint8 n)
{
    if (reply.size() < 2 || !reply.startsWith(QLatin1String("5F"))) return false;
    if (!reply.endsWith(QLatin1String("00"))) return false;
    // Six digits are the header, one data byte and the NUL, so an empty block "5F00" is refused
    // here.
    if (n >= 65 && n <= 69) return reply.size() >= 6;
    if (n == 112) return reply.size() == 6;
    if (n == 250) return reply.size() == 8;
    return false;
}

// Drops two digits at each end: "5F313200" has 8 digits, so 4 are taken from position 2, giving
// "3132". The length test keeps the count from going negative.
QString InfoBlockData(const QString& reply) { return reply.size() < 4 ? QString() : reply.mid(2, reply.size() - 4); }

InfoShown InfoReplyShown(quint8 n, const QString& reply, bool specialMode)
{
    const QString err = QStringLiteral("ERR");
    if (n == 1) {
        if (reply == QLatin1String(kInfoModelId)) return {reply + QLatin1Char('h'), true};
        // Management mode shows a foreign model id but still reports it as not accepted.
        return {specialMode ? reply + QLatin1Char('h') : err, false};
    }
    if (isSingleByteQuery(n)) {
        // Two digits are one byte. In management mode a reply of another length also counts as
        // accepted.
        const bool shown = reply.size() == 2 || specialMode;
        return {shown ? reply + QLatin1Char('h') : err, shown};
    }
    if (n == 250) {
        if (InfoBlockAccepted(reply, n)) return {InfoBlockData(reply) + QLatin1Char('h'), true};
        return {reply, false};
    }
    if (n >= 65 && n <= 69) {
        if (InfoBlockAccepted(reply, n)) return {HexToText(InfoBlockData(reply)), true};
        // Header and NUL without data: the printer has no font of its own.
        if (n == 69 && reply == QLatin1String("5F00")) return {QStringLiteral("(None)"), false};
        if (n == 66 || n == 67 || specialMode) return {reply, false};
        return {err, false};
    }
    return {specialMode ? reply : err, false};
}

QString SerialNoFieldText(const QString& printerNumber)
{
    // "123" becomes "0000000123"; of a number longer than ten characters the last ten remain.
    return (QStringLiteral("0000000000") + printerNumber).right(10);
}

bool DipSwitchByte(const QString& reply, quint8* value)
{
    // On a refused reply *value keeps what it held. A null value pointer asks for the check alone.
    if (!InfoBlockAccepted(reply, 112)) return false;
    if (value) *value = static_cast<quint8>(hexPairValue(InfoBlockData(reply), 0));
    return true;
}

std::array<QString, 8> DipSwitchPrefixes(bool japanese)
{
    const QString parity = pick(japanese, "パリティビット： ", "Parity bit: ");
    const QString baud = pick(japanese, "通信速度： ", "Baud rate: ");
    return {pick(japanese, "シリアル通信条件の選択： ", "Selection: "),
            pick(japanese, "フロー制御： ", "Flow control: "),
            pick(japanese, "ビット長： ", "Bit length: "),
            parity,
            parity,
            baud,
            baud,
            pick(japanese, "２５番ピン信号： ", "#25 pin signal: ")};
}

DipSwitchView DecodeDipSwitch(quint8 value, bool japanese)
{
    DipSwitchView v;
    for (int k = 0; k < 8; ++k) v.on[k] = (value >> k) & 1;
    v.tooltips = DipSwitchPrefixes(japanese);

    v.tooltips[0] += v.on[0] ? pick(japanese, "ＤＩＰスイッチ設定に依存", "Depends on DIP switch setting")
                             : pick(japanese, "メモリＳＷ設定に依存", "Depends on memory switch setting");
    v.tooltips[1] += v.on[1] ? QStringLiteral("XON/XOFF") : QStringLiteral("DTR/DSR");
    v.tooltips[2] += v.on[2] ? pick(japanese, "７ビット", "7 bits") : pick(japanese, "８ビット", "8 bits");

    // Parity from switches 4 and 5: switch 4 OFF means none whatever 5 is.
    QString parity;
    if (!v.on[3])
        parity = pick(japanese, "無し", "None");
    else
        parity = v.on[4] ? pick(japanese, "偶数", "EVEN") : pick(japanese, "奇数", "ODD");
    v.tooltips[3] += parity;
    // Copied after the parity word has been added, so both switches of the pair show the finished
    // text.
    v.tooltips[4] = v.tooltips[3];

    // Baud rate from switches 6 and 7.
    static const char* const kBaud[4] = {"2,400 bps", "4,800 bps", "9,600 bps", "19,200 bps"};
    // Switch 6 weighs 1 and switch 7 weighs 2: 6 OFF and 7 ON gives index 2, "9,600 bps".
    v.tooltips[5] += QString::fromLatin1(kBaud[(v.on[5] ? 1 : 0) + (v.on[6] ? 2 : 0)]);
    v.tooltips[6] = v.tooltips[5];

    v.tooltips[7] += v.on[7] ? pick(japanese, "リセット", "Reset") : pick(japanese, "無視", "Ignore");
    return v;
}

QString ModelErrorText(bool japanese)
{
    return pick(japanese, "プリンターはＨＲＶ－４５０ではありません。", "Printer is not HRV-450.");
}

QString DipSwitchErrorText(const QString& reply, bool specialMode, bool japanese)
{
    if (specialMode) return QStringLiteral("DIP SW data Error: ") + reply;
    return pick(japanese, "ＤＩＰスイッチデータの受信に失敗しました。", "Receiving of the DIP switch information Failed.");
}

}  // namespace vx
