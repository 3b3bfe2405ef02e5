// Google Benchmark's console report, keeping as well the real time per iteration of each
// benchmark by its registered name, for the tables the benchmarks print after their runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The seconds are the median's when repetitions are asked for, else the single run's.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::map<std::string, double>& seconds() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> from_median_;
};

}  // namespace bench
