/*
 * Keeps a persistent pixel image and shows it in a fixed-size widget, while mouse events are
 * passed on to optional callbacks. The drawing methods change m_image and request a repaint, and
 * paintEvent just copies the image out, so nothing has to be redrawn by the owner. Coordinates
 * outside the image are clipped, and a callback that is not set is skipped.
 */
#include "PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace vx {

PictureBox::PictureBox(int width, int height, QColor background, QWidget* parent)
    : QWidget(parent), m_image(width, height, QImage::Format_RGB32), m_background(background)
{
    setFixedSize(width, height);
    // Without tracking, Qt would report moves only while a button is held, and onMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
    m_image.fill(m_background);
}

void PictureBox::Cls()
{
    m_image.fill(m_background);
    update();
}

void PictureBox::FillBox(int x1, int y1, int x2, int y2, QColor color)
{
    // Corners may come in either order and are cut to the image: x from 5 to -3 fills columns 0 to
    // 5. A box wholly outside leaves an empty range.
    const int l = std::max(0, std::min(x1, x2)), r = std::min(m_image.width() - 1, std::max(x1, x2));
    const int t = std::max(0, std::min(y1, y2)), b = std::min(m_image.height() - 1, std::max(y1, y2));
    const QRgb rgb = color.rgb();
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) m_image.setPixel(x, y, rgb);
    update();
}

void PictureBox::Line(int x1, int y1, int x2, int y2, QColor color)
{
    // Integer line; the end point is drawn too.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // dy is kept negative, so err balances both axes. From (0, 0) to (3, 1) err starts at 2 and
    // the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    int err = dx + dy;
    for (;;) {
        PSet(x1, y1, color);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
    update();
}

void PictureBox::PSet(int x, int y, QColor color)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return;
    m_image.setPixel(x, y, color.rgb());
    update();
}

QColor PictureBox::Point(int x, int y) const
{
    // Outside the image the result is an invalid QColor, which callers can tell from black with
    // isValid().
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return {};
    return QColor(m_image.pixel(x, y));
}

void PictureBox::FilledCircle(int cx, int cy, int radius, QColor color)
{
    // Radius 0 gives one pixel, radius 1 a cross of five, a negative radius nothing.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) PSet(cx + dx, cy + dy, color);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

int MouseButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int MouseButtonsCode(Qt::MouseButtons buttons)
{
    // Held buttons add up: left and right together give 3.
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int ShiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

void PictureBox::mousePressEvent(QMouseEvent* e)
{
    if (onMouseDown)
        onMouseDown(MouseButtonCode(e->button()), ShiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e)
{
    // A move has no button of its own, so this takes the held set from buttons(), where a press
    // uses button().
    if (onMouseMove)
        onMouseMove(MouseButtonsCode(e->buttons()), ShiftCode(e->modifiers()), e->position().x(), e->position().y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A handled left double click does not reach onMouseDown. In the other cases Qt's base handler
    // calls mousePressEvent, so a fast second click still counts as a press.
    if (e->button() == Qt::LeftButton && onDblClick) onDblClick();
    else QWidget::mouseDoubleClickEvent(e);
}

void PictureBox::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (onLeave) onLeave();
}

}  // namespace vx
