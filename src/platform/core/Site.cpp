#include "Site.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vx {

SiteSettings& Site()
{
    static SiteSettings s;
    return s;
}

void SiteSettings::clear() { m_values.clear(); }

void SiteSettings::load(const QString& programDir)
{
    clear();
    QFile f(QDir(programDir).filePath(fileName()));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    int lines = 0;
    while (!f.atEnd() && ++lines < 10000) {
        const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const int eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        m_values[line.left(eq).trimmed().toUpper()] = line.mid(eq + 1).trimmed();
    }
}

bool isValidManagementSwitch(const QString& s)
{
    return s.size() == 2 && s[0] == u'-' && s[1] >= u'A' && s[1] <= u'Z';
}

QString SiteSettings::managementSwitch() const
{
    const QString s = m_values.value(QStringLiteral("MANAGEMENTSWITCH"));
    return isValidManagementSwitch(s) ? s : QStringLiteral("-Q");
}

QString SiteSettings::comDevice(int port) const
{
    const QString v = m_values.value(QStringLiteral("COM%1").arg(port));
    return v.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : v;
}

QString SiteSettings::lptDevice(int port) const
{
    const QString v = m_values.value(QStringLiteral("LPT%1").arg(port));
    return v.isEmpty() ? QStringLiteral("/dev/parport%1").arg(port - 1) : v;
}

std::array<QString, 3> SiteSettings::accessCodes() const
{
    std::array<QString, 3> codes;
    for (int i = 0; i < 3; ++i) codes[i] = m_values.value(QStringLiteral("ACCESSCODE%1").arg(i + 1));
    return codes;
}

bool commandLineIsManagementSwitch(const QString& commandLine, const QString& managementSwitch)
{
    return isValidManagementSwitch(managementSwitch) && commandLine == managementSwitch;
}

}  // namespace vx
