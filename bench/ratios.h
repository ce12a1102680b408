#pragma once

// The ratios the benchmarks print: a measurement against its floor, from
// the medians (and the fastest runs) of interleaved repetitions.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ratios {

// Prints as usual and keeps each benchmark's real time by statistic
// ("median", "min").
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::map<std::string, double>> realTimes;

    void ReportRuns(const std::vector<Run> &runs) override;
};

// benchmark::Initialize with medians only and repetitions interleaved,
// unless the command line asks otherwise. False on unknown arguments.
bool initialize(int argc, char **argv);

// "what / floorLabel = 1.23x (goal <= 2.0x; fastest runs 1.10x)", with
// "  MISSED" past the goal; a goal of 0 is for information only. Nothing
// when either benchmark did not run.
void print(const CollectingReporter &reporter, const char *what, const char *floorLabel, const std::string &measured,
           const std::string &floor, double goal);

} // namespace ratios
