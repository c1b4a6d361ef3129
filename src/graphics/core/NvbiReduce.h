#pragma once
#include <QtGlobal>

namespace vx {

// The reduction of pictures to black and white: a pixel is black when its
// colour number red + 256 x green + 65536 x blue is below 555555h (so blue
// weighs most). A point outside the picture reads -1, which is black.
constexpr qint64 kNvbiThreshold = 0x555555;

constexpr qint64 NvbiColourNumber(int red, int green, int blue)
{
    return qint64(red) + 256 * qint64(green) + 65536 * qint64(blue);
}
constexpr bool NvbiIsBlack(qint64 colourNumber) { return colourNumber < kNvbiThreshold; }

// The size-selector entry for a picture dimension: clamped to 8..maxDots,
// then divided by 8 rounding up, minus 1 (8 gives 0, 9 gives 1).
int NvbiSizeEntry(int pixels, int maxDots);

// Progress widths of the window's loops.
constexpr int NvbiReduceProgress(int column) { return 10 + column / 6; }
constexpr int NvbiShowProgress(int column) { return 15 + column / 8; }
constexpr int NvbiSaveProgress(int column) { return 10 + column / 6; }
constexpr int NvbiRegisterProgress(int remaining) { return 110 - remaining / 6; }

}  // namespace vx

#include <QString>

namespace vx {

// The selection list's limits: 100 images and 220000 bytes of image data
// (the add that passes the total stays, then the list is closed to adds).
constexpr int kNvbiSelMaxCount = 100;
constexpr qint32 kNvbiSelMaxTotal = 220000;

constexpr bool NvbiAddAllowed(int count, qint32 total) { return count < kNvbiSelMaxCount && total <= kNvbiSelMaxTotal; }

// " 1280 ( 2560 )": the entry's size with a leading blank, then the total.
QString NvbiSizeLabel(qint32 entrySize, qint32 total);

}  // namespace vx
