// Report 7: one line per VAT code over the periods FROM_PER to TO_PER, in CBA5 order, with its
// VAT and net amounts received and paid, the net VAT (VAT received less VAT paid) and the net
// cash (net received less net paid), then the grand totals. It counts no lines and makes no
// page check: the summary is never broken.
//
// The grand totals stand on the row under "Grand Totals", and their net VAT is ten wide from
// column 42 where a code's is nine wide from 43: printouts have always looked so.
#include "ledger/ledger.h"
#include "reports/control_break.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr int kVatReceivedCol = 3, kNetReceivedCol = 12, kVatPaidCol = 22, kNetPaidCol = 31;
constexpr int kNetVatCol = 43, kNetCashCol = 53;

// The four amounts of a VAT-code line or of the grand totals, on `row`.
void four_amounts(OutputModel& out, int row, const Amounts& sums) {
  out.write_amount(row, kVatReceivedCol, sums.vat_received, 9);
  out.write_amount(row, kNetReceivedCol, sums.net_received, 10);
  out.write_amount(row, kVatPaidCol, sums.vat_paid, 9);
  out.write_amount(row, kNetPaidCol, sums.net_paid, 10);
}

void complete_line(OutputModel& out, const Amounts& sums) {
  four_amounts(out, out.row(), sums);
  out.write_amount(out.row(), kNetVatCol, minus(sums.vat_received, sums.vat_paid), 9);
  out.write_amount(out.row(), kNetCashCol, minus(sums.net_received, sums.net_paid), 10);
}

void start_line(Report& rep) { rep.show_field(rep.out().row() + 1, 1, VAT_CODE); }

void grand_totals(OutputModel& out, const Amounts& all) {
  out.write(out.row() + 1, 3, " -------- --------- -------- ---------");
  out.write(out.row() + 1, 1, "Grand Totals");
  four_amounts(out, out.row() + 1, all);  // on the row below the label
  out.write_amount(out.row(), 42, minus(all.vat_received, all.vat_paid), 10);
  out.write_amount(out.row(), kNetCashCol, minus(all.net_received, all.net_paid), 10);
  out.write(out.row() + 1, 3, " ======== ========= ========  ========");
  out.write(out.row() + 1, 41, ".");
}

}  // namespace

void vat_summary(Report& rep) {
  if (!rep.report_header({1, 23, 80})) return;
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), " VAT Summary");
  const int row = out.row() + 1;
  out.write(row, 1, "From Period ");
  out.write_integer(row, 13, rep.options().from_per, 2);
  out.write(row, 21, "To Period ");
  out.write_integer(row, 31, rep.options().to_per, 2);
  out.write(out.row() + 1, 1, "V  VATRECD- --RECD--  VATPAID  --PAID--    Net VAT  Net Cash ");
  out.write(out.row() + 1, 1, "-  -------- --------- -------- ---------   -------- ----------");
  const ReportOptions& o = rep.options();
  const GroupWalk walk{.index = CBA5, .key = VAT_CODE, .periods = Range{o.from_per, o.to_per}};
  // Nothing here ends the report, so the walk always goes to its end.
  walk_groups(rep, walk, {
      .complete_group = [&] { complete_line(out, rep.section_totals); },
      .start_group = [&](bool) { start_line(rep); },
      .item = [&] {
        rep.accumulate_amounts();
        return true;
      },
  });
  if (rep.records_seen > 0) complete_line(out, rep.section_totals);
  grand_totals(out, rep.report_totals);
  rep.report_end();
}

}  // namespace reports
