// Shared by the reply targets: a printer's reply reaches the readers as the
// hexadecimal text of what arrived; a hostile line or file field can hand
// them any text instead, so both forms are fed.
#pragma once
#include "link/core/HexCodec.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace fuzz {
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
inline std::array<QString, 2> ReplyForms(const QByteArray& bytes)
{
    return {vx::bytesToHex(bytes), QString::fromLatin1(bytes)};
}
}  // namespace fuzz
