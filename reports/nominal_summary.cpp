// Report 4: one line per nominal account over the whole of CASHB1 in CBA4 order, with its
// net paid (dr), net received (cr) and balance (dr less cr), then the totals of the file.
//
// As in the cash-book summary, an account's line is started (number and name) at its first
// record and completed (amounts) when the next account begins or the walk ends, while the
// page check runs after every record: a due break falls between an account's name and its
// amounts.
#include "ledger/ledger.h"
#include "reports/control_break.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr int kDebitCol = 22, kCreditCol = 32, kBalanceCol = 42;

void line(Report& rep, const char* text) {
  rep.out().write(rep.out().row() + 1, 1, text);
  rep.count_line();
}

// dr, cr and dr - cr on the current row.
void amounts(Report& rep, Hundredths debit, Hundredths credit) {
  OutputModel& out = rep.out();
  const int row = out.row();
  out.write_amount(row, kDebitCol, debit, 10);
  out.write_amount(row, kCreditCol, credit, 10);
  out.write_amount(row, kBalanceCol, minus(debit, credit), 10);
}

void start_line(Report& rep) {
  rep.out().write(rep.out().row() + 1, 1, "");
  rep.write_nominal_name();
}

void totals(Report& rep) {
  OutputModel& out = rep.out();
  const Amounts& all = rep.report_totals;
  out.write(out.row() + 1, kDebitCol, " --------- --------- ---------");
  rep.count_line();
  line(rep, "Totals");
  amounts(rep, all.net_paid, all.net_received);
  rep.count_line();
  line(rep, "VAT Totals");
  out.write_amount(out.row(), kDebitCol, all.vat_paid, 10);
  out.write_amount(out.row(), kCreditCol, all.vat_received, 10);
  out.write(out.row() + 1, kDebitCol, " --------- --------- ---------");
  rep.count_line();
  out.write(out.row() + 1, 1, "Grand Totals");
  amounts(rep, all.paid(), all.received());
  out.write(out.row() + 1, kDebitCol, " ========= ========= =========");
}

}  // namespace

void nominal_summary(Report& rep) {
  if (!rep.report_header({1, 24, 80})) return;
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), " Cash Book Nominal Ledger Summary");
  line(rep, "NLNO DETAILS          ---dr---  ---cr---   BALANCE ");
  line(rep, "---- ---------------  --------- --------- ---------");
  line(rep, "");
  const bool running = walk_groups(rep, {.index = CBA4, .key = NL_NO}, {
      .complete_group = [&] { amounts(rep, rep.section_totals.net_paid, rep.section_totals.net_received); },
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
  amounts(rep, rep.section_totals.net_paid, rep.section_totals.net_received);
  totals(rep);
  rep.report_end();
}

}  // namespace reports
