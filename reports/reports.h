// The reports, each a function of the Report it writes into: it opens its area and writes
// its header, walks the ledger, and ends with report_end (or stops where the Report says).
// The caller has read the options into the Report and set up its terminal.
#pragma once

#include "reports/report.h"

namespace reports {

using ReportFunction = void (*)(Report&);

// 1: every item of the cash books FROM_ACC to TO_ACC, cash book by cash book, with a running
// balance per cash book and totals for the range.
void cashbook_report(Report& rep);
// 2: one line per cash book with its receipts, payments and balance, then totals.
void cashbook_summary(Report& rep);
// 5: as report 1, but only the items not yet cleared by the bank (BANK_REC not above 0).
void outstanding_report(Report& rep);

}  // namespace reports
