// The frame codec: every frame and reply passes through it.
#include "link/core/HexCodec.h"
#include "settings/core/CvFrames.h"

#include <benchmark/benchmark.h>

using namespace vx;

// Gives n bytes of a fixed pattern. The cast keeps the low 8 bits of i * 37, and since 37 is odd,
// every run of 256 bytes holds each byte value once: i = 7 gives 259, stored as 3.
static QByteArray frameBytes(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>(i * 37);
    return b;
}

static void BM_BytesToHex(benchmark::State& s)
{
    const QByteArray b = frameBytes(static_cast<int>(s.range(0)));
    for (auto _ : s) benchmark::DoNotOptimize(bytesToHex(b));
    s.SetBytesProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_BytesToHex)->Arg(64)->Arg(4096)->Arg(65536);

static void BM_HexToBytes(benchmark::State& s)
{
    const QString h = bytesToHex(frameBytes(static_cast<int>(s.range(0))));
    for (auto _ : s) benchmark::DoNotOptimize(hexToBytes(h));
    // Counts the decoded bytes, not the characters of h, so the rate compares directly with
    // BM_BytesToHex.
    s.SetBytesProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_HexToBytes)->Arg(64)->Arg(4096)->Arg(65536);

static void BM_TextToHex(benchmark::State& s)
{
    const QString text = QString::fromUtf8("Test Print!! 漢字テスト ｶﾅ 0123456789").repeated(int(s.range(0)));
    for (auto _ : s) benchmark::DoNotOptimize(TextToHex(text));
    // An item here is one UTF-16 unit of the repeated text, not a byte of the encoded result.
    s.SetItemsProcessed(s.iterations() * text.size());
}
BENCHMARK(BM_TextToHex)->Arg(1)->Arg(32);

static void BM_HexToText(benchmark::State& s)
{
    const QString hex = TextToHex(QString::fromUtf8("HRV-450 ﾌﾟﾘﾝﾀ 漢字 Ver1.00").repeated(int(s.range(0))));
    for (auto _ : s) benchmark::DoNotOptimize(HexToText(hex));
    // Two hex digits make one item, so this rate is per encoded byte and does not compare with
    // BM_TextToHex's.
    s.SetItemsProcessed(s.iterations() * hex.size() / 2);
}
BENCHMARK(BM_HexToText)->Arg(1)->Arg(32);

static void BM_ReceiveLogLines(benchmark::State& s)
{
    const QString hex = bytesToHex(frameBytes(static_cast<int>(s.range(0))));
    for (auto _ : s) benchmark::DoNotOptimize(ReceiveLogLines(u'R', 253, hex));
}
BENCHMARK(BM_ReceiveLogLines)->Arg(44)->Arg(4096);

// A customization reply of n bytes of good pieces (fn 6, a = 6, value 9), as
// a flood that fills the receive (64 KiB per call) brings: its time grows
// with its length, not faster.
static void BM_ParseCvReply(benchmark::State& s)
{
    const QString piece = QStringLiteral("372736") + QStringLiteral("1F") + QStringLiteral("39") + QStringLiteral("00");
    // A piece is 12 digits, 6 bytes, and the division keeps whole pieces only: 4096 * 2 / 12 gives
    // 682 pieces, 4092 bytes.
    const QString reply = piece.repeated(int(s.range(0) * 2 / piece.size()));
    for (auto _ : s) benchmark::DoNotOptimize(ParseCvReply(CvGroup::User, reply));
    s.SetBytesProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_ParseCvReply)->Arg(4096)->Arg(65536);

BENCHMARK_MAIN();
