// Google Benchmark's console report, keeping as well the real time per iteration of each
// benchmark by its registered name, for the tables the benchmarks print after their runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// One benchmark's time per iteration over its repetitions: the median, and the fastest and
// slowest repetition when the benchmark computes them (with_spread); all three are the single
// run's time when it ran once.
struct Timing {
  double median = 0;
  double fastest = 0;
  double slowest = 0;
  long repetitions = 1;
  // The spread: (slowest - fastest) / median.
  double spread() const { return median > 0 ? (slowest - fastest) / median : 0; }
};

// Makes the benchmark run `repetitions` times whatever --benchmark_repetitions says, and
// report its fastest and slowest repetition beside the median.
benchmark::internal::Benchmark* with_spread(benchmark::internal::Benchmark* b, int repetitions);

// The seconds are the median's when repetitions are asked for, else the single run's.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  std::map<std::string, double> seconds() const;
  const std::map<std::string, Timing>& timings() const { return timings_; }

 private:
  std::map<std::string, Timing> timings_;
  std::map<std::string, bool> from_median_;
};

}  // namespace bench
