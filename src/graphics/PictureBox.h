#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

namespace vx {

// A drawing area that keeps what was drawn into it until it is cleared:
// filled boxes, lines, single pixels and filled circles in pixel
// coordinates from the top left corner. Mouse events arrive as the
// handlers expect them: Button (1 left, 2 right, 4 middle; for a move the
// buttons held), Shift (1 Shift, 2 Ctrl, 4 Alt) and X, Y in pixels.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(int width, int height, QColor background, QWidget* parent = nullptr);

    void Cls();
    // Line (x1, y1)-(x2, y2), color, BF: both corners included.
    void FillBox(int x1, int y1, int x2, int y2, QColor color);
    void Line(int x1, int y1, int x2, int y2, QColor color);
    void PSet(int x, int y, QColor color);
    QColor Point(int x, int y) const;
    void FilledCircle(int cx, int cy, int radius, QColor color);

    const QImage& image() const { return m_image; }
    QColor background() const { return m_background; }

    std::function<void(int button, int shift, double x, double y)> onMouseDown;
    std::function<void(int button, int shift, double x, double y)> onMouseMove;
    std::function<void()> onDblClick;
    std::function<void()> onLeave;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QImage m_image;
    QColor m_background;
};

int MouseButtonCode(Qt::MouseButton button);
int MouseButtonsCode(Qt::MouseButtons buttons);
int ShiftCode(Qt::KeyboardModifiers modifiers);

}  // namespace vx
