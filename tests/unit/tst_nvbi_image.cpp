// The reduction of pictures to black and white: the brightness threshold on
// the colour number, the size-selector entries, and whole small pictures
// reduced and turned into column lines.
#include "graphics/NvbiPicture.h"
#include "graphics/core/NvbiReduce.h"

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace vx;

namespace {
// The black dots of a canvas as "x,y" texts.
QStringList blackDots(const QImage& canvas)
{
    QStringList out;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qRed(canvas.pixel(x, y)) == 0 && qGreen(canvas.pixel(x, y)) == 0 && qBlue(canvas.pixel(x, y)) == 0)
                out << QStringLiteral("%1,%2").arg(x).arg(y);
    return out;
}

void put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// A 32-bit bitmap with a V4 (108-byte) or V5 (124-byte) header and an alpha
// mask, bottom-up, each pixel given as 0xAARRGGBB.
QByteArray bitmapV4V5(int headerSize, int w, int h, const std::function<quint32(int x, int y)>& pixel)
{
    QByteArray info;
    put32(info, headerSize);
    put32(info, w);
    put32(info, h);
    info += char(1), info += char(0);   // planes
    info += char(32), info += char(0);  // bits per pixel
    put32(info, 3);                     // BI_BITFIELDS
    put32(info, w * h * 4);
    put32(info, 2835), put32(info, 2835);
    put32(info, 0), put32(info, 0);
    put32(info, 0x00FF0000), put32(info, 0x0000FF00), put32(info, 0x000000FF), put32(info, 0xFF000000);
    put32(info, 0x73524742);  // "sRGB"
    info += QByteArray(36 + 12, '\0');  // end points, gamma
    if (headerSize == 124) {
        put32(info, 4);  // rendering intent
        put32(info, 0), put32(info, 0), put32(info, 0);
    }
    QByteArray out("BM");
    put32(out, 14 + headerSize + w * h * 4);
    put32(out, 0);
    put32(out, 14 + headerSize);
    out += info;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) put32(out, pixel(x, y));
    return out;
}

QString writeTemp(QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// A picture read as the window reads it and reduced on a 16 x 8 area.
QStringList reducedDots(const QString& path)
{
    const QImage picture = ReadNvbiPicture(path);
    if (picture.isNull()) return {QStringLiteral("unreadable")};
    NvbiPicture pic;
    pic.setDrawingArea(16, 8);
    pic.loadPicture(picture);
    pic.reduceToBlackAndWhite(16, 8);
    return blackDots(pic.canvas());
}

// Left column black, the rest white; each black pixel's alpha as given.
QStringList leftColumn() { return {"0,0", "0,1", "0,2", "0,3", "0,4", "0,5", "0,6", "0,7"}; }
}  // namespace

class TestNvbiImage : public QObject {
    Q_OBJECT
private slots:
    void threshold_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("black");
        QTest::newRow("black") << 0 << 0 << 0 << true;
        QTest::newRow("white") << 255 << 255 << 255 << false;
        QTest::newRow("grey 555555h is white") << 85 << 85 << 85 << false;
        QTest::newRow("84,85,85 is black") << 84 << 85 << 85 << true;
        QTest::newRow("pure red is black") << 255 << 0 << 0 << true;
        QTest::newRow("pure green is black") << 0 << 255 << 0 << true;
        QTest::newRow("pure blue is white") << 0 << 0 << 255 << false;
        QTest::newRow("blue 85 green 84") << 255 << 84 << 85 << true;
        QTest::newRow("blue 86 anything") << 0 << 0 << 86 << false;
        QTest::newRow("yellow is black") << 255 << 255 << 0 << true;
    }
    void threshold()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(bool, black);
        QCOMPARE(NvbiIsBlack(NvbiColourNumber(r, g, b)), black);
    }

    void outsideReadsBlack()
    {
        QVERIFY(NvbiIsBlack(-1));
        NvbiPicture pic;
        pic.setDrawingArea(8, 8);
        QCOMPARE(pic.point(8, 0), qint64(-1));
        QCOMPARE(pic.point(0, -1), qint64(-1));
        QCOMPARE(pic.point(7, 7), NvbiColourNumber(255, 255, 255));
    }

    void sizeEntry_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("entry");
        QTest::newRow("8") << 8 << 576 << 0;
        QTest::newRow("9") << 9 << 576 << 1;
        QTest::newRow("1 clamps to 8") << 1 << 576 << 0;
        QTest::newRow("150 gives 152") << 150 << 576 << 18;
        QTest::newRow("30 gives 32") << 30 << 400 << 3;
        QTest::newRow("576") << 576 << 576 << 71;
        QTest::newRow("wider than 576") << 2000 << 576 << 71;
        QTest::newRow("taller than 400") << 401 << 400 << 49;
        QTest::newRow("160") << 160 << 576 << 19;
    }
    void sizeEntry()
    {
        QFETCH(int, pixels);
        QFETCH(int, max);
        QFETCH(int, entry);
        QCOMPARE(NvbiSizeEntry(pixels, max), entry);
    }

    // A small picture drawn, reduced and turned into the file's columns:
    // a checkerboard of colours either side of the threshold, a transparent
    // part that reads white, and the area's padding beyond the picture.
    void reducePicture()
    {
        QImage src(10, 3, QImage::Format_ARGB32);
        src.fill(Qt::transparent);
        src.setPixel(0, 0, qRgb(0, 0, 0));
        src.setPixel(1, 0, qRgb(85, 85, 85));  // exactly 555555h: white
        src.setPixel(2, 0, qRgb(84, 85, 85));  // black
        src.setPixel(3, 1, qRgb(255, 0, 0));   // red: black
        src.setPixel(4, 1, qRgb(0, 0, 255));   // blue: white
        src.setPixel(9, 2, qRgb(10, 10, 10));  // beyond the first 8 columns
        NvbiPicture pic;
        pic.setDrawingArea(16, 8);
        pic.loadPicture(src);
        QList<int> columns;
        pic.reduceToBlackAndWhite(10, 8, [&](int x) { columns << x; });
        QCOMPARE(columns.size(), 10);
        QCOMPARE(blackDots(pic.canvas()), (QStringList{"0,0", "2,0", "3,1", "9,2"}));
        QCOMPARE(pic.columnLine(0, 1), QStringLiteral("80"));
        QCOMPARE(pic.columnLine(1, 1), QStringLiteral("00"));
        QCOMPARE(pic.columnLine(3, 1), QStringLiteral("40"));
        QCOMPARE(pic.columnLine(9, 1), QStringLiteral("20"));
        QCOMPARE(pic.columnLine(15, 1), QStringLiteral("00"));
        // A column of two bytes over a one-byte area reads the outside as black.
        QCOMPARE(pic.columnLine(0, 2), QStringLiteral("80FF"));
    }

    // Every pixel of a larger generated picture follows the rule.
    void reduceGradient()
    {
        QImage src(64, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) src.setPixel(x, y, qRgb(x * 4, y * 16, (x * 7 + y * 13) % 256));
        NvbiPicture pic;
        pic.setDrawingArea(64, 16);
        pic.loadPicture(src);
        pic.reduceToBlackAndWhite(64, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb c = src.pixel(x, y);
                const bool black = NvbiIsBlack(NvbiColourNumber(qRed(c), qGreen(c), qBlue(c)));
                QCOMPARE(pic.canvas().pixel(x, y), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
    }

    // A 32-bit bitmap whose alpha bytes are all 0 ("X8R8G8B8") is read as
    // opaque; one whose alpha carries information keeps it (transparent
    // parts read white).
    void bitmapAlpha_data()
    {
        QTest::addColumn<int>("header");
        QTest::addColumn<bool>("alphaUsed");
        QTest::addColumn<QStringList>("dots");
        QTest::newRow("V5, alpha 0 everywhere") << 124 << false << leftColumn();
        QTest::newRow("V4, alpha 0 everywhere") << 108 << false << leftColumn();
        // Black pixels opaque in the top half, transparent in the bottom half.
        QTest::newRow("V5, alpha used") << 124 << true << leftColumn().mid(0, 4);
    }
    void bitmapAlpha()
    {
        QFETCH(int, header);
        QFETCH(bool, alphaUsed);
        QFETCH(QStringList, dots);
        QTemporaryDir dir;
        const QString path = writeTemp(dir, "x8r8g8b8.bmp", bitmapV4V5(header, 8, 8, [&](int x, int y) -> quint32 {
            const quint32 rgb = x == 0 ? 0x000000u : 0xFFFFFFu;
            if (!alphaUsed) return rgb;
            return (x == 0 && y >= 4) ? rgb : (0xFF000000u | rgb);
        }));
        QVERIFY(!path.isEmpty());
        QCOMPARE(reducedDots(path), dots);
    }

    // An icon's transparent parts stay transparent, even where the colour
    // under them is black.
    void iconAlphaKept()
    {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < 8; ++y) icon.setPixel(3, y, qRgba(0, 0, 0, 255));
        QTemporaryDir dir;
        const QString path = dir.filePath("mark.ico");
        QVERIFY(icon.save(path, "ICO"));
        QCOMPARE(reducedDots(path),
                 (QStringList{"3,0", "3,1", "3,2", "3,3", "3,4", "3,5", "3,6", "3,7"}));
        QVERIFY(ReadNvbiPicture(dir.filePath("missing.bmp")).isNull());
        // A FIFO is no picture (reading it would block the window).
        const QString fifo = dir.filePath("pipe.bmp");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(ReadNvbiPicture(fifo).isNull());
    }

    // Resizing the area keeps what was drawn and adds white.
    void resizeKeepsDrawing()
    {
        NvbiPicture pic;
        pic.setDrawingArea(8, 8);
        pic.pset(7, 7, true);
        pic.setDrawingArea(16, 16);
        QCOMPARE(pic.size(), QSize(18, 18));
        QCOMPARE(blackDots(pic.canvas()), QStringList{"7,7"});
        pic.setDrawingArea(8, 8);
        pic.setDrawingArea(8, 16);
        QCOMPARE(blackDots(pic.canvas()), QStringList{"7,7"});
        pic.clearPicture();
        QVERIFY(blackDots(pic.canvas()).isEmpty());
    }
};

QTEST_MAIN(TestNvbiImage)
#include "tst_nvbi_image.moc"
