#include "print/pagelayout.h"
#include "print/listpages.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace pagelayout {

namespace {
constexpr int HeaderPointSize = 9;
constexpr int HeaderRightReserve = 50;
constexpr int HeaderBaseline = 25;
constexpr int LastListHeaderBaseline = 20;
constexpr int MeasureWidth = 9999;
const QChar LineBreak{u'\r'};
// The list's own text has no font chosen for it and takes this one.
const QString ListFont = QStringLiteral("Geneva");

// A composed text, poured onto pages one block at a time.
class BlockPrinter
{
public:
    BlockPrinter(QTextDocument &document, int width)
    {
        document.setTextWidth(width);
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        layout->blockBoundingRect(document.lastBlock()); // lays the whole text out
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const qreal top = lines->position().y() + line.y();
                m_lines.push_back({line, lines->position(), top, top + line.height()});
            }
        }
    }

    bool done() const { return m_next >= m_lines.size(); }

    // Draws the lines that fit into a block of this height, at least one,
    // with the block's top left corner at the point.
    void drawNext(QPainter &painter, QPointF at, qreal height)
    {
        const qreal blockTop = m_lines[m_next].top;
        const QPointF shift(at.x(), at.y() - blockTop);
        do {
            const Line &line = m_lines[m_next];
            line.line.draw(&painter, shift + line.layoutPosition);
            ++m_next;
        } while (!done() && m_lines[m_next].bottom - blockTop <= height);
    }

private:
    struct Line {
        QTextLine line;
        QPointF layoutPosition;
        qreal top;
        qreal bottom;
    };
    std::vector<Line> m_lines;
    size_t m_next = 0;
};

// Pages of one printout: every page but the first begins with an advance,
// so no empty page is left at the end.
class PageRun
{
public:
    explicit PageRun(const Surface &surface)
        : m_surface(surface)
    {
    }

    // Fails when the device could not move on to a new page; the pages
    // before it are drawn, so the printout is part done.
    Result<> startPage()
    {
        if (m_started && !m_surface.newPage())
            return Result<>::failure(QCoreApplication::translate("pagelayout", "A new page could not be started."),
                                     OldState::Changed);
        m_started = true;
        return Result<>::success();
    }

private:
    const Surface &m_surface;
    bool m_started = false;
};

void prepare(QTextDocument &document, QPainter &painter)
{
    document.setDocumentMargin(0);
    document.setUndoRedoEnabled(false);
    document.documentLayout()->setPaintDevice(painter.device());
}

QTextCharFormat runFormat(const QString &family, int pointSize, bool bold)
{
    QTextCharFormat format;
    if (!family.isEmpty())
        format.setFontFamilies({family});
    format.setFontPointSize(pointSize);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

// Right-aligned so that it ends 50 pixels from the page's right edge.
void drawHeader(QPainter &painter, const QString &fontName, bool italic, const QString &header, int width,
                int baseline)
{
    QFont font(fontName);
    font.setPointSize(HeaderPointSize);
    font.setBold(false);
    font.setItalic(italic);
    painter.setFont(font);
    const qreal measured = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(header);
    painter.drawText(QPointF(width + HeaderRightReserve - std::floor(measured), baseline), header);
}

struct HeaderPlace {
    bool italic;
    int baseline;
};

// Fails when a page could not be started; the pages before it are drawn.
Result<> printPages(const Surface &surface, PageRun &pages, QTextDocument &document, const Style &style,
                    const std::function<QString(int)> &header, HeaderPlace place, int *pageNumber, int width,
                    int height)
{
    BlockPrinter printer(document, width);
    QPainter &painter = *surface.painter;
    while (!printer.done()) {
        if (Result<> started = pages.startPage(); !started)
            return started;
        drawHeader(painter, style.fontName, place.italic, header((*pageNumber)++), width, place.baseline);
        printer.drawNext(painter, QPointF(style.leftMarg, style.upperMarg), height);
    }
    return Result<>::success();
}

// A text's height measured as the list does it: its lines (after each line
// break, and where it would wrap at a very wide block) times the line
// spacing of the font.
qreal textHeight(const QFontMetricsF &metrics, const QString &text)
{
    qreal lines = 0;
    for (const QString &line : text.split(LineBreak))
        lines += std::max(1.0, std::ceil(metrics.horizontalAdvance(line) / MeasureWidth));
    return lines * metrics.lineSpacing();
}
} // namespace

QString cardHeader(const QString &headline, int page)
{
    return headline + QStringLiteral(" %1 Page #%2").arg(EnDash).arg(page);
}

QString listHeader(const QString &regName, int page)
{
    return QStringLiteral("Headlines from '%1' %2 Page #%3").arg(regName).arg(EnDash).arg(page);
}

QString rule()
{
    return QString(28, EmDash) + QLatin1Char(' ');
}

Result<> printCard(const Surface &surface, const Style &style, const QString &headline, const QString &text,
                   int width, int height)
{
    if (!surface.painter)
        return Result<>::success();
    QTextDocument document;
    prepare(document, *surface.painter);
    QTextCursor cursor(&document);
    cursor.insertText(headline + LineBreak, runFormat(style.fontName, style.textSize + 6, true));
    cursor.insertText(LineBreak + text, runFormat(style.fontName, style.textSize, false));

    PageRun pages(surface);
    int pageNumber = 1;
    return printPages(surface, pages, document, style, [&headline](int n) { return cardHeader(headline, n); },
                      {true, HeaderBaseline}, &pageNumber, width, height);
}

Result<> printList(const Surface &surface, const Style &style, const QString &regName, const QStringList &headlines,
                   int width, int height)
{
    if (!surface.painter || headlines.isEmpty())
        return Result<>::success();
    QFont measureFont(style.fontName);
    measureFont.setPointSize(style.textSize + 4);
    const QFontMetricsF metrics(measureFont, surface.painter->device());
    ListPageRule pageRule(height, style.upperMarg, textHeight(metrics, rule() + LineBreak));

    const auto header = [&regName](int n) { return listHeader(regName, n); };
    const QTextCharFormat format = runFormat(QString(), style.textSize + 4, false);
    PageRun pages(surface);
    int pageNumber = 1;
    bool anyFullPage = false;
    QString entries;
    const auto printListPage = [&](HeaderPlace place) {
        QTextDocument document;
        prepare(document, *surface.painter);
        document.setDefaultFont(QFont(ListFont, 10));
        QTextCursor(&document).insertText(entries + rule(), format);
        entries.clear();
        return printPages(surface, pages, document, style, header, place, &pageNumber, width, height);
    };
    for (const QString &headline : headlines) {
        entries += rule() + LineBreak + Bullet + QLatin1Char(' ') + headline + LineBreak;
        if (pageRule.addEntry(textHeight(metrics, headline))) {
            if (Result<> printed = printListPage({true, HeaderBaseline}); !printed)
                return printed;
            anyFullPage = true;
        }
    }
    // Italic headers belong to full pages; the last page keeps the style
    // of the page before it.
    if (!entries.isEmpty())
        return printListPage({anyFullPage, LastListHeaderBaseline});
    return Result<>::success();
}

} // namespace pagelayout
