#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace vx {

// The management-mode access codes. The installation stores only a salted
// PBKDF2-HMAC-SHA256 hash of each code in VELNORIX.site, one line per code:
//   AccessCode1=pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>
// (scripts/hash-access-code prints such a line). A code that is missing or
// malformed matches nothing, so an installation without codes refuses every
// entry.
struct AccessCodeHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

inline constexpr int kAccessCodeMinIterations = 1000;
inline constexpr int kAccessCodeMaxIterations = 10000000;
inline constexpr int kAccessCodeKeyLength = 32;
inline constexpr int kAccessCodeMinSaltLength = 8;
inline constexpr int kAccessCodeMaxSaltLength = 64;

// Reads a stored hash; nullopt for anything outside the form above (wrong
// scheme, iteration count out of range, short salt, key not 32 bytes).
std::optional<AccessCodeHash> ParseAccessCodeHash(const QString& text);
QString FormatAccessCodeHash(const AccessCodeHash& hash);

// PBKDF2-HMAC-SHA256 of the code's UTF-8 bytes, 32 bytes.
QByteArray DeriveAccessCodeKey(const QString& code, const QByteArray& salt, int iterations);
AccessCodeHash HashAccessCode(const QString& code, const QByteArray& salt, int iterations);

// Compares two byte strings in time that depends only on their lengths.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b);

// True when the entry (compared exactly) is the code behind the stored text.
bool AccessCodeMatches(const QString& entry, const QString& stored);

// Which of the three codes the entry is (1, 2 or 3), 0 for none. Every
// configured code is derived on each call, so the time taken does not tell
// which one matched. An empty entry matches nothing.
int MatchAccessCode(const QString& entry, const std::array<QString, 3>& stored);

}  // namespace vx
