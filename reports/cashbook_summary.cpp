// Report 2: one line per cash book over the whole of CASHB1 in CBA3 order, with its receipts,
// payments and balance, then the totals of the file.
//
// The line of a cash book is started (number and name) at its first record and completed
// (amounts) when the next cash book begins or the walk ends. The page check runs after every
// record while line_count grows only when a line starts, so a due break falls between a cash
// book's name and its amounts: on the screen the amounts then follow the prompt on its row,
// on the printer they stand at column 22 of the new page's first row.
#include "ledger/ledger.h"
#include "reports/control_break.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr int kReceivedCol = 22, kPaidCol = 32, kBalanceCol = 42;

void line(Report& rep, const char* text) {
  rep.out().write(rep.out().row() + 1, 1, text);
  rep.count_line();
}

// The three amounts on the current row.
void amounts(Report& rep, const Amounts& sums) {
  OutputModel& out = rep.out();
  const int row = out.row();
  out.write_amount(row, kReceivedCol, sums.received(), 10);
  out.write_amount(row, kPaidCol, sums.paid(), 10);
  out.write_amount(row, kBalanceCol, minus(sums.received(), sums.paid()), 10);
}

// An empty text at column 1 of the next row, then the number and name from column 1.
void start_line(Report& rep) {
  rep.out().write(rep.out().row() + 1, 1, "");
  rep.write_cashbook_name();
}

}  // namespace

void cashbook_summary(Report& rep) {
  if (!rep.report_header({1, 24, 80})) return;
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), " Cash Book Summary");
  line(rep, "CBNO DETAILS          --RECD--  --PAID--   BALANCE ");
  line(rep, "---- ---------------  --------- --------- ---------");
  line(rep, "");
  const bool running = walk_groups(rep, {.index = CBA3, .key = CB_NO}, {
      .complete_group = [&] { amounts(rep, rep.section_totals); },
      .start_group = [&](bool first) {
        start_line(rep);
        if (!first) rep.count_line();
      },
      .item = [&] {
        rep.accumulate_amounts();
        return rep.page_check();
      },
  });
  if (!running) return;
  amounts(rep, rep.section_totals);
  out.write(out.row() + 1, kReceivedCol, " --------- --------- ---------");
  rep.count_line();
  out.write(out.row() + 1, 1, "Totals");
  rep.count_line();
  amounts(rep, rep.report_totals);
  rep.count_line();
  out.write(out.row() + 1, kReceivedCol, " ========= ========= =========");
  rep.report_end();
}

}  // namespace reports
