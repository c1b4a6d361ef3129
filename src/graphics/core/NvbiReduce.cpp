/*
 * Turns picture dimensions into selector entries and formats the size label.
 */
#include "NvbiReduce.h"

namespace vx {

int NvbiSizeEntry(int pixels, int maxDots)
{
    const int w = qBound(8, pixels, maxDots);
    return (w + 7) / 8 - 1;
}

}  // namespace vx

namespace vx {

QString NvbiSizeLabel(qint32 entrySize, qint32 total)
{
    // A minus sign takes the place of the leading blank.
    const QString size = entrySize < 0 ? QString::number(entrySize) : QLatin1Char(' ') + QString::number(entrySize);
    return size + QStringLiteral(" ( ") + QString::number(total) + QStringLiteral(" )");
}

}  // namespace vx
