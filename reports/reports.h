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

// 3: every item of the nominal accounts FROM_ACC to TO_ACC, account by account: net paid
// (dr), net received (cr) and a running balance, with each item's VAT in two more columns on
// the printer; then totals, VAT totals and grand totals.
void nominal_analysis(Report& rep);
// 4: one line per nominal account over the whole file with its dr, cr and balance, then
// totals, VAT totals and grand totals.
void nominal_summary(Report& rep);
// T: the balance of every nominal account in a dr or a cr column, the VAT paid and received,
// the balance of every cash book, and the two column totals, which are equal.
void trial_balance(Report& rep);
// 6: the items of the periods FROM_PER to TO_PER by VAT code, with a sub-total block after
// each code and grand totals.
void vat_analysis(Report& rep);
// 7: one line per VAT code over the periods FROM_PER to TO_PER with its VAT and net amounts,
// net VAT and net cash, then grand totals. Never breaks pages.
void vat_summary(Report& rep);
// 8: every item of the periods FROM_PER to TO_PER in reference order, one line each, with
// its own page rule that repeats the column heading.
void reference_report(Report& rep);
// 9: the names file three times: in name order, the cash books in number order, and the
// nominal accounts in number order.
void names_report(Report& rep);

}  // namespace reports
