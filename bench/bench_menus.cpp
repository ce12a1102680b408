// Opening a menu: the Text menu with the enabling rules and the font marks
// worked out first, against the same menu whose aboutToShow runs nothing.
// Also the rules alone, as every key press runs them.
#include "app/app.h"
#include "app/menu.h"
#include "app/menucommands.h"
#include "benchdata.h"
#include "browser/mainwin.h"

#include <QFile>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Builds the window on the first call and hands every benchmark that same window, with the
// register loaded and the text focused; the App made in main must already exist.
MainWin *window()
{
    static MainWin *main = [] {
        MainWin *m = static_cast<MainWin *>(static_cast<App *>(QCoreApplication::instance())->mainWindow()->widget());
        m->show();
        m->LoadRegister(FileItem(benchdata::registerPath()));
        m->editor().focusText();
        return m;
    }();
    return main;
}

QMenu *textMenu()
{
    // The third menu of the bar is taken as the Text menu, so this index must follow any change in
    // the menus' order.
    return menuOf(window())->menus().at(2);
}

void openAndClose(QMenu *menu)
{
    // popup emits aboutToShow before showing, so each iteration pays for whatever slots are
    // connected to it, plus the show and the hide.
    menu->popup(QPoint(10, 10));
    menu->hide();
}

void OpenMenuFloor(benchmark::State &state)
{
    QMenu *menu = textMenu();
    // Blocks the menu's signals until the function returns, so aboutToShow reaches no slot and
    // only showing and hiding are timed.
    const QSignalBlocker quiet(menu);
    for (auto _ : state)
        openAndClose(menu);
}

void OpenMenu(benchmark::State &state)
{
    QMenu *menu = textMenu();
    for (auto _ : state)
        openAndClose(menu);
    state.counters["fonts"] = double(menuOf(window())->fontItems().size());
}

void EnablingRules(benchmark::State &state)
{
    MainWin *main = window();
    for (auto _ : state)
        main->commands().askForRules();
}

double fastest(const std::vector<double> &times)
{
    // The least of the repetitions' times, or 0 when there are none; for 12.4, 11.8 and 12.1 it
    // gives 11.8.
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

BENCHMARK(OpenMenuFloor)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(OpenMenu)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(EnablingRules)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Keeps each benchmark's time (the fastest repetition when there are several).
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;

    // Iteration runs set a benchmark's time only until its min aggregate arrives. That aggregate
    // overwrites the time and leaves a name + "/min" mark, so later iteration runs do not replace
    // it. Failed runs store nothing, and main then reads 0.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && !times.count(name + "/min"))
                times[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                times[name] = times[name + "/min"] = run.GetAdjustedRealTime();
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
    if (!benchdata::scratch().isValid())
        qFatal("cannot create a scratch folder beside the benchmark");
    // Set before App is built, so Qt starts offscreen and home and settings point into the scratch
    // folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(benchdata::scratch().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(benchdata::scratch().filePath(QStringLiteral("config"))));
    App app(argc, argv);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Deleted while the App still exists, before it goes out of scope at return.
    if (MainWin::instance())
        delete MainWin::instance();

    const double floor = reporter.times["OpenMenuFloor"];
    // operator[] yields 0 for a failed or filtered benchmark, and this guard then skips the
    // division; OpenMenu at 30 us over a 12 us floor prints 2.50x and MISSED.
    if (floor > 0) {
        const double ratio = reporter.times["OpenMenu"] / floor;
        std::printf("open Text menu / floor = %.2fx (goal <= 2.0x)%s\n", ratio, ratio <= 2.0 ? "" : "  MISSED");
        std::printf("enabling rules alone = %.2f us a key press\n", reporter.times["EnablingRules"]);
    }
    return 0;
}
