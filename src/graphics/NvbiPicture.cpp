/*
 * Turns an image file into a dot canvas and the canvas into hexadecimal column data.
 * ReadNvbiPicture delivers the image, loadPicture paints it onto m_canvas, reduceToBlackAndWhite
 * rewrites the canvas dots in place, and columnLine packs them into bytes. loadPicture cuts at the
 * current canvas size, so setDrawingArea has to come first.
 */
#include "NvbiPicture.h"

#include "graphics/core/NvbiReduce.h"
#include "link/core/HexCodec.h"
#include "platform/core/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace vx {

namespace {
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

bool alphaAllZero(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) return false;
    }
    return true;
}
}  // namespace

QImage ReadNvbiPicture(const QString& path)
{
    // Only a regular file: reading a FIFO or a device would hang. The suffix
    // still hints the format, as the file name did.
    QFile source;
    if (!OpenRegularFile(source, path)) return {};
    // Detected from the content, not the name, so a bitmap with a wrong suffix still gets the
    // alpha handling below.
    const bool bitmap = QImageReader::imageFormat(&source) == "bmp";
    QImageReader reader(&source, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull() || !picture.hasAlphaChannel() || !bitmap) return picture;
    // Premultiplied pixels of alpha 0 would have lost their colour already.
    QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    if (!alphaAllZero(straight)) return picture;
    for (int y = 0; y < straight.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(straight.scanLine(y));
        // Only the alpha byte changes: 0x00112233 becomes 0xff112233.
        for (int x = 0; x < straight.width(); ++x) line[x] |= 0xff000000u;
    }
    return straight.convertToFormat(QImage::Format_RGB32);
}

NvbiPicture::NvbiPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PicNVBI"));
    setDrawingArea(8, 8);
}

void NvbiPicture::setDrawingArea(int width, int height)
{
    width = qMax(1, width);
    height = qMax(1, height);
    // The constructor's call finds a null canvas of size 0 x 0, so this branch creates the first
    // one and the other methods can rely on it.
    if (m_canvas.size() != QSize(width, height)) {
        QImage next(width, height, QImage::Format_RGB32);
        next.fill(kWhite);
        if (!m_canvas.isNull()) {
            QPainter p(&next);
            // Dots beyond a smaller new size are lost; enlarging the area again brings back white,
            // not the old dots.
            p.drawImage(0, 0, m_canvas);
        }
        m_canvas = next;
    }
    setFixedSize(width + 2, height + 2);
    update();
}

void NvbiPicture::clearPicture()
{
    m_canvas.fill(kWhite);
    update();
}

void NvbiPicture::loadPicture(const QImage& picture)
{
    m_canvas.fill(kWhite);
    QPainter p(&m_canvas);
    p.drawImage(0, 0, picture);
    p.end();
    update();
}

qint64 NvbiPicture::point(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_canvas.width() || y >= m_canvas.height()) return -1;
    const QRgb c = m_canvas.pixel(x, y);
    return NvbiColourNumber(qRed(c), qGreen(c), qBlue(c));
}

// Does not request a repaint; reduceToBlackAndWhite does that once after its loops.
void NvbiPicture::pset(int x, int y, bool black)
{
    if (x < 0 || y < 0 || x >= m_canvas.width() || y >= m_canvas.height()) return;
    m_canvas.setPixel(x, y, black ? kBlack : kWhite);
}

void NvbiPicture::reduceToBlackAndWhite(int width, int height, const std::function<void(int)>& perColumn)
{
    for (int x = 0; x < width; ++x) {
        if (perColumn) perColumn(x);
        // Working in place is possible because each dot is judged by its own colour alone, not by
        // its neighbours.
        for (int y = 0; y < height; ++y) pset(x, y, NvbiIsBlack(point(x, y)));
    }
    update();
}

QString NvbiPicture::columnLine(int c, int y) const
{
    QString line;
    line.reserve(2 * y);
    for (int b = 0; b < y; ++b) {
        int v = 0;
        // The top dot of each eight becomes the highest bit: only dots 0 and 7 black give binary
        // 10000001, written as 81.
        for (int j = 0; j < 8; ++j) v = 2 * v + (NvbiIsBlack(point(c, 8 * b + j)) ? 1 : 0);
        line += byteToHex(static_cast<quint8>(v));
    }
    return line;
}

void NvbiPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // drawRect with a one-pixel pen covers one pixel more than the size given, hence the - 1.
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.drawImage(1, 1, m_canvas);
}

}  // namespace vx
