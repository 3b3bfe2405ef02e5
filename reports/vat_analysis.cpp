// Report 6: the items of the periods FROM_PER to TO_PER grouped by VAT code, in CBA5 order,
// with a sub-total block after each code and the grand totals of the range.
//
// Two details of the layout are kept as users' printouts have them: the column heading that
// follows a sub-total is not the first heading (its "--RECD--" and "--PAID--" stand one
// column further left), and the "..." after the last rule starts in the last column, so that
// two of its dots wrap onto the next row.
#include "ledger/ledger.h"
#include "reports/control_break.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr int kVatReceivedCol = 40, kNetReceivedCol = 49, kVatPaidCol = 59, kNetPaidCol = 69;

constexpr const char* kFirstHeading =
    "V CASHREF DATE    PER  DETAILS       PD VATRECD-  --RECD-- VATPAID   --PAID--";
constexpr const char* kLaterHeading =
    "V CASHREF DATE    PER  DETAILS       PD VATRECD- --RECD--  VATPAID  --PAID--";
constexpr const char* kHeadingRule =
    "- ------ -------- -- --------------- -- -------- --------- -------- ----------";
constexpr const char* kSumRule = "-------- --------- -------- ----------";
constexpr const char* kGrandRule = "======== ========= ======== ==========";
constexpr int kSumRuleCol = 41;

void line(Report& rep, int col, const char* text) { rep.out().write(rep.out().row() + 1, col, text); }

// VAT received, net received, VAT paid and net paid at their columns of `row`.
void amounts(Report& rep, int row, const Amounts& sums) {
  OutputModel& out = rep.out();
  out.write_amount(row, kVatReceivedCol, sums.vat_received, 9);
  out.write_amount(row, kNetReceivedCol, sums.net_received, 10);
  out.write_amount(row, kVatPaidCol, sums.vat_paid, 9);
  out.write_amount(row, kNetPaidCol, sums.net_paid, 10);
}

void title_and_heading(Report& rep) {
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), " VAT Analysis");
  const int row = out.row() + 1;
  out.write(row, 1, "From Period ");
  out.write_integer(row, 13, rep.options().from_per, 2);
  rep.count_line();
  out.write(row, 21, "To Period ");
  out.write_integer(row, 31, rep.options().to_per, 2);
  line(rep, 1, kFirstHeading);
  rep.count_line();
  line(rep, 1, kHeadingRule);
  rep.count_line();
}

// Between two VAT codes: the sub-total of the code that ended, and the heading again.
void sub_total_block(Report& rep) {
  line(rep, kSumRuleCol, kSumRule);
  rep.count_line();
  amounts(rep, rep.out().row() + 1, rep.section_totals);
  line(rep, kSumRuleCol, kSumRule);
  rep.count_line();
  line(rep, 1, kLaterHeading);
  rep.count_line();
  line(rep, 1, kHeadingRule);
  rep.count_line();
}

// The item's line, set in one pass at its columns.
void detail_line(Report& rep) {
  OutputModel& out = rep.out();
  rep.count_line();
  const CashbookRecord& r = rep.item();
  const Amounts item = rep.accumulate_amounts();
  const Cell cells[] = {
      rep.field_cell(1, r.vat_code),
      rep.field_cell(3, r.cashref2),
      rep.date_cell(10, r.date, DatePicture::kDayMonthYear),
      rep.field_cell(19, r.period),
      rep.field_cell(22, r.details),
      rep.field_cell(38, r.bank_rec),
      Cell::of_amount(kVatReceivedCol, item.vat_received, 9),
      Cell::of_amount(kNetReceivedCol, item.net_received, 10),
      Cell::of_amount(kVatPaidCol, item.vat_paid, 9),
      Cell::of_amount(kNetPaidCol, item.net_paid, 10),
  };
  out.write_cells(out.row() + 1, cells);
}

// The sub-total of the last code and the grand totals; line_count no longer matters.
void closing_block(Report& rep) {
  OutputModel& out = rep.out();
  line(rep, kSumRuleCol, kSumRule);
  amounts(rep, out.row() + 1, rep.section_totals);
  line(rep, kSumRuleCol, kSumRule);
  line(rep, 1, "Grand Totals");
  amounts(rep, out.row(), rep.report_totals);
  line(rep, kSumRuleCol, kGrandRule);
  line(rep, 79, "...");
}

}  // namespace

void vat_analysis(Report& rep) {
  if (!rep.report_header({1, 23, 80})) return;
  title_and_heading(rep);
  const ReportOptions& o = rep.options();
  const GroupWalk walk{.index = CBA5, .key = VAT_CODE, .periods = Range{o.from_per, o.to_per}};
  const bool running = walk_groups(rep, walk, {
      .complete_group = [&] { sub_total_block(rep); },
      .item = [&] {
        detail_line(rep);
        return rep.page_check();
      },
  });
  if (!running) return;
  closing_block(rep);
  rep.report_end();
}

}  // namespace reports
