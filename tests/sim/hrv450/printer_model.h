// The behaviour of the simulated HRV-450: takes one split command, changes the
// state, and says what the printer answers. No transport and no event loop, so
// it can be driven directly.
#pragma once

#include "hrv450/command_splitter.h"
#include "hrv450/printer_state.h"

#include <QDeadlineTimer>
#include <QString>

namespace hrv450 {

struct Outcome {
    // "applied", "answered", "printed", "refused: <reason>", "ignored: <reason>",
    // "unknown", "overflow".
    QString effect;
    QString note;       // detail for people reading the log; may be empty
    QByteArray reply;   // the bytes the printer sends back
    bool restartBegan = false;
};

// Reply of GS ( E fn 1 "IN" when enabled: the mode-change notice.
inline const QByteArray kEnterReply = QByteArray("\x37\x20\x00", 3);
// What the printer sends after a restart when it announces itself.
inline const QByteArray kPowerOnNotice = QByteArray("\x3B\x31\x00", 3);

class PrinterModel {
public:
    PrinterModel();

    PrinterState& state() { return state_; }
    const PrinterState& state() const { return state_; }

    Outcome execute(const Command& c);

    void setRestartMs(int ms) { restartMs_ = ms < 0 ? 0 : ms; }
    int restartMs() const { return restartMs_; }
    bool isRestarting() const { return restarting_ && !restartUntil_.hasExpired(); }
    // Ends a restart at once (tests that do not want to wait).
    void finishRestart() { restarting_ = false; }

    void setReplyToEnter(bool on) { replyToEnter_ = on; }
    bool replyToEnter() const { return replyToEnter_; }

    // The program reads memory switches and customized values without entering
    // the user-setting mode, so by default the reads (fn 4, 6, 12) are answered
    // in both modes. Strict mode refuses them outside the user-setting mode.
    void setReadsNeedUserMode(bool on) { readsNeedUserMode_ = on; }
    bool readsNeedUserMode() const { return readsNeedUserMode_; }

private:
    Outcome gsE(const Command& c);
    Outcome gsM(const Command& c);
    Outcome gsA(const Command& c);
    Outcome gsI(const Command& c);
    Outcome fsQ(const Command& c);
    Outcome fsP(const Command& c);
    Outcome dleEot(const Command& c);
    Outcome gsR(const Command& c);

public:
    // GS ( E functions; `data` is what follows the function byte.
    Outcome fnEnter(const QByteArray& data);
    Outcome fnLeave(const QByteArray& data);
    Outcome fnSetMemSwitches(const QByteArray& data);
    Outcome fnReadMemSwitch(const QByteArray& data);
    Outcome fnSetCustomValues(const QByteArray& data);
    Outcome fnReadCustomValue(const QByteArray& data);
    Outcome fnCopyUserChars(const QByteArray& data);
    Outcome fnDefineUserChars(const QByteArray& data);
    Outcome fnSetSerialIf(const QByteArray& data);
    Outcome fnReadSerialIf(const QByteArray& data);
    Outcome fnSetSerialNumber(const QByteArray& data);
    Outcome fnRestoreShipment(const QByteArray& data);

private:
    void initializePrintSettings();

    PrinterState state_;
    int restartMs_ = 2000;
    bool restarting_ = false;
    QDeadlineTimer restartUntil_;
    bool replyToEnter_ = true;
    bool readsNeedUserMode_ = false;
};

// Tables shared with tests and documentation.
struct CustomValueSpec {
    quint8 a;
    const char* name;
    quint16 shipment;
    bool (*valid)(quint16 n);
    quint32 (*report)(quint16 n);  // the number the printer reports for a stored n
};
const QList<CustomValueSpec>& customValueSpecs();
const CustomValueSpec* findCustomValue(quint8 a);

struct SerialIfSpec {
    quint8 a;
    const char* name;
    const char* shipment;
    QList<QByteArray> accepted;
};
const QList<SerialIfSpec>& serialIfSpecs();

struct UserFontSpec {
    quint8 a;        // the font parameter of GS ( E fn 7
    const char* name;
    quint8 y;        // bytes per dot column
    quint8 maxX;     // columns
};
const QList<UserFontSpec>& userFontSpecs();

} // namespace hrv450
