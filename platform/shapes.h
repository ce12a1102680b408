#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <functional>

// A filled rectangle with a border, optionally with rounded corners.
class Shape : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Shape)

public:
    explicit Shape(QWidget *parent = nullptr, int cornerSize = 0);
    void setFillColor(const QColor &color);
    QColor fillColor() const { return m_fill; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_border; }
    void setBorderWidth(int width);
    int borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_border = Qt::black;
    int m_borderWidth = 1;
    int m_cornerSize = 0;
};

// A small filled triangle pointing one way, dark grey where that shows.
class Arrow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Arrow)

public:
    enum Facing { Down, Up };
    Arrow(Facing facing, QWidget *parent = nullptr);
    Facing facing() const { return m_facing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Facing m_facing;
};

// A label whose mouse-down handler the window can take.
class Label : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Label)

public:
    explicit Label(QWidget *parent = nullptr);
    void setTextColor(const QColor &color);

signals:
    void mouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
