// The floors: the work of the reports done as plainly as this machine allows, in plain C++ over
// the raw CASHB1.DBF (no table engine, no index), timed in the same run as our reports, so
// that each report can be measured against what its work costs at least.
//
//   floor_stream: reads CASHB1.DBF from its first record to its last in large reads and sums
//     NETRECD, VATRECD, NETPAID and VATPAID (as whole hundredths) by NL_NO and by CB_NO: the
//     work of the summary reports 2, 4, 7 and T;
//   floor_report_1: a naive writer of report 1's bytes: reads the whole file, orders its
//     records by CB_NO (each cash book's in record order, as CBA3 gives them), and writes
//     every line with one snprintf (the amounts, sums kept in whole hundredths, written by a
//     small helper), into a buffer of the output model's size and on to a printer file as
//     our report 1's, emptied before each iteration. Its bytes must be report 1's: a
//     cross-check of ours by a second program written apart from it.
//
// Both read the file in every iteration; the file is in the system's cache, as our engine's
// table pages are in its own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/bench_context.h"
#include "bench/collecting_reporter.h"

namespace bench {

constexpr const char* kStreamFloor = "floor_stream";
constexpr const char* kWriterFloor = "floor_report_1";

// Reads the table's layout (and NAMES1's names) for the floors. 0, or -1 (printed) when
// CASHB1.DBF does not have the fields the floors read.
int prepare_floors(Context& ctx);
void register_floors();
// The cross-checks: the streaming pass's sums against SQLite's GROUP BY sums, and the
// naive writer's bytes against our report 1's (whose printer file `ours` names), each one
// line of `lines`; returns the number that failed.
int check_floors(const Context& ctx, const std::string& ours, std::vector<std::string>& lines);
// The path of the naive writer's printer file, and its removal.
std::string writer_floor_path();
void remove_floor_files();

}  // namespace bench
