// The report benchmarks: reports 1, 2 and 5 (report_peer.h) and 3, 4, T, 6 and 7
// (report_peer_ledger.h) written to a printer file by us and by SQLite on the same rows in the
// same run, report 8 by us alone, and what each of ours needs in memory; each of ours is also
// measured against its floor (floors.h).
#pragma once

#include <map>
#include <string>

#include "bench/bench_context.h"
#include "bench/collecting_reporter.h"
#include "reports/report.h"

namespace bench {

// Benchmark names: "report_1/ours", "report_1/sqlite", and so on.
constexpr int kReportPage = 60;  // the printer's page length in both sides' runs
// Each report and each floor runs this many times (whatever --benchmark_repetitions says),
// so that a median and its spread can be shown.
constexpr int kReportRepetitions = 9;

// What both sides run with: cash books 0 to 99, PAGE 60, no pause, the printer; the header's
// date and time are fixtures::report_time(), so that both write the same bytes.
reports::ReportOptions report_options();

// Loads the names beside cashb and prints the reports' query plans (a plan that sorts, or
// that does not use CBA3, is noted). 0 or -1.
int prepare_report_peer(Context& ctx);
void register_reports();
// After the timed runs: each report once more, with the most the heap rose over the run
// (the engine's caches are warm by then, so the rise is what the report itself holds).
void measure_report_memory();
// The table of the pairs with their ratios, the memory and the targets, the check that both
// sides wrote the same bytes, and the table of our reports against their floors; returns the
// number of targets missed and of checks failed.
int print_report_summary(Context& ctx, const std::map<std::string, Timing>& timings);
// Our report 1's printer file, for the floor's cross-check.
std::string our_report_1_path();
void remove_report_files();

}  // namespace bench
