#pragma once
#include <QString>
#include <array>

namespace vx {

// The printer-identity queries GS I n and the texts the information tab
// shows for their replies. Replies are the hexadecimal text of ReceiveBuffer.

// GS I n: 1D 49 n.
QString PrinterIdQuery(quint8 n);

// The HRV-450's model id.
inline constexpr const char* kInfoModelId = "75";

// An information block is 5Fh, the data bytes and a closing 00h. How many
// digits the reply to GS I n must have: at least 6 for n = 65 to 69, exactly
// 6 for n = 112 (one data byte), exactly 8 for n = 250 (two data bytes).
// Other n have no block reply.
bool InfoBlockAccepted(const QString& reply, quint8 n);
// The digits between the header and the closing NUL of an accepted block.
QString InfoBlockData(const QString& reply);

// What a value label shows for the reply to GS I n (n = 1, 2, 3, 65 to 69,
// 250), and whether the reply was accepted. Refused replies show "ERR", or
// in management mode the raw reply; the maker and model name rows (66, 67)
// and the check sum (250) exist only in management mode and always show a
// refused reply raw.
struct InfoShown {
    QString text;
    bool accepted = false;
};
InfoShown InfoReplyShown(quint8 n, const QString& reply, bool specialMode);

// The serial-number field after an accepted serial-number block: the ten
// rightmost characters of "0000000000" followed by the printer's number.
QString SerialNoFieldText(const QString& printerNumber);

// ---- The DIP switch (GS I 112). Bit k of the data byte is switch k + 1.

// The data byte of an accepted reply to GS I 112.
bool DipSwitchByte(const QString& reply, quint8* value);

// The tooltip prefixes of switches 1 to 8 (4 and 5 share the parity prefix,
// 6 and 7 the baud-rate prefix).
std::array<QString, 8> DipSwitchPrefixes(bool japanese);

// The view of one DIP-switch byte: which switches are ON and the eight
// tooltips (prefix and decoded setting; the pairs 4/5 and 6/7 show the text
// decoded from both switches).
struct DipSwitchView {
    std::array<bool, 8> on{};
    std::array<QString, 8> tooltips;
};
DipSwitchView DecodeDipSwitch(quint8 value, bool japanese);

// ---- Message texts
// "Model ERROR" box.
QString ModelErrorText(bool japanese);
// "Receive ERROR!" box of a refused DIP-switch reply.
QString DipSwitchErrorText(const QString& reply, bool specialMode, bool japanese);

}  // namespace vx
