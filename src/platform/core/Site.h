#pragma once
#include <QMap>
#include <QString>
#include <array>

namespace vx {

// What the installation decides, from VELNORIX.site in the program folder:
//   ManagementSwitch=-Q        the command-line switch for management mode
//   COM1=/dev/ttyUSB0          device of a serial port (default /dev/ttyS<n-1>)
//   LPT1=/dev/parport0         device of a parallel port (default /dev/parport<n-1>)
//   LanListenAddress=127.0.0.1 local address of the LAN receive socket (default any)
//   LanSendBufferSize=4096     send buffer of the LAN send socket (default the system's)
//   AccessCode1=pbkdf2-sha256$...  salted hash of management access code 1 (also 2, 3);
//                              printed by scripts/hash-access-code; none set refuses every code
// Lines starting with '#' are comments. Unknown keys are kept for others.
class SiteSettings {
public:
    void load(const QString& programDir);
    void clear();

    QString managementSwitch() const;
    QString comDevice(int port) const;
    QString lptDevice(int port) const;
    // The stored hashes of access codes 1 to 3 (empty when not configured).
    std::array<QString, 3> accessCodes() const;
    QString value(const QString& key) const { return m_values.value(key.toUpper()); }
    void setValue(const QString& key, const QString& value) { m_values[key.toUpper()] = value; }

    static QString fileName() { return QStringLiteral("VELNORIX.site"); }

private:
    QMap<QString, QString> m_values;
};

SiteSettings& Site();

// A switch is a hyphen and one upper-case letter; anything else in the site
// file is ignored in favour of the default, so a typo cannot open the mode to
// every command line.
bool isValidManagementSwitch(const QString& s);
// The command line turns management mode on only when it is exactly the switch.
bool commandLineIsManagementSwitch(const QString& commandLine, const QString& managementSwitch);

}  // namespace vx
