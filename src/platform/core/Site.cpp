#include "Site.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>

namespace vx {
namespace {
const QString kSwitchKey = QStringLiteral("MANAGEMENTSWITCH");
constexpr int kMaxLines = 10000;
}  // namespace

SiteSettings& Site()
{
    static SiteSettings s;
    return s;
}

void SiteSettings::clear()
{
    m_values.clear();
    m_problems.clear();
}

void SiteSettings::load(const QString& programDir) { loadFile(QDir(programDir).filePath(fileName())); }

void SiteSettings::loadFile(const QString& path)
{
    clear();
    struct stat st {};
    bool notRegular = false;
    QFile f;
    if (!OpenRegularFile(f, path, &st, &notRegular)) {
        if (notRegular) m_problems << path + QStringLiteral(" is not a regular file; it is not read.");
        return;
    }
    int lines = 0;
    bool tooLong = false;  // inside a line that is being skipped
    while (!f.atEnd() && lines < kMaxLines) {
        // At most kMaxLineBytes + 1 bytes: a longer line shows as a piece
        // without its line end.
        const QByteArray piece = f.readLine(kMaxLineBytes + 2);
        if (piece.isEmpty()) break;
        const bool ended = piece.endsWith('\n');
        if (tooLong || (!ended && piece.size() > kMaxLineBytes)) {
            tooLong = !ended;
            if (ended) ++lines;
            continue;
        }
        ++lines;
        const QString line = QString::fromUtf8(piece).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const int eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        m_values[line.left(eq).trimmed().toUpper()] = line.mid(eq + 1).trimmed();
    }

    if (m_values.contains(kSwitchKey) && !isValidManagementSwitch(m_values.value(kSwitchKey))) {
        m_problems << path + QStringLiteral(": ManagementSwitch is not a hyphen and one upper-case letter; "
                                            "no command line turns management mode on.");
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        bool hadCodes = false;
        for (int i = 1; i <= 3; ++i) hadCodes |= m_values.remove(QStringLiteral("ACCESSCODE%1").arg(i)) > 0;
        if (hadCodes)
            m_problems << path + QStringLiteral(" can be written by others than its owner; its access codes are "
                                                "ignored (chmod go-w).");
    }
}

void LoadSiteSettings(const QString& path)
{
    Site().loadFile(path);
    for (const QString& p : Site().problems()) std::fprintf(stderr, "VELNORIX: %s\n", p.toLocal8Bit().constData());
}

bool isValidManagementSwitch(const QString& s)
{
    return s.size() == 2 && s[0] == u'-' && s[1] >= u'A' && s[1] <= u'Z';
}

QString SiteSettings::managementSwitch() const
{
    if (!m_values.contains(kSwitchKey)) return QStringLiteral("-Q");
    const QString s = m_values.value(kSwitchKey);
    return isValidManagementSwitch(s) ? s : QString();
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
