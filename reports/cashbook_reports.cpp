// Reports 1 and 5: the cash book by cash-book number, all items or the outstanding ones.
// Both walk CASHB1 in CBA3 order over the range FROM_ACC to TO_ACC with one line layout.
#include "ledger/ledger.h"
#include "reports/control_break.h"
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

// The item's line, set in one pass at its columns.
void detail_line(Report& rep) {
  OutputModel& out = rep.out();
  rep.count_line();
  const CashbookRecord& r = rep.item();
  const Amounts item = rep.accumulate_amounts();
  const Amounts& book = rep.section_totals;
  const Cell cells[] = {
      rep.field_cell(kRefCol, r.cashref2),
      rep.date_cell(kDateCol, r.date, DatePicture::kDayMonthNameYear),
      rep.field_cell(kCashBookCol, r.cb_no),
      rep.field_cell(kNominalCol, r.nl_no),
      rep.field_cell(kDetailsCol, r.details),
      rep.field_cell(kClearedCol, r.bank_rec),
      Cell::of_amount(kReceivedCol, item.received(), 10),
      Cell::of_amount(kPaidCol, item.paid(), 10),
      Cell::of_amount(kBalanceCol, minus(book.received(), book.paid()), 10),
  };
  out.write_cells(out.row() + 1, cells);
}

void totals(Report& rep) {
  OutputModel& out = rep.out();
  out.write(out.row() + 1, 46, "--------- --------- ---------");
  rep.count_line();
  const int row = out.row() + 1;
  out.write(row, 1, "Totals");
  rep.count_line();
  const Amounts& all = rep.report_totals;
  out.write_amount(row, kReceivedCol, all.received(), 10);
  out.write_amount(row, kPaidCol, all.paid(), 10);
  out.write_amount(row, kBalanceCol, minus(all.received(), all.paid()), 10);
  rep.count_line();
  out.write(out.row() + 1, 46, "========= ========= =========");
}

void cashbook_listing(Report& rep, bool outstanding_only) {
  if (!rep.report_header({1, outstanding_only ? 24 : 23, 80})) return;
  title_and_range(rep, outstanding_only ? " Outstanding Cheques & Receipts"
                                        : " Cash Book Analysed under Cashbook Number",
                  !outstanding_only);
  const ReportOptions& o = rep.options();
  const GroupWalk walk{.index = CBA3, .key = CB_NO, .keys = Range{o.from_acc, o.to_acc},
                       .first_item_starts_group = false};
  const bool running = walk_groups(rep, walk, {
      .start_group = [&](bool) { cashbook_heading(rep); },
      .item = [&] {
        // A cleared item of report 5 is neither listed, summed nor followed by a page check,
        // but still belongs to its cash book, whose heading is not repeated.
        if (outstanding_only && rep.item().integer(rep.item().bank_rec) > 0) return true;
        detail_line(rep);
        return rep.page_check();
      },
  });
  if (!running) return;
  totals(rep);
  rep.report_end();
}

}  // namespace

void cashbook_report(Report& rep) { cashbook_listing(rep, false); }
void outstanding_report(Report& rep) { cashbook_listing(rep, true); }

}  // namespace reports
