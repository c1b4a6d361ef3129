#pragma once
#include <QString>

namespace vx {

// Frames of the NV bit image registration (FS q) and prints (FS p).

// CR, LF, FS q and the number of images (1..100).
QString NvbiHeaderFrame(int count);
// xL 00 yL 00: width and height in bytes of 8 dots.
QString NvbiImageHeadFrame(int x, int y);
// The test page after a registration: each image 1..count under its label.
QString NVImagePrint(int count);
// The single print of image n (1..255) from the main window.
QString NvbiSinglePrintFrame(int n);

}  // namespace vx
