/*
 * Passes each batch of runs on to the console report, then files every usable run's time per
 * iteration under its benchmark's name. Plain runs and aggregates arrive through the same call, so
 * a flag per name records whether the stored time is already a median. The two statistics added by
 * with_spread are recognised again by their names, which must match in both places.
 */
#include "bench/collecting_reporter.h"

#include <algorithm>

namespace bench {
namespace {

double least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double most(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

benchmark::internal::Benchmark* with_spread(benchmark::internal::Benchmark* b, int repetitions) {
  return b->Repetitions(repetitions)->ComputeStatistics("fastest", least)->ComputeStatistics("slowest", most);
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations <= 0) continue;
    // The function name leaves out suffixes such as /real_time, so a lookup by the registered name
    // succeeds.
    const std::string& name = run.run_name.function_name;
    const double per_iteration = run.real_accumulated_time / static_cast<double>(run.iterations);
    Timing& t = timings_[name];
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "fastest") t.fastest = per_iteration;
      if (run.aggregate_name == "slowest") t.slowest = per_iteration;
      if (run.aggregate_name != "median") continue;
      t.repetitions = static_cast<long>(run.iterations);  // an aggregate's iterations are its repetitions
    } else if (from_median_[name]) {
      continue;
    }
    const bool median = run.run_type == Run::RT_Aggregate;
    t.median = per_iteration;
    // Each plain run replaces the one before: repetitions of 2, 3 and 5 ms leave 5 in all three
    // fields until the aggregates set fastest 2, median 3 and slowest 5.
    if (!median) t.fastest = t.slowest = per_iteration;
    from_median_[name] = median;
  }
}

std::map<std::string, double> CollectingReporter::seconds() const {
  std::map<std::string, double> out;
  for (const auto& [name, t] : timings_) out[name] = t.median;
  return out;
}

}  // namespace bench
