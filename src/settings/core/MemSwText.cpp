/*
 * Holds the wording of the 32 memory-switch bits and puts together the help line for one bit. The
 * UTF-8 literals of kTable are converted once into a table of QString, from which MemSwText serves
 * its cells. MemSwHelpLine picks the name and the ON or OFF column of the wanted language through
 * MemSwText. The converted table and its filled flag are shared by all callers and have no lock,
 * so the fill must be over before several threads read.
 */
#include "MemSwText.h"

#include <array>

namespace vx {
namespace {
using Row = std::array<const char*, 6>;

// Japanese name, OFF, ON; English name, OFF, ON. The two languages do not
// always say the same thing (rows 7 and 27); both are kept as written.
constexpr std::array<Row, 32> kTable = {{
    {"電源ＯＮ通知の送信", "送信する", "送信しない", "Power ON Information", "Send", "Not send"},
    {"受信バッファサイズ", "４Ｋバイト", "４５バイト", "Receive Buffer size", "4K bytes", "45 bytes"},
    {"受信バッファフル以外のBUSYとなる条件", "オフライン", "無し", "Busy Condition except Input buffer full",
     "Offline", "None"},
    {"受信エラーデータの処理", "？文字に置換", "無視", "Process of receive error", "Print '?'", "No Print"},
    {"ＣＲコマンド", "無効", "改行", "CR Command", "Ignore", "Line feed"},
    {"予約（OFF固定）", "固定", "－－", "Reserved (Fix to OFF)", "Fixed", "---"},
    {"シリアル６ピン機能の選択", "ＤＳＲ", "リセット", "Function of #6 pin for Serial I/F", "DSR signal",
     "Reset signal"},
    {"シリアル２５ピン機能の選択", "未使用", "リセット", "Function of #25 pin for Serial I/F", "Ignore",
     "Reset signal"},
    {"予約（ON固定）", "－－", "固定", "Reserved (Fix to ON)", "---", "Fixed"},
    {"オートカッター動作", "無効", "有効", "Auto cutter function", "Disabled", "Enabled"},
    {"バッファリング印字", "無効", "有効", "Spool print", "Disabled", "Enabled"},
    {"フル桁印字印字", "ＱＲＸ互換", "EPSON互換", "Full columns print", "QRX compatible", "EPSON compatible"},
    {"カバークローズ、ＰＥ復帰後の印字処理", "次行", "ブロックの最初", "Print Resume after cover and PE recovery",
     "Next line", "Top of block"},
    {"予約(OFFに固定)", "固定", "－－", "Reserved (Fix to OFF)", "Fixed", "---"},
    {"予約（OFFに固定）", "固定", "－－", "Reserved (Fix to OFF)", "Fixed", "---"},
    {"ＰＮＥセンサー機能", "有効", "無効", "PNE sensor function", "Enabled", "Disabled"},
    {"オートカッターエラーからの復帰", "FEEDスイッチ", "コマンド", "Resume from Auto cutter error", "FEED switch",
     "Command"},
    {"復帰可能エラー時のカバーオープンからの復帰", "カバー閉じ", "コマンド",
     "Resume from cover open when recovery error", "Cover close", "Command"},
    {"パラレル３１ピンの処理", "リセット", "無視", "Process of #31 pin for Parallel I/F", "Reset", "Ignore"},
    {"用紙種類", "標準紙", "ブラックマーク紙", "Kind of Paper", "Normal paper", "Black mark paper"},
    {"予約(OFFに固定)", "固定", "－－", "Reserved (Fix to OFF)", "Fixed", "---"},
    {"予約(OFFに固定)", "固定", "－－", "Reserved (Fix to OFF)", "Fixed", "---"},
    {"ＨＲＶ－１２０互換モード", "非互換", "互換", "HRV-120 compatibility mode", "Off", "On"},
    {"印字中のカバーオープン", "自動復帰", "復帰可能エラー", "Cover open when printing", "Auto resume",
     "Recovery error"},
    {"ブラックマーク自動測長", "無効", "有効", "Auto measurement of black mark length", "Disabled", "Enabled"},
    {"予約(OFFに固定)", "固定", "－－", "Reserved (Fix to OFF)", "Fixed", "---"},
    {"電源投入時の頭出し", "実行する", "実行しない", "Paper form feed when powered on", "Run", "Ignore"},
    {"用紙回収動作", "無効", "有効", "Paper retracting function", "Enabled", "Disabled"},
    {"用紙回収方向", "後方", "前方", "Paper retracting direction", "Rear side", "Front side"},
    {"用紙排紙方法", "通常排紙", "連続排紙", "Paper output way", "Normal", "Continuously"},
    {"プレゼンター紙あり時動作", "動作不可", "動作可", "Operation when holding paper in presenter", "Unavailable",
     "Available"},
    {"未定義", "－－", "－－", "Unused", "Fixed", "---"},
}};

// Being local to the function, the table is constructed at the first call, so it can be used
// whatever the order in which the statics of other source files are set up.
std::array<std::array<QString, 6>, 32>& table()
{
    static std::array<std::array<QString, 6>, 32> t;
    return t;
}

// Tells MemSwText whether the cells have been converted yet; until then the table holds 192 empty
// strings.
bool& filled()
{
    static bool f = false;
    return f;
}
}  // namespace

// A second call writes the same texts again and does no harm beyond the work. References to cells
// are not handed out, since MemSwText returns copies.
void InitMemSWTextTable()
{
    auto& t = table();
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 6; ++c) t[r][c] = QString::fromUtf8(kTable[r][c]);
    // Set after the loops, so the flag is not raised over a half-filled table.
    filled() = true;
}

QString MemSwText(int row, int column)
{
    if (row < 0 || row >= 32 || column < 0 || column >= 6) return {};
    // A caller before start-up still gets the right text.
    if (!filled()) InitMemSWTextTable();
    return table()[row][column];
}

QString MemSwHelpLine(int k, bool on, bool japanese)
{
    // This test also keeps s within 1 to 4 for the index into kSwitch below.
    if (k < 0 || k >= 32) return {};
    // Eight bits to a switch, both numbers counted from 1: k = 10 gives switch 2, bit 3.
    const int s = k / 8 + 1;
    const int b = k % 8 + 1;
    if (japanese) {
        static const char16_t* kSwitch[4] = {u"ＭＳＷ１－", u"ＭＳＷ２－", u"ＭＳＷ３－", u"ＭＳＷ４－"};
        // Full-width digits follow U+FF10.
        const QChar fullDigit(char16_t(0xFF10 + b));
        // For k = 10 the digit is U+FF13, the full-width 3, so the line begins with "ＭＳＷ２－３".
        return QString::fromUtf16(kSwitch[s - 1]) + fullDigit + QStringLiteral("：　") +
               MemSwText(k, MemSwJpnName) + QStringLiteral(" >>> ") + MemSwText(k, on ? MemSwJpnOn : MemSwJpnOff);
    }
    return QStringLiteral("MSW") + QString::number(s) + QStringLiteral("-") + QString::number(b) +
           QStringLiteral(": ") + MemSwText(k, MemSwEngName) + QStringLiteral(" >>> ") +
           MemSwText(k, on ? MemSwEngOn : MemSwEngOff);
}

}  // namespace vx
