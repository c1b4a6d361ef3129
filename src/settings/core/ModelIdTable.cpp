/*
 * Answers the model check: ModelIdAccepted compares the reply with the one accepted id, and for a
 * refused reply ModelCheckPrompt names the detected model through DetectedModelName and asks
 * whether to go on.
 */
#include "ModelIdTable.h"

#include <iterator>

namespace vx {
namespace {
// The accepted id has no row here, so DetectedModelName would call it "Other Model (75)".
const ModelIdRow kRows[] = {
    {"10", "NW5-4410/11", "ＮＷ５－４４１０／１１"},
    {"40", "kLP7150 or RS-K40", "ｋＬＰ７１５０　又は　ＲＳ－Ｋ４０"},
    {"30", "ORN4600/4600II", "ＯＲＮ４６００／４６００Ⅱ"},
    {"2E", "RS-M20", "ＲＳ－Ｍ２０"},
    {"20", "RS-M66II", "ＲＳ－Ｍ６６Ⅱ"},
    {"35", "LX-Q900", "ＬＸ－Ｑ９００"},
};
}  // namespace

// The pointer is to static rows that the caller must not free; count may be null.
const ModelIdRow* ModelIdTable(int* count)
{
    if (count) *count = static_cast<int>(std::size(kRows));
    return kRows;
}

bool ModelIdAccepted(const QString& reply) { return reply == QLatin1String(kHrv450ModelId); }

QString DetectedModelName(const QString& reply, bool japanese)
{
    for (const ModelIdRow& row : kRows) {
        if (reply == QLatin1String(row.id)) return QString::fromUtf8(japanese ? row.japanese : row.english);
    }
    QString name = japanese ? QStringLiteral("その他のモデル") : QStringLiteral("Other Model");
    // "7F" gives "Other Model (7F)", an empty reply plain "Other Model".
    if (!reply.isEmpty()) name += QStringLiteral(" (") + reply + QStringLiteral(")");
    return name;
}

QString ModelCheckPrompt(const QString& reply, bool japanese)
{
    if (japanese) {
        return QStringLiteral("検出モデル名：") + DetectedModelName(reply, true) + QStringLiteral("\r\n") +
               QStringLiteral("モデルＨＲＶ－４５０を認識できませんでした。設定を継続しますか？");
    }
    return QStringLiteral("Detection Mode name:  ") + DetectedModelName(reply, false) + QStringLiteral("\r\n") +
           QStringLiteral("Can not recognize the model HRV-450. Continue the setting?");
}

}  // namespace vx
