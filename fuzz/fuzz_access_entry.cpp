// The access code typed into the code dialog (at most 15 characters, taken
// upper-cased), checked against three stored codes: it matches exactly the
// code it equals, and no other.
#include "shell/core/AccessCode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const std::array<QString, 3> kCodes = {QStringLiteral("VX-450"), QStringLiteral("ÄØ日本"),
                                       QStringLiteral("123456789012345")};

const std::array<QString, 3>& Stored()
{
    // The cheapest count the reader accepts keeps each run short.
    static const std::array<QString, 3> stored = [] {
        std::array<QString, 3> s;
        for (int i = 0; i < 3; ++i)
            s[i] = vx::FormatAccessCodeHash(vx::HashAccessCode(
                kCodes[i], QByteArray("salt-of-") + QByteArray::number(i), vx::kAccessCodeMinIterations));
        return s;
    }();
    return stored;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString entry = typed.left(15).toUpper();
    int expected = 0;
    for (int i = 0; i < 3 && expected == 0; ++i)
        if (!entry.isEmpty() && entry == kCodes[i]) expected = i + 1;
    if (vx::MatchAccessCode(entry, Stored()) != expected) std::abort();
    const QByteArray a = typed.toUtf8(), b = entry.toUtf8();
    if (vx::ConstantTimeEqual(a, b) != (a == b)) std::abort();
    return 0;
}
