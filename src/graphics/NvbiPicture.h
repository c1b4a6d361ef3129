#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

namespace vx {

// The picture area PicNVBI: one pixel per dot inside a one-pixel border. The
// drawing area keeps what was drawn when it is resized (new parts are white).
// The background is white and the drawing colour black whatever the desktop
// colours are, so a dark theme cannot turn a saved image black.
// Reads a picture (bitmap, JPEG, icon) as the reduction sees it. A bitmap
// whose alpha channel is 0 everywhere (the common 32-bit "X8R8G8B8" form with
// a V4 or V5 header) is read without it, as the tools that write such files
// mean it; alpha that carries information, as in icons, is kept. Null when
// the file cannot be read as a picture.
QImage ReadNvbiPicture(const QString& path);

class NvbiPicture : public QWidget {
    Q_OBJECT
public:
    explicit NvbiPicture(QWidget* parent = nullptr);

    // The drawing area in dots; the widget is 2 pixels larger (its border).
    void setDrawingArea(int width, int height);
    QSize drawingArea() const { return m_canvas.size(); }

    // Removes any picture and clears the area to white.
    void clearPicture();
    // Draws a loaded picture at its natural size from the top left corner,
    // over white (transparent parts read white), cut to the drawing area.
    void loadPicture(const QImage& picture);

    // The colour number of a pixel (red + 256 green + 65536 blue); -1 outside
    // the drawing area.
    qint64 point(int x, int y) const;
    // Sets a pixel to the drawing colour (black) or to white.
    void pset(int x, int y, bool black);

    // Reduces columns 0..width-1 and rows 0..height-1 to black and white by the
    // brightness threshold; perColumn(x) runs before each column.
    void reduceToBlackAndWhite(int width, int height, const std::function<void(int)>& perColumn = {});

    // The column line of column c for a height of y bytes (a dot reading below
    // the threshold is a set bit).
    QString columnLine(int c, int y) const;

    const QImage& canvas() const { return m_canvas; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_canvas;
};

}  // namespace vx
