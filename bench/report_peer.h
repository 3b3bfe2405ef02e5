// The SQLite side of the report benchmarks: reports 1, 2 and 5 written by SQLite doing the
// same work on the same rows, to the same bytes as ours.
//
//   report 1: one query ordered by cb_no over the range, its printf writing each detail line
//             but the running balance, which the loop adds as it goes (the headings, page
//             breaks and totals are the same loop's);
//   report 2: the four sums per cash book by GROUP BY cb_no, with the lines around them;
//   report 5: report 1's query filtered on bank_rec <= 0, and the cash books of the range
//             (DISTINCT cb_no) for the headings of those with nothing outstanding.
// Every query is served by index CBA3 (cb_no), as ours walks CBA3; the names come from
// table names beside cashb, by cashb_no, as ours look them up in NAM2.
#pragma once

#include <sqlite3.h>

#include <ctime>
#include <string>

#include "reports/report.h"

namespace bench {

// Copies NAMES1 into table names (with an index on cashb_no). 0 or -1.
int load_names(sqlite3* db);

// Writes the report to path (appended to) as SQLite computes it. 0, or -1 on a failure
// (printed).
int peer_cashbook_report(sqlite3* db, const reports::ReportOptions& options, const std::tm& now,
                         const std::string& path);
int peer_cashbook_summary(sqlite3* db, const reports::ReportOptions& options, const std::tm& now,
                          const std::string& path);
int peer_outstanding_report(sqlite3* db, const reports::ReportOptions& options, const std::tm& now,
                            const std::string& path);

// The queries, for their plans.
extern const char* const kPeerDetailSql;
extern const char* const kPeerOutstandingSql;
extern const char* const kPeerSummarySql;
extern const char* const kPeerBooksSql;

}  // namespace bench
