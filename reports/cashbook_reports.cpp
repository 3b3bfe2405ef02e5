// Reports 1 and 5: the cash book by cash-book number, all items or the outstanding ones.
// Both walk CASHB1 in CBA3 order over the range FROM_ACC to TO_ACC with one line layout.
#include "ledger/ledger.h"
#include "reports/cashbook_walk.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

// The detail line's columns.
constexpr int kRefCol = 1, kDateCol = 8, kCashBookCol = 18, kNominalCol = 23, kDetailsCol = 27;
constexpr int kClearedCol = 43, kReceivedCol = 45, kPaidCol = 55, kBalanceCol = 65;

constexpr const char* kHeadingLines[] = {
    "===================================",
    "Cashbook No ",
    "-----------------------------------",
    "CASHREF DATE    CBNO NLNO DETAILS         PD --RECD--  --PAID--   BALANCE ",
    "------ -------- ---- ---  --------------- -- --------- --------- ---------",
};

void title_and_range(Report& rep, const char* title, bool count_last) {
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), title);
  const int row = out.row() + 1;
  out.write_len(row, 1, "From Cash Book ", 15);
  out.write_integer(row, 16, rep.options().from_acc, 3);
  rep.count_line();
  out.write_len(row, 21, "To Cash Book ", 13);
  out.write_integer(row, 34, rep.options().to_acc, 3);
  if (count_last) rep.count_line();
}

// The five lines that open a cash book, the name looked up on the second.
void cashbook_heading(Report& rep) {
  for (const char* line : kHeadingLines) {
    rep.out().write(rep.out().row() + 1, 1, line);
    if (line == kHeadingLines[1]) rep.write_cashbook_name();
    rep.count_line();
  }
}

void detail_line(Report& rep) {
  OutputModel& out = rep.out();
  rep.count_line();
  const int row = out.row() + 1;
  rep.show_field(row, kRefCol, CASHREF2);
  rep.show_date(row, kDateCol, DATE, DatePicture::kDayMonthNameYear);
  rep.show_field(row, kCashBookCol, CB_NO);
  rep.show_field(row, kNominalCol, NL_NO);
  rep.show_field(row, kDetailsCol, DETAILS);
  rep.show_field(row, kClearedCol, BANK_REC);
  const Amounts item = rep.accumulate_amounts();
  out.write_number(row, kReceivedCol, item.received(), 10, 2);
  out.write_number(row, kPaidCol, item.paid(), 10, 2);
  const Amounts& book = rep.section_totals;
  out.write_number(row, kBalanceCol, book.received() - book.paid(), 10, 2);
}

void totals(Report& rep) {
  OutputModel& out = rep.out();
  out.write(out.row() + 1, 46, "--------- --------- ---------");
  rep.count_line();
  const int row = out.row() + 1;
  out.write(row, 1, "Totals");
  rep.count_line();
  const Amounts& all = rep.report_totals;
  out.write_number(row, kReceivedCol, all.received(), 10, 2);
  out.write_number(row, kPaidCol, all.paid(), 10, 2);
  out.write_number(row, kBalanceCol, all.received() - all.paid(), 10, 2);
  rep.count_line();
  out.write(out.row() + 1, 46, "========= ========= =========");
}

void cashbook_listing(Report& rep, bool outstanding_only) {
  if (!rep.report_header({1, outstanding_only ? 24 : 23, 80})) return;
  title_and_range(rep, outstanding_only ? " Outstanding Cheques & Receipts"
                                        : " Cash Book Analysed under Cashbook Number",
                  !outstanding_only);
  const long from = rep.options().from_acc, to = rep.options().to_acc;
  const bool walk = start_cashbook_walk(rep, CBA3, from);
  KeyField cash_book(CB_NO);
  for (; walk && !dbase::at_eof(); dbase::skip(1)) {
    const long n = cash_book.value();
    if (n < from) continue;
    if (n > to) break;
    if (n != rep.previous_key) {
      cashbook_heading(rep);
      rep.section_totals.clear();
    }
    // A cleared item of report 5 is neither listed, summed nor followed by a page check,
    // but still belongs to its cash book, whose heading is not repeated.
    if (!outstanding_only || dbase::field_integer(BANK_REC) <= 0) {
      detail_line(rep);
      if (!rep.page_check()) return;
    }
    rep.previous_key = static_cast<std::int16_t>(n);
  }
  totals(rep);
  rep.report_end();
}

}  // namespace

void cashbook_report(Report& rep) { cashbook_listing(rep, false); }
void outstanding_report(Report& rep) { cashbook_listing(rep, true); }

}  // namespace reports
