// The site settings file of the program folder.
#include "platform/core/Site.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath(vx::SiteSettings::fileName()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    f.close();
    vx::SiteSettings s;
    s.load(dir.path());
    const QString sw = s.managementSwitch();
    if (!sw.isEmpty() && !vx::isValidManagementSwitch(sw)) __builtin_trap();  // empty: switched off
    (void)s.comDevice(1);
    (void)s.lptDevice(3);
    return 0;
}
