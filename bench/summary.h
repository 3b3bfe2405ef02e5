// After the runs: the seconds each benchmark took per iteration, gathered from the runs as
// Google Benchmark reports them, and the table of each pair, ours against SQLite's, with the
// targets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/bench_context.h"
#include "bench/collecting_reporter.h"

namespace bench {


// Prints the table of pairs and the cross-checks; returns the number of targets missed.
int print_summary(const Context& ctx, const std::map<std::string, double>& seconds);

}  // namespace bench
