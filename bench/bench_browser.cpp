// The main window's own work on a full register, each beside the least any
// program must do for the same data: opening it and choosing a tab against
// reading and decoding the file, searching against one case-insensitive scan
// of the card strings.
//
// Other work on the machine varies from moment to moment: each benchmark is
// repeated, the repetitions interleaved, and the ratios are printed for the
// medians and for the fastest runs.
#include "search/cardsearch.h"
#include "app/app.h"
#include "benchdata.h"
#include "ratios.h"
#include "browser/mainwin.h"
#include "store/cardstring.h"
#include "store/macroman.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using benchdata::readFile;
using benchdata::registerPath;
using benchdata::scratch;

// The real window, shown, with the register open.
MainWin *window()
{
    static MainWin *main = [] {
        MainWin *m = static_cast<MainWin *>(static_cast<App *>(QCoreApplication::instance())->mainWindow()->widget());
        m->show();
        m->LoadRegister(FileItem(registerPath()));
        if (m->reg().cards().PostCnt != 999)
            qFatal("the benchmark register did not open");
        return m;
    }();
    return main;
}

// A word in a good share of the cards, written in another case than there.
const QString Word = QStringLiteral("GARLIC");

void DecodeFloor(benchmark::State &state)
{
    const QString path = registerPath();
    for (auto _ : state) {
        const QString text = macroman::decode(readFile(path));
        benchmark::DoNotOptimize(text.constData());
    }
}

// The same register under a second name, so that every open replaces
// another file, as at start-up.
QString copyPath()
{
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("Register copy"));
        QFile::copy(registerPath(), p);
        return p;
    }();
    return path;
}

void openEach(benchmark::State &state, const FileItem (&items)[2])
{
    MainWin *main = window();
    int next = 0;
    for (auto _ : state) {
        main->LoadRegister(items[next]);
        next ^= 1;
        benchmark::DoNotOptimize(main->editor().shownSlot());
    }
    if (main->editor().card().headline.isEmpty())
        state.SkipWithError("no card shown after opening");
}

void OpenRegister(benchmark::State &state)
{
    openEach(state, {FileItem(registerPath()), FileItem(copyPath())});
}

// Opening the register that is open already, which reads it a second time
// after putting the shown one away.
void ReopenRegister(benchmark::State &state)
{
    openEach(state, {FileItem(registerPath()), FileItem(registerPath())});
}

void ChooseTab(benchmark::State &state)
{
    MainWin *main = window();
    // Chosen as by code: the popup's change handler runs all the same.
    auto *tabs = main->findChild<Popup *>(QStringLiteral("TabPop"));
    const int rows = tabs->rowCount();
    int row = 1;
    for (auto _ : state) {
        tabs->setListIndex(row);
        row = row + 1 < rows ? row + 1 : 1;
    }
    if (main->headlineRows() == 0)
        state.SkipWithError("choosing a tab listed nothing");
}

void ScanFloor(benchmark::State &state)
{
    const QStringList cards = benchdata::cardStrings();
    for (auto _ : state) {
        int hits = 0;
        for (const QString &cardString : cards)
            hits += cardString.contains(Word, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

void runSearch(benchmark::State &state, const QString &searchWord)
{
    MainWin *main = window();
    for (auto _ : state) {
        main->findChild<CardSearch *>()->FunctionSearch(searchWord);
    }
    state.counters["listed"] = main->headlineRows();
    state.counters["found"] = main->index().size();
    if (main->headlineRows() == 0)
        state.SkipWithError("the search found nothing");
}

void SearchWord(benchmark::State &state)
{
    runSearch(state, Word);
}

void SearchAllCards(benchmark::State &state)
{
    runSearch(state, QString(card::AllCards));
}

double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

void repeated(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(9)->MinTime(0.1)->ComputeStatistics("min", fastest);
}

BENCHMARK(DecodeFloor)->Apply(repeated);
BENCHMARK(OpenRegister)->Apply(repeated)->UseRealTime();
BENCHMARK(ReopenRegister)->Apply(repeated)->UseRealTime();
BENCHMARK(ChooseTab)->Apply(repeated);
BENCHMARK(ScanFloor)->Apply(repeated);
BENCHMARK(SearchWord)->Apply(repeated);
BENCHMARK(SearchAllCards)->Apply(repeated);

} // namespace

int main(int argc, char **argv)
{
    if (!ratios::initialize(argc, argv))
        return 1;
    if (!scratch().isValid())
        qFatal("cannot create a scratch folder beside the benchmark");
    // Headless, and the preferences the window writes stay in the scratch folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(scratch().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch().filePath(QStringLiteral("config"))));
    App app(argc, argv);
    std::printf("register: %d cards, %lld bytes\n", int(benchdata::cardStrings().size()),
                static_cast<long long>(benchdata::registerBytes().size()));

    ratios::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (MainWin::instance())
        delete MainWin::instance();

    ratios::print(reporter, "open", "floor", "OpenRegister", "DecodeFloor", 3.0);
    ratios::print(reporter, "open the open register", "floor", "ReopenRegister", "DecodeFloor", 0);
    ratios::print(reporter, "choose tab", "floor", "ChooseTab", "DecodeFloor", 0);
    ratios::print(reporter, "search word", "floor", "SearchWord", "ScanFloor", 2.0);
    ratios::print(reporter, "search all cards", "floor", "SearchAllCards", "ScanFloor", 3.0);
    return 0;
}
