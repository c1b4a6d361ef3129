#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace vx {

// This computer's adapter and host address, found once at start-up; zeros
// until found.
struct LanIdentityState {
    std::array<quint8, 6> LocalMac{};
    std::array<quint8, 4> LocalIp{};
};
extern LanIdentityState LanIdentity;
void ResetLanIdentity();

// "XX-XX-XX-XX-XX-XX", two upper-case digits per byte.
QString MacText(const std::array<quint8, 6>& mac);
// Four decimal numbers joined by "." (no leading zeros or blanks).
QString IpText(const std::array<quint8, 4>& ip);
QString IpText(const std::array<qint16, 4>& ip);

// The texts of the LAN panel.
QString LanHostCaption(bool specialMode, const std::array<quint8, 4>& ip, const std::array<quint8, 6>& mac);
QString LanHostToolTip(const QString& hostName);
QString LanPrinterCaption(const std::array<qint16, 4>& printerIp, int sendPort, int receivePort);
// Text of a socket error box: the number with a leading blank, two blanks,
// the description.
QString LanErrorText(int number, const QString& description);

// The number a text starts with, as a text box is read: blanks are skipped,
// then an optional sign, digits, a fraction and an exponent; a text that does
// not start with a number reads 0 (and found, when given, is false).
double LeadingNumber(const QString& text, bool* found = nullptr);
// A LAN field: the value rounded to the nearest whole number (a half to the
// even neighbour), accepted when it lies from minValue to maxValue. A field
// that holds no number is refused even where 0 is allowed: a cleared octet
// must not turn the address into another one.
std::optional<int> LanFieldValue(const QString& text, int maxValue, int minValue = 1);

// The six LAN fields of the interface dialog: ports 1 to 9999, the first
// octet 1 to 255, the others 0 to 255. All are taken, or none.
struct LanSettings {
    int sendPort = 9100;
    int receivePort = 9101;
    std::array<qint16, 4> printerIp{};
};
std::optional<LanSettings> ParseLanFields(const QString& sendPort, const QString& receivePort,
                                          const std::array<QString, 4>& octets);

// The chunks a frame goes out in: the bytes of up to 2000 digits each. A single
// digit left at the end carries no byte and makes no chunk.
constexpr int kLanChunkDigits = 2000;
QList<QByteArray> LanChunks(const QString& hex);

}  // namespace vx
