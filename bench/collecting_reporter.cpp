#include "bench/collecting_reporter.h"

namespace bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations <= 0) continue;
    const std::string& name = run.run_name.function_name;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    if (!median && from_median_[name]) continue;
    seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    from_median_[name] = median;
  }
}

}  // namespace bench
