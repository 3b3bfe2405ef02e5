// The table printed after the runs: each command's time per run on the thousand-item and the
// million-item ledger, their ratio and the targets.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace facility_bench {

// Benchmark names are "<ledger>/<order>/<command>".
std::string benchmark_name(const std::string& ledger, const char* order, const char* command);

// Prints the table; returns the number of targets missed.
int print_summary(const std::map<std::string, double>& seconds, const std::string& small,
                  long small_items, const std::string& large, long large_items);

}  // namespace facility_bench
