// The table printed after the runs: each command's time per run on the thousand-item and the
// million-item ledger, their ratio and the targets.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace facility_bench {

// The console report as usual, and each benchmark's real time per iteration by name (the
// median when repetitions are asked for).
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::map<std::string, double>& seconds() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> from_median_;
};

// Benchmark names are "<ledger>/<order>/<command>".
std::string benchmark_name(const std::string& ledger, const char* order, const char* command);

// Prints the table; returns the number of targets missed.
int print_summary(const std::map<std::string, double>& seconds, const std::string& small,
                  long small_items, const std::string& large, long large_items);

}  // namespace facility_bench
