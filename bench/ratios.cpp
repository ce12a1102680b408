/*
 * Keeps the real times of the aggregate runs as a table by statistic, then by benchmark name, and
 * divides a measurement's time by its floor's. initialize puts two flags right after the program
 * name, before the user's own arguments. print reads the "median" row and, where there is one, the
 * "min" row. For example, a median of 3.0 ms against a floor of 1.5 ms prints 2.00x; with a goal
 * of 2.0 it passes.
 */
#include "ratios.h"

#include <cstdio>

namespace ratios {

void CollectingReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Only aggregate rows count, and only those without an error, keyed by aggregate_name and
        // then by function name.
        if (run.run_type == Run::RT_Aggregate && !run.error_occurred)
            realTimes[run.aggregate_name][run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
}

bool initialize(int argc, char **argv)
{
    // The argv pointers are copied so that two flags can be inserted at index 1, leaving the
    // program name first.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // ReportUnrecognizedArguments is true when arguments are left over, so the result is negated.
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

namespace {
double ratio(const CollectingReporter &reporter, const std::string &statistic, const std::string &measured,
             const std::string &floor)
{
    const auto times = reporter.realTimes.find(statistic);
    if (times == reporter.realTimes.end())
        return 0.0;
    const auto m = times->second.find(measured);
    const auto f = times->second.find(floor);
    // A missing benchmark or a floor of zero or less gives 0, which print takes as "did not run".
    if (m == times->second.end() || f == times->second.end() || f->second <= 0)
        return 0.0;
    return m->second / f->second;
}
} // namespace

void print(const CollectingReporter &reporter, const char *what, const char *floorLabel, const std::string &measured,
           const std::string &floor, double goal)
{
    const double median = ratio(reporter, "median", measured, floor);
    if (median <= 0)
        return;
    std::printf("%s / %s = %.2fx (", what, floorLabel, median);
    if (goal > 0)
        std::printf("goal <= %.1fx; ", goal);
    else
        std::printf("no goal; ");
    // Only benchmarks that keep a "min" statistic have fastest runs.
    const double fastest = ratio(reporter, "min", measured, floor);
    if (fastest > 0)
        std::printf("fastest runs %.2fx", fastest);
    else
        std::printf("median of repetitions");
    // MISSED appears only when a goal is set and the median is above it; with a goal of 2.0, a
    // median of 2.35 is missed.
    std::printf(")%s\n", goal <= 0 || median <= goal ? "" : "  MISSED");
}

} // namespace ratios
