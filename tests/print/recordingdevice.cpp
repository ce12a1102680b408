/*
 * Records text drawn through a QPainter instead of rasterizing it. The engine tracks the painter's
 * transform and stores each text item with its font, its mapped baseline and the current page. The
 * device reports a fixed page size at 72 dpi, so layout code measures in page units, and its
 * newPage advances the engine's page counter until an optional limit is reached.
 */
#include "recordingdevice.h"

#include <QTextItem>

RecordingEngine::RecordingEngine()
    : QPaintEngine(QPaintEngine::AllFeatures)
{
}

void RecordingEngine::updateState(const QPaintEngineState &changed)
{
    if (changed.state() & QPaintEngine::DirtyTransform)
        m_transform = changed.transform();
}

void RecordingEngine::drawTextItem(const QPointF &point, const QTextItem &item)
{
    texts.append({page, item.text(), item.font(), m_transform.map(point)});
}

RecordingDevice::RecordingDevice(QSize page)
    : m_page(page)
{
}

RecordingDevice::~RecordingDevice() = default;

bool RecordingDevice::newPage()
{
    // With a limit of 2, the call made on page 1 succeeds and the call made on page 2 returns
    // false, leaving the count at 2; a limit of 0 turns the check off.
    if (m_pageLimit > 0 && m_engine.page >= m_pageLimit)
        return false;
    ++m_engine.page;
    return true;
}

QList<DrawnText> RecordingDevice::textsOn(int page) const
{
    QList<DrawnText> on;
    for (const DrawnText &text : m_engine.texts) {
        if (text.page == page)
            on.append(text);
    }
    return on;
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    constexpr int Dpi = 72;
    switch (metric) {
    case PdmWidth:
        return m_page.width();
    case PdmHeight:
        return m_page.height();
    case PdmWidthMM:
        return qRound(m_page.width() * 25.4 / Dpi);
    case PdmHeightMM:
        return qRound(m_page.height() * 25.4 / Dpi);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return Dpi;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
