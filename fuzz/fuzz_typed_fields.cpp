// What is typed into fields that become numbers or paths: the six LAN fields
// of the interface dialog (one per input line) and the name an NV bit image is
// saved under.
#include "graphics/DlgNVBI.h"
#include "link/core/LanCore.h"
#include "shell/core/Common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void checkLanFields(const QStringList& lines)
{
    QStringList f = lines.mid(0, 6);
    while (f.size() < 6) f << QString();
    for (const QString& text : f) {
        for (int max : {255, 9999}) {
            const auto v = vx::LanFieldValue(text, max);
            if (v && (*v < 1 || *v > max)) std::abort();
        }
    }
    const auto s = vx::ParseLanFields(f[0], f[1], {f[2], f[3], f[4], f[5]});
    if (!s) return;
    for (int port : {s->sendPort, s->receivePort})
        if (port < 1 || port > 65535) std::abort();
    for (qint16 octet : s->printerIp)
        if (octet < 0 || octet > 255) std::abort();
}

// A name without a folder separator or NUL names a file inside the NV image
// folder: the name with ".nvb", or a file of the folder spelled so up to case.
void checkNvbiName(const QString& name)
{
    static QTemporaryDir dir;
    static const bool made = [] {
        vx::Common.ProgramDir = dir.path();
        QDir(dir.path()).mkdir(QStringLiteral("NVBI"));
        for (const char* n : {"LOGO.nvb", "Ünïcode.NVB", " blank .nvb", "x.nvb.nvb"}) {
            QFile f(QDir(vx::NVBIFolder()).filePath(QString::fromUtf8(n)));
            if (!f.open(QIODevice::WriteOnly)) return false;
        }
        return true;
    }();
    if (!made) std::abort();
    const QString path = vx::NVBIFilePath(name);
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0))) return;
    const QFileInfo info(path);
    if (info.absolutePath() != QFileInfo(vx::NVBIFolder()).absoluteFilePath()) std::abort();
    if (info.fileName().compare(name + QStringLiteral(".nvb"), Qt::CaseInsensitive) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Qt warns on every name holding a NUL ("Broken filename"); a line per
    // run would cost more than the run itself.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)quiet;
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLanFields(typed.split(u'\n'));
    checkNvbiName(typed);
    return 0;
}
