// Report 6: the items of the periods FROM_PER to TO_PER grouped by VAT code, in CBA5 order,
// with a sub-total block after each code and the grand totals of the range.
//
// Two details of the layout are kept as users' printouts have them: the column heading that
// follows a sub-total is not the first heading (its "--RECD--" and "--PAID--" stand one
// column further left), and the "..." after the last rule starts in the last column, so that
// two of its dots wrap onto the next row.
#include "ledger/ledger.h"
#include "reports/cashbook_walk.h"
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

bool in_range(const Report& rep) {
  const long period = dbase::field_integer(PERIOD);
  return period >= rep.options().from_per && period <= rep.options().to_per;
}

void line(Report& rep, int col, const char* text) { rep.out().write(rep.out().row() + 1, col, text); }

// VAT received, net received, VAT paid and net paid at their columns of `row`.
void amounts(Report& rep, int row, const Amounts& sums) {
  OutputModel& out = rep.out();
  out.write_number(row, kVatReceivedCol, sums.vat_received, 9, 2);
  out.write_number(row, kNetReceivedCol, sums.net_received, 10, 2);
  out.write_number(row, kVatPaidCol, sums.vat_paid, 9, 2);
  out.write_number(row, kNetPaidCol, sums.net_paid, 10, 2);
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

void detail_line(Report& rep) {
  OutputModel& out = rep.out();
  rep.count_line();
  const int row = out.row() + 1;
  rep.show_field(row, 1, VAT_CODE);
  rep.show_field(row, 3, CASHREF2);
  rep.show_date(row, 10, DATE, DatePicture::kDayMonthYear);
  rep.show_field(row, 19, PERIOD);
  rep.show_field(row, 22, DETAILS);
  rep.show_field(row, 38, BANK_REC);
  amounts(rep, row, rep.accumulate_amounts());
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
  const bool walk = start_cashbook_walk(rep, CBA5);
  bool first = true;
  KeyField code(VAT_CODE);
  for (; walk && !dbase::at_eof(); dbase::skip(1)) {
    // An item outside the periods changes nothing, the previous code included.
    if (!in_range(rep)) continue;
    const long c = code.value();
    if (!first && c != rep.previous_key) {
      sub_total_block(rep);
      rep.section_totals.clear();
    }
    first = false;
    detail_line(rep);
    if (!rep.page_check()) return;
    rep.previous_key = static_cast<std::int16_t>(c);
  }
  closing_block(rep);
  rep.report_end();
}

}  // namespace reports
