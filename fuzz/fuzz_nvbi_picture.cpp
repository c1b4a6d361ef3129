// Pictures opened in the NV bit image window (bitmap, JPEG, icon) through the
// image reader, drawn into the picture area and reduced to black and white,
// as the window does; then read back as the column lines a save writes.
#include "graphics/NvbiPicture.h"
#include "graphics/core/NvbiFile.h"
#include "graphics/core/NvbiReduce.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the format a file's extension would name (or none:
    // the reader then goes by the content).
    static const char* const kFormats[] = {"bmp", "jpg", "ico", nullptr};
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kFormats[data[0] & 3]);
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    if (picture.isNull()) return 0;

    static vx::NvbiPicture* area = new vx::NvbiPicture;
    const int w = qBound(8, picture.width(), vx::kNvbiMaxWidthDots);
    const int h = qBound(8, picture.height(), vx::kNvbiMaxHeightDots);
    const int x = vx::NvbiSizeEntry(picture.width(), vx::kNvbiMaxWidthDots) + 1;
    const int y = vx::NvbiSizeEntry(picture.height(), vx::kNvbiMaxHeightDots) + 1;
    if (x < 1 || x > vx::kNvbiMaxWidthBytes || y < 1 || y > vx::kNvbiMaxHeightBytes) std::abort();
    if (8 * x < w || 8 * y < h) std::abort();
    area->setDrawingArea(8 * x, 8 * y);
    area->clearPicture();
    area->loadPicture(picture);
    area->reduceToBlackAndWhite(w, h);

    // What the area shows is what a save writes: every dot black or white.
    for (int c = 0; c < 8 * x; ++c) {
        const QString line = area->columnLine(c, y);
        if (line.size() != 2 * y) std::abort();
        for (int row = 0; row < 8 * y; ++row) {
            const qint64 p = area->point(c, row);
            if (c < w && row < h && p != 0 && p != 0xFFFFFF) std::abort();
            if (vx::NvbiColumnDot(line, row) != vx::NvbiIsBlack(p)) std::abort();
        }
    }
    return 0;
}
