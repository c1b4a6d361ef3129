#pragma once
// What the whole-program benchmarks share: a program folder of their own
// whose site file gives the serial port.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vxbench {

// Points the program at dir, with COM1 at device.
inline void useProgramFolder(const QTemporaryDir& dir, const QByteArray& device)
{
    qputenv("VELNORIX_PROGRAM_DIR", dir.path().toLocal8Bit());
    QFile site(QDir(dir.path()).filePath(QStringLiteral("VELNORIX.site")));
    if (site.open(QIODevice::WriteOnly)) site.write("COM1=" + device + "\n");
}

}  // namespace vxbench
