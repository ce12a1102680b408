// Printing all cards of a full register to a PDF file, beside the least any
// program must do for the same pages: lay each card's text out in a
// QTextDocument and draw it page by page into the same PDF, headers left out.
#include "print/cardprinting.h"
#include "app/app.h"
#include "benchdata.h"
#include "browser/mainwin.h"
#include "store/cardstring.h"
#include "store/files.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

using benchdata::registerPath;
using benchdata::scratch;

// The default page is A4: 595 x 842 at 72 dpi.
constexpr int W = 595 - 100;
// Width and height of the text area in points, each 100 short of A4: 495 by 742, used by drawCard
// as line width and page height.
constexpr int H = 842 - 100;

MainWin *window()
{
    static MainWin *main = [] {
        MainWin *m = static_cast<MainWin *>(static_cast<App *>(QCoreApplication::instance())->mainWindow()->widget());
        m->show();
        m->LoadRegister(FileItem(registerPath()));
        // Any other card count means the register did not load as expected, and the program stops
        // before timing anything.
        if (m->reg().cards().PostCnt != 999)
            qFatal("the benchmark register did not open");
        return m;
    }();
    return main;
}

QString outputPath(const char *name)
{
    return scratch().filePath(QString::fromLatin1(name));
}

// Runs pdfinfo and reads the number after "Pages:" up to the end of that line, so "Pages:    1203"
// gives 1203; with no such line, or no pdfinfo, it gives 0.
int pagesOf(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const qsizetype at = text.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? 0 : text.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

void PrintAllCards(benchmark::State &state)
{
    MainWin *main = window();
    const QString path = outputPath("all-cards.pdf");
    // Each repetition overwrites the same file, and the page count is read once, after the loop,
    // from the last one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    for (auto _ : state)
        main->findChild<CardPrinting *>()->printOn(printer, 3);
    state.counters["pages"] = pagesOf(path);
}

// The same texts in the same fonts, no header, no page rule of our own.
void drawCard(QPainter &painter, QPdfWriter &writer, const QString &cardString)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    // Laying out on the writer makes the font metrics those of the 72-dpi PDF it draws into.
    document.documentLayout()->setPaintDevice(&writer);
    document.setDefaultFont(QFont(QStringLiteral("Geneva"), 10));
    QString text = card::headline(cardString) + QStringLiteral("\n\n") + card::text(cardString);
    // CR line ends become LF, so each one breaks a line in the plain text.
    document.setPlainText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
    document.setTextWidth(W);
    // Pages needed for the laid-out height, never fewer than one: a 1600-point card gives
    // ceil(1600 / 742) = 3.
    const int pages = std::max(1, static_cast<int>(std::ceil(document.size().height() / H)));
    for (int page = 0; page < pages; ++page) {
        // The caller starts a new page between cards, so only a card's own further pages are added
        // here.
        if (page > 0)
            writer.newPage();
        painter.save();
        // Shifting up by page * H while clipping to the band from page * H to (page + 1) * H puts
        // each slice at the top of its own page; for page 1 the shift is 45 - 742 = -697.
        painter.translate(65, 45 - page * H);
        document.drawContents(&painter, QRectF(0, page * H, W, H));
        painter.restore();
    }
}

void PdfFloor(benchmark::State &state)
{
    const QStringList cards = benchdata::cardStrings();
    const QString path = outputPath("floor.pdf");
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&pdf);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            // With no margins and 72 dpi, one unit is one point, the unit that W and H use.
            writer.setResolution(72);
            QPainter painter(&writer);
            for (qsizetype i = 0; i < cards.size(); ++i) {
                if (i > 0)
                    writer.newPage();
                drawCard(painter, writer, cards[i]);
            }
        }
        // A failed save skips the benchmark, so no min is kept and main prints no ratio.
        if (!files::saveAtomically(path, pdf.data(), FileCodes{}))
            state.SkipWithError("the floor's PDF could not be written");
    }
    state.counters["pages"] = pagesOf(path);
}

double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

// One iteration for each of three repetitions, timed by the wall clock, with the fastest kept as
// "min".
BENCHMARK(PdfFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ComputeStatistics("min", fastest);
BENCHMARK(PrintAllCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ComputeStatistics("min", fastest);

// Prints as usual and keeps each benchmark's fastest real time.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> realTimes;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                realTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!scratch().isValid())
        qFatal("cannot create a scratch folder beside the benchmark");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(scratch().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch().filePath(QStringLiteral("config"))));
    App app(argc, argv);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (MainWin::instance())
        delete MainWin::instance();

    const double measured = reporter.realTimes["PrintAllCards"];
    const double floor = reporter.realTimes["PdfFloor"];
    // A floor of 0 means PdfFloor failed or did not run; 1800 ms against a 1500 ms floor prints
    // 1.20x, within the goal.
    if (floor > 0) {
        const double ratio = measured / floor;
        std::printf("print all 999 cards: %.0f ms; floor %.0f ms\n", measured, floor);
        std::printf("print / floor = %.2fx (goal <= 1.5x)%s\n", ratio, ratio <= 1.5 ? "" : "  MISSED");
    }
    return 0;
}
