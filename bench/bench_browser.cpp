// The main window's own work on a full register, each beside the least any
// program must do for the same data: opening it and choosing a tab against
// reading and decoding the file, searching against one case-insensitive scan
// of the card strings.
#include "search/cardsearch.h"
#include "app/app.h"
#include "benchdata.h"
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
#include <set>
#include <string>

namespace {

using benchdata::readFile;
using benchdata::registerPath;
using benchdata::scratch;

// The real window, shown, with the register open.
MainWin *window()
{
    static MainWin *main = [] {
        MainWin *m = static_cast<App *>(QCoreApplication::instance())->mainWindow();
        m->show();
        m->LoadRegister(FileItem(registerPath()));
        if (m->Store.PostCnt != 999)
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

void OpenRegister(benchmark::State &state)
{
    MainWin *main = window();
    const FileItem item(registerPath());
    for (auto _ : state) {
        main->LoadRegister(item);
        benchmark::DoNotOptimize(main->info->text().constData());
    }
    if (main->Rubrik->fieldText().isEmpty())
        state.SkipWithError("no card shown after opening");
}

void ChooseTab(benchmark::State &state)
{
    MainWin *main = window();
    const int rows = main->TabPop->rowCount();
    int row = 1;
    for (auto _ : state) {
        main->TabPop->setListIndex(row);
        row = row + 1 < rows ? row + 1 : 1;
    }
    if (main->RubPop->rowCount() == 0)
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
    state.counters["listed"] = main->RubPop->rowCount();
    state.counters["found"] = main->index().size();
    if (main->RubPop->rowCount() == 0)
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

// With repetitions, the fastest run stands for each benchmark: on a busy
// machine the others mostly measure the machine.
double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

BENCHMARK(DecodeFloor)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(OpenRegister)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(ChooseTab)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(ScanFloor)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(SearchWord)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(SearchAllCards)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Prints as usual and keeps each benchmark's real time for the ratios.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> realTimes;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && !fastestKnown.count(name))
                realTimes[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                realTimes[name] = run.GetAdjustedRealTime();
                fastestKnown.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> fastestKnown;
};

// A goal of 0 prints the ratio for information only.
void printRatio(const CollectingReporter &reporter, const char *what, const std::string &measured,
                const std::string &floor, double goal)
{
    const auto m = reporter.realTimes.find(measured);
    const auto f = reporter.realTimes.find(floor);
    if (m == reporter.realTimes.end() || f == reporter.realTimes.end() || f->second <= 0)
        return;
    const double ratio = m->second / f->second;
    if (goal > 0)
        std::printf("%s / floor = %.2fx (goal <= %.1fx)%s\n", what, ratio, goal, ratio <= goal ? "" : "  MISSED");
    else
        std::printf("%s / floor = %.2fx (no goal)\n", what, ratio);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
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

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (MainWin::instance())
        delete MainWin::instance();

    printRatio(reporter, "open", "OpenRegister", "DecodeFloor", 3.0);
    printRatio(reporter, "choose tab", "ChooseTab", "DecodeFloor", 0);
    printRatio(reporter, "search word", "SearchWord", "ScanFloor", 2.0);
    printRatio(reporter, "search all cards", "SearchAllCards", "ScanFloor", 3.0);
    return 0;
}
