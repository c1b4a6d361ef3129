#pragma once
#include <QString>

namespace vx {

// The serial number the printer keeps as device data: ten single-byte
// characters, written with GS ( E fn F0h inside a user-setting session.
inline constexpr int kSerialNoLength = 10;
inline constexpr const char* kSerialNoCommandHead = "1D28450B00F0";  // pL = 11: fn and ten bytes

// The register button is offered exactly when the field, without its
// leading and trailing blanks, holds ten characters.
bool SerialNoRegisterEnabled(const QString& fieldText);

// The ten characters sent: the first ten of the field's text followed by
// "0000000000" (a shorter text is padded on the right with 0).
QString SerialNoCharacters(const QString& fieldText);

// Whether those ten characters give ten bytes in the code page. A
// double-byte character would make the data longer than the length field
// says and the printer would take the rest of the frame as commands.
bool SerialNoSingleByte(const QString& fieldText);

// The command alone, and the whole session (enter, command, leave). Both are
// empty when the characters are not single-byte.
QString SerialNoCommand(const QString& fieldText);
QString SerialNumberFrame(const QString& fieldText);

}  // namespace vx
