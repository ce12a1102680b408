#pragma once

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QTransform>

// A page surface that keeps what is drawn on it instead of showing it:
// every text with its font and baseline point, and the page it is on.
struct DrawnText {
    int page;
    QString text;
    QFont font;
    QPointF baseline;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine();

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &changed) override;
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &point, const QTextItem &item) override;
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnText> texts;
    int page = 1;

private:
    QTransform m_transform;
};

// A 72-dpi page of the given size in pixels (US Letter unless told).
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize page = {612, 792});
    ~RecordingDevice() override;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    // False, staying on the same page, once the page limit is reached.
    bool newPage();
    // A printer out of paper after this many pages; 0 for none.
    void setPageLimit(int pages) { m_pageLimit = pages; }

    int pages() const { return m_engine.page; }
    const QList<DrawnText> &texts() const { return m_engine.texts; }
    QList<DrawnText> textsOn(int page) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_page;
    int m_pageLimit = 0;
    mutable RecordingEngine m_engine;
};
