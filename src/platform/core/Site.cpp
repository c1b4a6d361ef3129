#include "Site.h"

#include "SafeFile.h"
#include "shell/core/AccessCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {
const QString kSwitchKey = QStringLiteral("MANAGEMENTSWITCH");
constexpr int kMaxLines = 10000;
// As many lines as the longest each, with CR LF.
constexpr qint64 kMaxBytes = qint64(kMaxLines) * (SiteSettings::kMaxLineBytes + 2);
// Beyond these, ignored lines are only counted: a file of nothing but bad
// lines must not flood standard error.
constexpr int kMaxNamedLines = 20;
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
    m_notApplied = {};
}

void SiteSettings::load(const QString& programDir) { loadFile(QDir(programDir).filePath(fileName())); }

namespace {
bool trustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// Why a folder that holds the site file, or one above it, lets others than
// root and this user change what the file says; empty when it does not. A
// folder that others may write but with the sticky bit (/tmp) still keeps
// them from replacing what root or this user put there.
QString folderProblem(const QString& dir, bool followLink)
{
    const QByteArray name = QFile::encodeName(dir);
    struct stat st {};
    if ((followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return QStringLiteral("the folder %1 cannot be examined (%2)").arg(dir, QString::fromLocal8Bit(strerror(errno)));
    if (!trustedOwner(st.st_uid))
        return QStringLiteral("the folder %1 belongs to user %2, neither root nor this user").arg(dir).arg(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("the folder %1 can be written by its group or others").arg(dir);
    return {};
}

// Every folder from the one that holds path up to the root.
QStringList foldersAbove(const QString& path)
{
    QStringList folders;
    QString dir = QFileInfo(QDir::cleanPath(path)).path();
    for (;;) {
        folders << dir;
        if (dir == QLatin1String("/") || dir.isEmpty()) break;
        const qsizetype cut = dir.lastIndexOf(u'/');
        dir = cut <= 0 ? QStringLiteral("/") : dir.left(cut);
    }
    return folders;
}

// Why the site file must not be trusted, as sshd judges its own files: the
// file and every folder above it, both along the path as given and along the
// path that links resolve to, must belong to root or to this user and be
// writable by no one else. Empty when the file may be read.
QString trustProblem(const QString& path, const struct stat& file)
{
    if (!trustedOwner(file.st_uid))
        return QStringLiteral("it belongs to user %1, neither root nor this user").arg(file.st_uid);
    if (file.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("it can be written by its group or others");
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const QString& dir : foldersAbove(absolute)) {
        const QString problem = folderProblem(dir, true);
        if (!problem.isEmpty()) return problem;
    }
    char* resolved = ::realpath(QFile::encodeName(absolute).constData(), nullptr);
    if (!resolved) return QStringLiteral("its real path cannot be found (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || st.st_dev != file.st_dev || st.st_ino != file.st_ino)
        return QStringLiteral("it was replaced while it was read");
    if (real != absolute) {
        for (const QString& dir : foldersAbove(real)) {
            const QString problem = folderProblem(dir, false);
            if (!problem.isEmpty()) return problem;
        }
    }
    return {};
}

// A key or value as it may be shown on standard error: printable, short.
QString shown(const QString& text)
{
    QString out;
    for (const QChar c : text.left(64)) out += c.isPrint() ? c : u'?';
    return text.size() > 64 ? out + QStringLiteral("...") : out;
}

bool isDevicePath(const QString& v) { return v.startsWith(u'/') && !v.contains(QChar(0)); }

// Why the value of a known key is ignored (empty when it is taken); known
// is false for a key that this program does not use.
QString valueProblem(const QString& key, const QString& value, bool* known)
{
    static const QRegularExpression port(QStringLiteral("^(COM[1-8]|LPT[1-3])$"));
    static const QRegularExpression other(
        QStringLiteral("^(ACCESSCODE[1-3]|LANLISTENADDRESS|LANSENDBUFFERSIZE)$"));
    *known = key == kSwitchKey || port.match(key).hasMatch() || other.match(key).hasMatch();
    if (!*known) return {};
    if (key == kSwitchKey) return {};  // judged once the whole file is read
    if (value.isEmpty()) return {};    // the default
    if (port.match(key).hasMatch()) {
        return isDevicePath(value) ? QString()
                                   : QStringLiteral("is not a device path (an absolute path such as %1)")
                                         .arg(key.startsWith(u'C') ? QStringLiteral("/dev/ttyUSB0")
                                                                   : QStringLiteral("/dev/parport0"));
    }
    if (key == QLatin1String("ACCESSCODE1") || key == QLatin1String("ACCESSCODE2") ||
        key == QLatin1String("ACCESSCODE3")) {
        return ParseAccessCodeHash(value) ? QString()
                                          : QStringLiteral("is not a salted hash of the form "
                                                           "pbkdf2-sha256$ITERATIONS$SALT$KEY");
    }
    if (key == QLatin1String("LANLISTENADDRESS")) {
        in_addr a {};
        return ::inet_pton(AF_INET, value.toLatin1().constData(), &a) == 1 && value.toLatin1() == value.toUtf8()
                   ? QString()
                   : QStringLiteral("is not an IPv4 address");
    }
    if (key == QLatin1String("LANSENDBUFFERSIZE")) {
        bool ok = false;
        const int n = value.toInt(&ok);
        return ok && n > 0 ? QString() : QStringLiteral("is not a number of bytes from 1 to 2147483647");
    }
    return {};
}
}  // namespace

void SiteSettings::loadFile(const QString& path)
{
    clear();
    struct stat st {};
    bool notRegular = false;
    QFile f;
    if (!OpenRegularFile(f, path, &st, &notRegular)) {
        // Only a file that is not there is passed over without a word: one
        // that is there but cannot be read would silently leave the defaults
        // where the administrator set otherwise.
        const int err = errno;
        struct stat link {};
        const bool exists = ::lstat(QFile::encodeName(path).constData(), &link) == 0;
        const QString reason = QString::fromLocal8Bit(strerror(err));
        if (notRegular) {
            m_problems << path + QStringLiteral(" is not a regular file; it is not read.");
            m_notApplied = {path, false, QStringLiteral("not a regular file")};
        } else if (err == ENOENT) {
            if (exists) {
                m_problems << path + QStringLiteral(" is a symbolic link to a file that does not exist; "
                                                    "its settings do not apply.");
                m_notApplied = {path, false, reason};
            }
        } else {
            m_problems << path + (exists ? QStringLiteral(" exists but cannot be read (%1); its settings do not apply.")
                                         : QStringLiteral(" cannot be read (%1); its settings do not apply."))
                                     .arg(reason);
            m_notApplied = {path, false, reason};
        }
        return;
    }
    // Whoever else can change the file could set an access code, the
    // management switch or a port of their own: such a file is not read at all.
    const QString distrust = trustProblem(path, st);
    if (!distrust.isEmpty()) {
        m_problems << path + QStringLiteral(" is not read: ") + distrust +
                          QStringLiteral(" (only root or this user may own it and the folders above it, "
                                         "and no one else may write them).");
        m_notApplied = {path, true, {}};
        return;
    }
    int lines = 0;
    qint64 bytes = 0;
    int ignored = 0;  // lines not taken; the first kMaxNamedLines are named
    const auto ignore = [&](const QString& why) {
        if (++ignored <= kMaxNamedLines) m_problems << path + why;
    };
    bool tooLong = false;  // inside a line that is being skipped
    // A file without line ends would otherwise be read to its end: the
    // reading stops at as many bytes as the longest lines would take.
    const auto tooLarge = [&] {
        m_problems << path + QStringLiteral(": the file is longer than %1 bytes (%2 lines of at most %3 bytes); "
                                            "the rest, from line %4 on, is ignored.")
                                 .arg(kMaxBytes)
                                 .arg(kMaxLines)
                                 .arg(kMaxLineBytes)
                                 .arg(lines + 1);
    };
    while (!f.atEnd()) {
        if (lines == kMaxLines) {
            m_problems << path + QStringLiteral(": the lines after line %1 are ignored.").arg(kMaxLines);
            break;
        }
        if (bytes >= kMaxBytes) {
            tooLarge();
            break;
        }
        // At most kMaxLineBytes + 1 bytes: a longer line shows as a piece
        // without its line end.
        const QByteArray piece = f.readLine(qMin<qint64>(kMaxLineBytes + 2, kMaxBytes - bytes + 1));
        if (piece.isEmpty()) break;
        bytes += piece.size();
        const bool ended = piece.endsWith('\n');
        if (!ended && bytes >= kMaxBytes && !f.atEnd()) {
            // Cut at the limit: not taken as a line of its own.
            tooLarge();
            break;
        }
        if (tooLong || (!ended && piece.size() > kMaxLineBytes)) {
            if (!tooLong) {
                ignore(QStringLiteral(": line %1 is longer than %2 bytes; it is ignored.")
                           .arg(lines + 1)
                           .arg(kMaxLineBytes));
            }
            tooLong = !ended;
            if (ended) ++lines;
            continue;
        }
        ++lines;
        const QString decoded = QString::fromUtf8(piece);
        const QString line = decoded.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            ignore(QStringLiteral(": line %1 is not KEY=VALUE; it is ignored.").arg(lines));
            continue;
        }
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        bool known = true;
        QString problem = valueProblem(key, value, &known);
        if (!known) {
            ignore(QStringLiteral(": line %1: unknown key %2; it is ignored.")
                       .arg(lines)
                       .arg(shown(line.left(eq).trimmed())));
            continue;
        }
        // Lossy decoding would make another path or code of it than the file holds.
        if (problem.isEmpty() && decoded.toUtf8() != piece) problem = QStringLiteral("is not valid UTF-8 text");
        if (!problem.isEmpty()) {
            ignore(QStringLiteral(": line %1: %2 %3; it is ignored.")
                       .arg(lines)
                       .arg(shown(line.left(eq).trimmed()), problem));
            continue;
        }
        m_values[key] = value;
    }
    if (ignored > kMaxNamedLines) {
        m_problems << path + QStringLiteral(": %1 more lines were ignored (%2 in all).")
                                 .arg(ignored - kMaxNamedLines)
                                 .arg(ignored);
    }

    if (m_values.contains(kSwitchKey) && !isValidManagementSwitch(m_values.value(kSwitchKey))) {
        m_problems << path + QStringLiteral(": ManagementSwitch is not a hyphen and one upper-case letter; "
                                            "no command line turns management mode on.");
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
    if (!v.isEmpty()) return v;
    // COM1 to COM4 are the machine's own ports, COM5 to COM8 USB serial adapters.
    return port >= 5 ? QStringLiteral("/dev/ttyUSB%1").arg(port - 5) : QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString SiteSettings::lptDevice(int port) const
{
    const QString v = m_values.value(QStringLiteral("LPT%1").arg(port));
    return v.isEmpty() ? QStringLiteral("/dev/parport%1").arg(port - 1) : v;
}

SiteSettings::NotApplied SiteSettings::defaultedBy(const QString& key, const QString& device) const
{
    static const QRegularExpression port(QStringLiteral("^(COM|LPT)([1-8])$"));
    const QRegularExpressionMatch m = port.match(key.toUpper());
    if (m_notApplied.path.isEmpty() || !m.hasMatch() || !value(key).isEmpty()) return {};
    const int n = m.captured(2).toInt();
    const QString byDefault = m.captured(1) == QLatin1String("COM") ? comDevice(n) : lptDevice(n);
    return device == byDefault ? m_notApplied : NotApplied{};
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
