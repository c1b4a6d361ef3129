#pragma once
#include <QString>
#include <array>

namespace vx {

// ---- The user-setting session every write of printer settings is sent in:
// enter the mode ("IN"), the setting commands, leave it ("OUT"). The printer
// restarts after "OUT", so the whole session goes to SendHex in one call.
inline constexpr const char* kUserSettingEnter = "1D2845030001494E";   // GS ( E fn 1 "IN"
inline constexpr const char* kUserSettingLeave = "1D28450400024F5554"; // GS ( E fn 2 "OUT"
// Carriage return and line feed that the Windows-driver link needs inside a
// session built piece by piece.
inline constexpr const char* kDriverLineEnd = "0D0A";

// enter + commands + leave; with driverLineEnds a "0D0A" goes right after the
// enter frame and right before the leave frame.
QString UserSettingSession(const QString& commands, bool driverLineEnds = false);

// ---- Memory switches (GS ( E functions 3 and 4)

// The four read commands (a = 1 to 4) as one frame.
QString MemSwReadFrame();
// Read command of one switch (1 to 4).
QString MemSwReadCommand(int sw);

// bits[n][p - 1]: bit p of switch n + 1 is ON.
using MemSwBits = std::array<std::array<bool, 8>, 4>;

// GS ( E fn 3 with all four switches: for each switch its number and eight
// bytes, bit 8 first, 30h OFF / 31h ON.
QString MemSwWriteCommand(const MemSwBits& bits);
// The complete write session (the driver link gets its two line ends).
QString MemSwWriteFrame(const MemSwBits& bits, bool driverLineEnds);
// The program's text of one switch: character p is bit p, "0" or "1".
QString MemSwBitsText(const std::array<bool, 8>& bits);
// Bits of a switch text: any character but "0" counts as ON.
std::array<bool, 8> MemSwTextBits(const QString& text);

// ---- The reply to the four reads: four blocks of 37 21, eight bit bytes
// (bit 8 first), 00 - 88 hexadecimal digits in all.
inline constexpr int kMemSwReplyDigits = 88;
inline constexpr int kMemSwBlockDigits = 22;

// How a bit byte of a reply shows on the two buttons of its bit.
enum class MemSwBitState { Off, On, Unknown };

struct MemSwBlock {
    QString hex;   // the 22 digits of the block
    bool valid = false;
    std::array<MemSwBitState, 8> bits{};  // bits[p - 1]
};

// Whether a reply can be taken apart into blocks at all.
bool MemSwReplyLengthOk(const QString& reply);
// Block k (0 to 3) of a reply of the right length.
MemSwBlock MemSwReplyBlock(const QString& reply, int k);

// ---- The texts a read leaves in the status label (English only).
QString MemSwReadFailedText(bool specialMode, const QString& reply);
QString MemSwBlockErrorText(bool specialMode, int k, const QString& block);
QString MemSwBlockShownText(int k, const QString& block);
inline constexpr const char* kMemSwSentText = "Sent MemSW Data";

// ---- Restore shipment values (GS ( E function FFh), one fixed session.
enum ShipValueGroup : quint8 {
    ShipMemSw = 0x03,
    ShipCustomValues = 0x05,
    ShipSerialIf = 0x0B,
    ShipAll = 0xFF,
};
QString ShipValueFrame(quint8 group);

}  // namespace vx
