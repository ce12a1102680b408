// The printed pages, measured on a recording surface: what text is drawn
// where, in which font, and where the pages break.
#include "platform/fonts.h"
#include "print/pagelayout.h"
#include "recordingdevice.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {
// Letter at 72 dpi: the block is the page less 100 pixels each way.
constexpr int W = 512;
constexpr int H = 692;
// The tests below read the body's left edge (65) and the block's top (45) from this style, and
// expect 10-point body text.
const pagelayout::Style Style{QStringLiteral("Geneva"), 10, 65, 45};

// The outcome of one print run: the pages started, every text drawn, and whether the layout
// reported success.
struct Printed {
    int pages = 0;
    QList<DrawnText> texts;
    bool complete = false; // what the layout answered
};

// Each call uses a fresh device, so pages start at 1. The layout's page requests go to the device,
// which refuses them past pageLimit. The painter is ended before the device's page count and texts
// are copied out.
Printed printCard(const QString &headline, const QString &text, const pagelayout::Style &style = Style,
                  int height = H, int pageLimit = 0)
{
    RecordingDevice device;
    device.setPageLimit(pageLimit);
    QPainter painter(&device);
    const bool complete =
        pagelayout::printCard({&painter, [&device] { return device.newPage(); }}, style, headline, text, W, height)
            .ok();
    painter.end();
    return {device.pages(), device.texts(), complete};
}

Printed printList(const QStringList &headlines, int pageLimit = 0)
{
    RecordingDevice device;
    device.setPageLimit(pageLimit);
    QPainter painter(&device);
    const bool complete = pagelayout::printList({&painter, [&device] { return device.newPage(); }}, Style,
                                                QStringLiteral("Work"), headlines, W, H)
                              .ok();
    painter.end();
    return {device.pages(), device.texts(), complete};
}

// Headers are told apart from the body only by their 9-point font; the body sizes used here (10,
// 14, 16, 20) never collide with it.
QList<DrawnText> headersOf(const Printed &printed)
{
    QList<DrawnText> headers;
    for (const DrawnText &text : printed.texts) {
        if (text.font.pointSize() == 9)
            headers.append(text);
    }
    return headers;
}

QList<DrawnText> bodyOf(const Printed &printed)
{
    QList<DrawnText> body;
    for (const DrawnText &text : printed.texts) {
        if (text.font.pointSize() != 9)
            body.append(text);
    }
    return body;
}

QString lines(int count)
{
    QStringList text;
    for (int i = 1; i <= count; ++i)
        text << QStringLiteral("Line %1").arg(i);
    return text.join(QLatin1Char('\r'));
}

// The header ends 50 pixels from the right edge, its width's fraction dropped.
void verifyRightAligned(const DrawnText &header)
{
    const qreal width = QFontMetricsF(header.font).horizontalAdvance(header.text);
    // The right end sits at W + 50 = 562, the page width less 50; a header 120.7 wide is expected
    // at x = 562 - 120 = 442.
    QCOMPARE(header.baseline.x(), W + 50 - std::floor(width));
}
} // namespace

class TestPageLayout : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every measurement below uses the installed substitute
    // fonts.
    void initTestCase() { fonts::installSubstitutes(); }
    void fixedTexts();
    void cardOverThreePages();
    void cardFillingItsBlockExactly();
    void cardWithEmptyText();
    void emptyHeadline();
    void cardMargins();
    void listOnOnePage();
    void listOverSeveralPages();
    void listEndingWithAFullPage();
    void emptyList();
    void refusedPageStopsPrinting_data();
    void refusedPageStopsPrinting();
};

void TestPageLayout::fixedTexts()
{
    // The header joins the headline and the page number with an en dash; the rule is 28 em dashes
    // followed by a space.
    QCOMPARE(pagelayout::cardHeader(QStringLiteral("Soup"), 2), QStringLiteral("Soup \u2013 Page #2"));
    QCOMPARE(pagelayout::listHeader(QStringLiteral("Work"), 3), QStringLiteral("Headlines from 'Work' \u2013 Page #3"));
    QCOMPARE(pagelayout::rule(), QString(28, QChar(0x2014)) + QLatin1Char(' '));
}

void TestPageLayout::cardOverThreePages()
{
    const Printed printed = printCard(QStringLiteral("Recipes"), lines(150));
    QVERIFY(printed.complete);
    QCOMPARE(printed.pages, 3);
    const QList<DrawnText> headers = headersOf(printed);
    QCOMPARE(headers.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        const DrawnText &header = headers[n - 1];
        QCOMPARE(header.page, n);
        QCOMPARE(header.text, QStringLiteral("Recipes \u2013 Page #%1").arg(n));
        QVERIFY(header.font.italic());
        QVERIFY(!header.font.bold());
        // Card headers sit at baseline 25, inside the 45-pixel upper margin above the block.
        QCOMPARE(header.baseline.y(), 25.0);
        verifyRightAligned(header);
    }

    // Headline bold at 16 points, an empty line, then every line of the
    // text once, in order, each whole inside the block of its page.
    const QList<DrawnText> body = bodyOf(printed);
    QCOMPARE(body.first().text, QStringLiteral("Recipes"));
    QVERIFY(body.first().font.bold());
    QCOMPARE(body.first().font.pointSize(), 16);
    QCOMPARE(body.first().baseline.x(), 65.0);
    QStringList drawn;
    for (const DrawnText &text : body.mid(1)) {
        QCOMPARE(text.font.pointSize(), 10);
        QVERIFY(!text.font.bold());
        const QFontMetricsF metrics(text.font);
        // The 0.01 allowance absorbs floating-point error in baselines computed from fractional
        // font metrics.
        QVERIFY2(text.baseline.y() - metrics.ascent() >= 45 - 0.01, qPrintable(text.text));
        QVERIFY2(text.baseline.y() + metrics.descent() <= 45 + H + 0.01, qPrintable(text.text));
        drawn << text.text;
    }
    QCOMPARE(drawn.join(QLatin1Char('\r')), lines(150));
    // The empty line: the first text line sits two line heights below the headline.
    QVERIFY(body[1].baseline.y() - body[0].baseline.y() > 1.5 * QFontMetricsF(body[1].font).lineSpacing());
    // Every page but the first starts its text at the top of the block.
    for (int page = 2; page <= 3; ++page) {
        const auto first = std::find_if(body.cbegin(), body.cend(), [page](const DrawnText &t) { return t.page == page; });
        // find_if relies on pages 2 and 3 each carrying text; a page's first line has its ascent
        // touching the block top, so its baseline is 45 + ascent.
        QCOMPARE(first->baseline.y(), 45 + QFontMetricsF(first->font).ascent());
    }
}

void TestPageLayout::cardFillingItsBlockExactly()
{
    // The block's height measured on a page with room to spare: from its
    // top to the bottom of the last line, which is where the next line
    // would start.
    const QString text = lines(3);
    const QList<DrawnText> roomy = bodyOf(printCard(QStringLiteral("Exact"), text));
    QCOMPARE(roomy.last().text, QStringLiteral("Line 3"));
    const qreal lineHeight = roomy[roomy.size() - 1].baseline.y() - roomy[roomy.size() - 2].baseline.y();
    const qreal lastTop = roomy.last().baseline.y() - QFontMetricsF(roomy.last().font).ascent();
    // The line pitch comes from two consecutive baselines; adding it to the last line's top and
    // removing the margin gives the block height used. For example, a last top of 120.0 and a
    // pitch of 12.0 make filled 87.
    const qreal filled = lastTop + lineHeight - Style.upperMarg;
    // filled must be whole, or int(filled) would truncate it and the exact case below would test a
    // smaller block.
    QCOMPARE(filled, std::round(filled));

    // A block exactly that high holds it all; a pixel less moves the last line on.
    const Printed exact = printCard(QStringLiteral("Exact"), text, Style, int(filled));
    QCOMPARE(exact.pages, 1);
    QCOMPARE(bodyOf(exact).last().text, QStringLiteral("Line 3"));
    // One pixel short, the last line no longer fits, so the layout starts page 2 for it.
    const Printed tight = printCard(QStringLiteral("Exact"), text, Style, int(filled) - 1);
    QCOMPARE(tight.pages, 2);
    QCOMPARE(bodyOf(tight).last().page, 2);
    QCOMPARE(bodyOf(tight).last().text, QStringLiteral("Line 3"));
}

void TestPageLayout::cardWithEmptyText()
{
    // An empty text still yields one page with its header and headline.
    const Printed printed = printCard(QStringLiteral("Alone"), QString());
    QCOMPARE(printed.pages, 1);
    const QList<DrawnText> headers = headersOf(printed);
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers.first().text, QStringLiteral("Alone \u2013 Page #1"));
    QCOMPARE(bodyOf(printed).first().text, QStringLiteral("Alone"));
}

void TestPageLayout::emptyHeadline()
{
    const Printed printed = printCard(QString(), QStringLiteral("text"));
    QCOMPARE(printed.pages, 1);
    const DrawnText header = headersOf(printed).first();
    // With no headline, the header starts with the space before the dash, and alignment still uses
    // that text's width.
    QCOMPARE(header.text, QStringLiteral(" \u2013 Page #1"));
    verifyRightAligned(header);
}

void TestPageLayout::cardMargins()
{
    pagelayout::Style style = Style;
    style.leftMarg = 10;
    style.upperMarg = 0;
    style.textSize = 14;
    const Printed printed = printCard(QStringLiteral("Margins"), QStringLiteral("one\rtwo"), style);
    const QList<DrawnText> body = bodyOf(printed);
    QCOMPARE(body.size(), 3);
    // In both tests the headline size is the text size plus 6: 14 gives 20 here, and 10 gives 16
    // in cardOverThreePages.
    QCOMPARE(body[0].font.pointSize(), 20);
    QCOMPARE(body[2].font.pointSize(), 14);
    for (const DrawnText &text : body)
        QCOMPARE(text.baseline.x(), 10.0);
    // With upperMarg 0 the headline's top is at the page's top edge, so its baseline equals its
    // ascent.
    QCOMPARE(body[0].baseline.y(), QFontMetricsF(body[0].font).ascent());
}

void TestPageLayout::listOnOnePage()
{
    const Printed printed = printList({QStringLiteral("Apple"), QStringLiteral("Bread")});
    QCOMPARE(printed.pages, 1);
    const QList<DrawnText> headers = headersOf(printed);
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers.first().text, QStringLiteral("Headlines from 'Work' \u2013 Page #1"));
    // A one-page list puts its header at baseline 20 in upright type, unlike card headers.
    QCOMPARE(headers.first().baseline.y(), 20.0);
    QVERIFY(!headers.first().font.italic());
    verifyRightAligned(headers.first());

    QStringList body;
    for (const DrawnText &text : bodyOf(printed)) {
        QCOMPARE(text.font.pointSize(), 14);
        body << text.text;
    }
    const QString rule = pagelayout::rule();
    // List entries are bulleted and each is framed by rules, so n entries give 2n + 1 texts.
    QCOMPARE(body, QStringList({rule, QStringLiteral("\u2022 Apple"), rule, QStringLiteral("\u2022 Bread"), rule}));
}

void TestPageLayout::listOverSeveralPages()
{
    QStringList headlines;
    for (int i = 0; i < 40; ++i)
        headlines << QStringLiteral("Headline %1").arg(i, 2, 10, QLatin1Char('0'));
    const Printed printed = printList(headlines);
    QVERIFY(printed.pages >= 3);
    const QList<DrawnText> headers = headersOf(printed);
    QCOMPARE(headers.size(), printed.pages);
    for (int n = 1; n <= printed.pages; ++n) {
        const DrawnText &header = headers[n - 1];
        QCOMPARE(header.page, n);
        QCOMPARE(header.text, pagelayout::listHeader(QStringLiteral("Work"), n));
        QVERIFY(header.font.italic());
        // Only the final page puts its header at 20; every page before it uses 25.
        QCOMPARE(header.baseline.y(), n == printed.pages ? 20.0 : 25.0);
    }
    // Every headline once and in order; every page closes with a rule.
    QStringList listed;
    for (int page = 1; page <= printed.pages; ++page) {
        // The texts are wrapped in a Printed with 0 pages only to reuse bodyOf's filter.
        const QList<DrawnText> texts = bodyOf({0, printed.texts});
        QList<DrawnText> onPage;
        for (const DrawnText &text : texts) {
            if (text.page == page)
                onPage.append(text);
        }
        QCOMPARE(onPage.first().text, pagelayout::rule());
        QCOMPARE(onPage.last().text, pagelayout::rule());
        QVERIFY(onPage.last().baseline.y() <= 45 + H);
        for (const DrawnText &text : onPage) {
            // Entries are recognized by their leading bullet; mid(2) drops the bullet and the
            // space after it.
            if (text.text.startsWith(QChar(0x2022)))
                listed << text.text.mid(2);
        }
    }
    QCOMPARE(listed, headlines);
}

void TestPageLayout::listEndingWithAFullPage()
{
    // As many headlines as fill the first page of a longer list.
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("H%1").arg(i);
    const Printed longer = printList(many);
    // Page 1 of the 40-entry list shows how many entries one page holds.
    int perPage = 0;
    for (const DrawnText &text : bodyOf(longer))
        perPage += text.page == 1 && text.text.startsWith(QChar(0x2022)) ? 1 : 0;
    QVERIFY(perPage > 1);

    const Printed exact = printList(many.mid(0, perPage));
    QCOMPARE(exact.pages, 1);
    QCOMPARE(headersOf(exact).size(), 1);
    // A list that exactly fills its only page keeps baseline 25, as the non-final pages of longer
    // lists do.
    QCOMPARE(headersOf(exact).first().baseline.y(), 25.0);
}

void TestPageLayout::emptyList()
{
    // An empty list draws nothing, not even a header, yet counts as complete on the one starting
    // page.
    const Printed printed = printList({});
    QVERIFY(printed.complete);
    QCOMPARE(printed.pages, 1);
    QVERIFY(printed.texts.isEmpty());
}

void TestPageLayout::refusedPageStopsPrinting_data()
{
    QTest::addColumn<bool>("list");
    QTest::newRow("card") << false;
    QTest::newRow("list of headlines") << true;
}

void TestPageLayout::refusedPageStopsPrinting()
{
    // Three pages' worth, on a printer that gives out after two.
    QFETCH(bool, list);
    QStringList headlines;
    for (int i = 0; i < 150; ++i)
        headlines << QStringLiteral("H%1").arg(i);
    // 150 entries or lines need three pages; with a limit of 2 the device refuses the third
    // newPage and the layout reports failure.
    const Printed printed = list ? printList(headlines, 2) : printCard(QStringLiteral("Recipes"), lines(150), Style, H, 2);
    QVERIFY(!printed.complete);
    QCOMPARE(printed.pages, 2);
    // Nothing is drawn over the last page that was started.
    QCOMPARE(headersOf(printed).size(), 2);
    // The device stays on page 2 after refusing, so a third header would show up as a third
    // 9-point text on page 2; exactly two headers proves drawing stopped.
    QCOMPARE(headersOf(printed).last().page, 2);
}

QTEST_MAIN(TestPageLayout)
#include "test_pagelayout.moc"
