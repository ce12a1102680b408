/*
 * Drawn controls. Shape paints a rounded rectangle from its fill, border colour and border width,
 * and repaints on each change. Arrow paints an up or down triangle and lets mouse events pass
 * through it. Label reports presses with their position inside it.
 */
#include "platform/shapes.h"
#include "platform/contrast.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

Shape::Shape(QWidget *parent, int cornerSize)
    : QWidget(parent)
    , m_cornerSize(cornerSize)
{
}

void Shape::mousePressEvent(QMouseEvent *event)
{
    // A shape is a control: a click on it is not a click on the window.
    event->accept();
}

void Shape::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void Shape::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void Shape::setBorderWidth(int width)
{
    m_borderWidth = width;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_cornerSize > 0);
    // The pen is centred on the outline, so the box is inset by half the border width to keep the
    // whole stroke inside the widget. With width 4, each side moves in by 2.
    const qreal inset = m_borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    // cornerSize is the corner's diameter. At 0 the corners are square, and antialiasing is off
    // for the straight edges.
    const qreal radius = m_cornerSize / 2.0;
    painter.drawRoundedRect(box, radius, radius);
}

Arrow::Arrow(Facing facing, QWidget *parent)
    : QWidget(parent)
    , m_facing(facing)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Arrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The arrows stand on the window's own colour, which a dark desktop
    // makes too dark for their classic dark grey.
    painter.setBrush(contrast::legibleOn(palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40),
                                         contrast::ForShapes));
    const qreal w = width(), h = height();
    QPolygonF triangle;
    // Pointing down, the base runs across at 20% of the height and the tip sits at 90%. Pointing
    // up mirrors this, with the base at 80% and the tip at 10%.
    if (m_facing == Down)
        triangle << QPointF(0, h * 0.2) << QPointF(w, h * 0.2) << QPointF(w / 2, h * 0.9);
    else
        triangle << QPointF(0, h * 0.8) << QPointF(w, h * 0.8) << QPointF(w / 2, h * 0.1);
    painter.drawPolygon(triangle);
}

Label::Label(QWidget *parent)
    : QLabel(parent)
{
}

void Label::setTextColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void Label::mousePressEvent(QMouseEvent *event)
{
    // The press position is relative to the label, rounded to whole pixels.
    const QPoint at = event->position().toPoint();
    emit mouseDown(at.x(), at.y());
    event->accept();
}
