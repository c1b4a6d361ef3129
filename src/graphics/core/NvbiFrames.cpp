/*
 * Builds printer commands as hexadecimal text, two digits per byte, for registering and printing
 * stored images. Numbers pass through hex2, which keeps only the low byte.
 */
#include "NvbiFrames.h"

#include "link/core/HexCodec.h"

namespace vx {

namespace {
QString hex2(int v) { return byteToHex(static_cast<quint8>(v)); }
// For n = 3 this gives "1C700300".
QString printImage(int n) { return QStringLiteral("1C70") + hex2(n) + QStringLiteral("00"); }
}  // namespace

QString NvbiHeaderFrame(int count) { return QStringLiteral("0D0A1C71") + hex2(count); }

QString NvbiImageHeadFrame(int x, int y) { return hex2(x) + QStringLiteral("00") + hex2(y) + QStringLiteral("00"); }

QString NVImagePrint(int count)
{
    QString frame = QStringLiteral("0A");
    // Image numbers start at 1; a count of 0 leaves just the line feeds.
    for (int i = 1; i <= count; ++i) {
        frame += TextToHex(QStringLiteral("NV Bit Image = ") + QString::number(i)) + QStringLiteral("0A")
                 + printImage(i) + QStringLiteral("0A0A");
    }
    return frame + QStringLiteral("0A0A0A0A");
}

QString NvbiSinglePrintFrame(int n)
{
    return TextToHex(QStringLiteral("NVBit Image No.") + QString::number(n)) + QStringLiteral("0A") + printImage(n)
           + QStringLiteral("0A0A0A0A0A");
}

}  // namespace vx
