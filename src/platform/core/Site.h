#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

namespace vx {

// What the installation decides, from VELNORIX.site (in the program folder,
// or /etc/velnorix for an installed program):
//   ManagementSwitch=-Q        the command-line switch for management mode
//   COM1=/dev/ttyUSB0          device of a serial port (COM1-COM8; by default
//                              COM1-COM4 /dev/ttyS0-3, COM5-COM8 /dev/ttyUSB0-3)
//   LPT1=/dev/parport0         device of a parallel port (default /dev/parport<n-1>)
//   LanListenAddress=127.0.0.1 local IPv4 address of the LAN receive socket (default any)
//   LanSendBufferSize=4096     send buffer of the LAN send socket (default the system's)
//   AccessCode1=pbkdf2-sha256$...  salted hash of management access code 1 (also 2, 3);
//                              none set refuses every code
// Lines starting with '#' are comments; an empty value means the default.
// The file is read only when it is a regular file (a FIFO or device must not
// hold up the start) and only its administrator can change it: it and every
// folder above it belong to root or to this user and no one else may write
// them; otherwise it is ignored whole, and so is one that cannot be read.
// Every line, key or value that is not taken (a line over kMaxLineBytes, one
// without '=', an unknown key, a bad value, text that is not UTF-8) is named
// in problems() (the first 20, then how many more) and the rest of the file
// still holds. Reading stops after 10,000 lines, or as many bytes as 10,000
// of the longest lines hold, and says so.
class SiteSettings {
public:
    static constexpr int kMaxLineBytes = 4095;

    void load(const QString& programDir);  // programDir/VELNORIX.site
    void loadFile(const QString& path);
    void clear();

    // The switch, or empty when the file gives a malformed one: then no
    // command line turns management mode on.
    QString managementSwitch() const;
    QString comDevice(int port) const;
    QString lptDevice(int port) const;
    // The stored hashes of access codes 1 to 3 (empty when not configured).
    std::array<QString, 3> accessCodes() const;
    QString value(const QString& key) const { return m_values.value(key.toUpper()); }
    void setValue(const QString& key, const QString& value) { m_values[key.toUpper()] = value; }
    // What the last load found wrong, one line each, for standard error.
    QStringList problems() const { return m_problems; }
    // A site file that is there but whose settings do not apply, since it
    // cannot be read (reason: why, as the system says) or is not trusted;
    // path is empty when the file was read or is not there.
    struct NotApplied {
        QString path;
        bool untrusted = false;
        QString reason;
    };
    const NotApplied& notApplied() const { return m_notApplied; }
    // The file passed over when device, the one that port key ("COM1",
    // "LPT2") opened, is that port's default because of it; else no path.
    NotApplied defaultedBy(const QString& key, const QString& device) const;

    static QString fileName() { return QStringLiteral("VELNORIX.site"); }

private:
    QMap<QString, QString> m_values;
    QStringList m_problems;
    NotApplied m_notApplied;
};

SiteSettings& Site();

// Loads the program's site settings and says on standard error what was
// wrong with the file, once per start.
void LoadSiteSettings(const QString& path);

// A switch is a hyphen and one upper-case letter.
bool isValidManagementSwitch(const QString& s);
// The command line turns management mode on only when it is exactly the switch.
bool commandLineIsManagementSwitch(const QString& commandLine, const QString& managementSwitch);

}  // namespace vx
