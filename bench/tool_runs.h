// The ledger's tools on the whole ledger, each run as the user runs it (a process of its own)
// beside the ordinary command that does the same work on the same data:
//   export_csv: varnholt-export DIR --format csv beside the sqlite3 shell's .mode csv export
//     of the same rows from the peer database (the same columns in the same order, a header
//     row); both write to standard output, sent to a file in the ledger folder, and the two
//     files must hold the same bytes.
//   backup: varnholt-setup --backup DIR ARCHIVE beside tar czf ARCHIVE of the same files.
// Both run on a copy of the ledger and of the peer database in a folder of their own
// (kToolFolder): the benchmark keeps the ledger itself open under its locks, and the peer
// database under SQLite's exclusive lock.
#pragma once

#include <map>
#include <string>

#include "bench/bench_context.h"

namespace bench {

// Benchmark names: "export_csv/ours", "export_csv/sqlite", "backup/ours", "backup/tar".
constexpr const char* kExportCsv = "export_csv";
constexpr const char* kBackup = "backup";
constexpr const char* kToolFolder = "tool-run";

// Copies the ledger and the peer database (names loaded: prepare_report_peer) into
// kToolFolder and finds the programs. A program that is missing is noted and its pair is
// not run. 0, or -1 when the copies cannot be made.
int prepare_tool_runs(Context& ctx);
void register_tool_runs();
// The table of the pairs with their ratios and targets, the check that both exports hold the
// same bytes, and the archives' sizes; returns the number of targets missed.
int print_tool_summary(const Context& ctx, const std::map<std::string, double>& seconds);
// Removes the copies and the outputs.
void remove_tool_files();

}  // namespace bench
