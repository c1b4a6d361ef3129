// The reduction of pictures to black and white: the brightness threshold on
// the colour number, the size-selector entries, and whole small pictures
// reduced and turned into column lines.
#include "graphics/NvbiPicture.h"
#include "graphics/core/NvbiReduce.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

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
