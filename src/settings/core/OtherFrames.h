#pragma once
#include <QString>
#include <QStringList>

namespace vx {

// ---- The canned commands of the File menu's print-assist submenu. Each is
// one frame, sent as it is.
enum class CannedCommand {
    SelfTest,     // GS ( A m = 2: the printer's self print
    MemPrint,     // GS ( A m = 3: memory-switch settings print
    HexMode,      // GS ( A m = 1: hexadecimal dump mode
    LF10,         // ten LF
    Init,         // ESC @, a line of text, two LF
    PartialCut,   // five LF, GS V 1
    Buzzer,       // ESC RS
    Drawer1,      // ESC p, pin 2
    Drawer2,      // ESC p, pin 5
};
QString CannedCommandFrame(CannedCommand command);
// The text printed after ESC @ so that the reset shows on paper.
inline constexpr const char* kInitPrintText = "=== Sent ESC+@ command ===";

// ---- Raw send of the Other tab.

// Whether the send button may be pressed: never for an empty box; in
// hexadecimal mode only for an even number of characters.
bool SendDataEnabled(const QString& text, bool hexMode);
// The frame of a raw send: the typed text as it is (hexadecimal mode) or
// converted to the code page, an LF when asked, all repeated `repeat` times
// (clamped to 1..99).
QString RawSendFrame(const QString& text, bool hexMode, bool addLineFeed, int repeat);

// ---- The character-set print: a head line of column digits, then one row
// per 16 codes from 20h to FFh with the codes themselves, then six LF.
QString CharacterSetFrame();

// ---- The receive-data box: the length line, then every byte as "XXh, ",
// 20 to a line. Empty when the buffer holds no byte.
QString ReceiveDataText(const QString& receiveBuffer, bool japanese);

}  // namespace vx
