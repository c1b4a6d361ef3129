#include "AccessCode.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>

namespace vx {
namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");

std::optional<QByteArray> strictBase64(const QString& text)
{
    const QByteArray raw = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}
}  // namespace

std::optional<AccessCodeHash> ParseAccessCodeHash(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kAccessCodeMinIterations || iterations > kAccessCodeMaxIterations) return std::nullopt;
    const auto salt = strictBase64(parts[2]);
    const auto key = strictBase64(parts[3]);
    if (!salt || !key) return std::nullopt;
    if (salt->size() < kAccessCodeMinSaltLength || salt->size() > kAccessCodeMaxSaltLength) return std::nullopt;
    if (key->size() != kAccessCodeKeyLength) return std::nullopt;
    return AccessCodeHash{iterations, *salt, *key};
}

QString FormatAccessCodeHash(const AccessCodeHash& hash)
{
    return kScheme + u'$' + QString::number(hash.iterations) + u'$' + QString::fromLatin1(hash.salt.toBase64()) +
           u'$' + QString::fromLatin1(hash.key.toBase64());
}

QByteArray DeriveAccessCodeKey(const QString& code, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt, iterations,
                                              kAccessCodeKeyLength);
}

AccessCodeHash HashAccessCode(const QString& code, const QByteArray& salt, int iterations)
{
    return AccessCodeHash{iterations, salt, DeriveAccessCodeKey(code, salt, iterations)};
}

bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    // Keep the compiler from turning the loop into an early exit.
    volatile unsigned char result = diff;
    return result == 0;
}

bool AccessCodeMatches(const QString& entry, const QString& stored)
{
    if (entry.isEmpty()) return false;
    // HMAC pads its key with zero bytes, so a code followed by NULs would
    // derive the same key as the code itself; no code holds a control
    // character, so an entry with one never matches.
    for (const QChar c : entry)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    const auto hash = ParseAccessCodeHash(stored);
    if (!hash) return false;
    return ConstantTimeEqual(DeriveAccessCodeKey(entry, hash->salt, hash->iterations), hash->key);
}

int MatchAccessCode(const QString& entry, const std::array<QString, 3>& stored)
{
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        const bool match = AccessCodeMatches(entry, stored[i]);
        if (match && found == 0) found = i + 1;
    }
    return found;
}

}  // namespace vx
