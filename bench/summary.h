// After the runs: the seconds each benchmark took per iteration, gathered from the runs as
// Google Benchmark reports them, and the table of each pair, ours against SQLite's, with the
// targets.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/bench_context.h"

namespace bench {

// The console report as usual, and the real time per iteration of each benchmark by its
// registered name (the median when repetitions are asked for).
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::map<std::string, double>& seconds() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> from_median_;
};

// Prints the table of pairs and the cross-checks; returns the number of targets missed.
int print_summary(const Context& ctx, const std::map<std::string, double>& seconds);

}  // namespace bench
