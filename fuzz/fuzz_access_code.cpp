// The stored access-code hashes of the site settings file.
#include "shell/core/AccessCode.h"

#include <cstddef>
#include <cstdint>

// Parses the input as a stored hash and traps if an accepted one breaks its limits or changes when
// formatted and parsed again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto hash = vx::ParseAccessCodeHash(text);
    if (!hash) {
        // Text that does not parse must match no code, so the matcher is given it too.
        if (vx::AccessCodeMatches(QStringLiteral("CODE"), text)) __builtin_trap();
        return 0;
    }
    if (hash->iterations < vx::kAccessCodeMinIterations || hash->iterations > vx::kAccessCodeMaxIterations ||
        hash->key.size() != vx::kAccessCodeKeyLength || hash->salt.size() < vx::kAccessCodeMinSaltLength)
        __builtin_trap();
    // Fields are compared, not text, so input spelled differently from the formatter's output
    // still passes.
    const auto again = vx::ParseAccessCodeHash(vx::FormatAccessCodeHash(*hash));
    if (!again || again->salt != hash->salt || again->key != hash->key || again->iterations != hash->iterations)
        __builtin_trap();
    // Deriving is slow by design: only for the cheapest counts.
    if (hash->iterations <= 2 * vx::kAccessCodeMinIterations) (void)vx::AccessCodeMatches(QStringLiteral("CODE"), text);
    return 0;
}
