#pragma once
#include "CvState.h"

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

// ---- Customized values on the wire: GS ( E functions 5/6 (the user and
// management values) and 11/12 (the printer's own serial interface).

// The three groups a receive asks in, one frame each.
enum class CvGroup : int { User = 0, SerialIf = 1, Management = 2 };

// GS ( E fn 6 a: 1D 28 45 02 00 06 a.
QString CustomValueReadCommand(quint8 a);
// GS ( E fn 12 a: 1D 28 45 02 00 0C a.
QString SerialConfigReadCommand(quint8 a);
// The read frame of a group; the driver link gets one "0D0A" inside the
// user and management frames.
QString CvReadFrame(CvGroup group, bool driverLineEnds);
// The shortest reply a group's parse splits (hexadecimal digits).
int CvReplyMinimumDigits(CvGroup group);

// The a-codes a group reports on, in the order of its report list (the
// management group starts with 209, which is never asked for).
const std::vector<quint8>& CvGroupCodes(CvGroup group);
// The record position an a-code of a group stands for (-1: not the group's).
int CvIndexOfCode(CvGroup group, quint8 a);

// The record value of one reply value (valueHex: the hexadecimal text of
// its characters); nullopt when the value is not one the program takes.
std::optional<quint8> CvAcceptReplyValue(CvGroup group, quint8 a, const QString& valueHex);

// What the parse of one group's reply leaves.
struct CvReplyResult {
    bool rejected = false;      // the reply or one of its pieces could not be used
    bool refusedWhole = false;  // not split at all (too short or not ending in 00)
    // Accepted values in reply order (record position, value); a later one
    // for the same position wins.
    std::vector<std::pair<int, quint8>> taken;
    // The group's a-codes that did not arrive in an accepted form, in the
    // order of the report list.
    std::vector<quint8> missing;
    // What ReceiveBuffer holds afterwards: the raw reply when it was
    // refused as a whole, empty otherwise.
    QString rest;
};
CvReplyResult ParseCvReply(CvGroup group, const QString& receiveBuffer);

// Whether the group's message box is shown, its text and its title.
bool CvReportNeeded(const CvReplyResult& result);
QString CvReportText(CvGroup group, const CvReplyResult& result, bool japanese, bool specialMode);
QString CvReportTitle(CvGroup group);

// ---- Registering: GS ( E fn 5 (a nL nH) and fn 11 (a and ASCII data).

// The n that fn 5 sends for a record value (index: record position).
quint16 CvWriteValue(int index, int value);
// 1D 28 45 04 00 05 a nL nH.
QString CustomValueWriteCommand(quint8 a, quint16 n);
// 1D 28 45 pL 00 0B a d1..dk for a serial-interface value (record
// position CvBaud, CvParity, CvFlow or CvBitLength).
QString SerialConfigWriteCommand(int index, int value);

// Which groups a registration sends.
struct CvRegisterGroups {
    bool user = false;
    bool serialIf = false;
    bool management = false;
};
// The setting commands of a registration, in the printer's order; the
// driver link gets its "0D0A" after the ACK position, the paper width, the
// data bits and the LF at print start.
QString CvRegisterCommands(const std::array<quint8, kCvCount>& values, CvRegisterGroups groups,
                           bool driverLineEnds);
// The whole user-setting session of a registration.
QString CvRegisterFrame(const std::array<quint8, kCvCount>& values, CvRegisterGroups groups,
                        bool driverLineEnds);

}  // namespace vx
