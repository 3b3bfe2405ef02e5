// The SQLite side of reports 3, 4, T, 6 and 7: written from SQLite queries on the peer
// database (table cashb with its indexes CBA2 to CBA5, table names by cashb_no and by
// nominal_no), byte for byte as the program's report functions write them to the printer:
// the listings by one ordered query each, the summaries by GROUP BY, every line by the C
// library's snprintf (bench/peer_printed.h).
//
// The page breaks are the printer's (an eject once the line count passes PAGE, counted as the
// program counts); a summary's page check is made once per group, which gives the same breaks
// for any PAGE of 1 or more. PAUSE is not looked at (nobody answers a pause in a benchmark).
#pragma once

#include <sqlite3.h>

#include <ctime>
#include <string>

#include "bench/bench_context.h"
#include "reports/report.h"

namespace bench {

// What both sides run these reports with: every nominal account (0 to 999) and every period
// (1 to 12), otherwise as report_options().
reports::ReportOptions ledger_report_options();

// Each writes the report to path (appended to). 0, or -1 when a query or a write failed.
int peer_nominal_analysis(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path);
int peer_nominal_summary(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path);
int peer_trial_balance(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path);
int peer_vat_analysis(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path);
int peer_vat_summary(sqlite3* db, const reports::ReportOptions& o, const std::tm& now, const std::string& path);

// Adds the index on nominal_no to table names (load_names makes the table) and prints the
// queries' plans; a plan that sorts, or walks another index than the report's, is noted.
// 0 or -1.
int prepare_ledger_report_peer(Context& ctx);

}  // namespace bench
