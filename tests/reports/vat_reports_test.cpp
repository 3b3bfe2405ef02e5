// Reports 6 (VAT analysis) and 7 (VAT summary): whole outputs, byte for byte, for small
// fixture ledgers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using reports::ReportOptions;

// One row of a table-driven test: the ledger's records, the report to run on them with which
// options, and what must come out. The rows are filled by position, so a case that needs its own
// events must first give prompt_keys, if only as {}.
struct Case {
  const char* name;
  std::vector<Item> items;
  reports::ReportFunction report;
  ReportOptions options;
  // The closing bytes belong here too: "\f" for a report on the printer, "\n Press return" for one
  // on the screen.
  std::string expected;  // "\n" stands for CR LF
  std::vector<int> prompt_keys = {};
  // What a printer run leaves. A screen case replaces it with "stream" in the open and a "prompt"
  // before the close, which shows that the closing prompt came exactly once.
  std::vector<std::string> events = {"open 1-23x80 printer", "close"};
};

// Each case gets its own ledger and terminal, so no record, byte or event carries over to the
// next. The bytes, the events and the error count are checked separately: a wrong byte still lets
// the other two checks run, and the cases after it too.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureLedger ledger(c.items, {{"Bank Account", 1, 0}});
    // A ledger that could not be set up would make each later comparison meaningless. ASSERT
    // returns from run_cases here, so the remaining cases are skipped as well.
    ASSERT_TRUE(ledger.ok());
    FakeTerminal terminal;
    // Must be filled before the report runs, since the prompt comes during the run.
    terminal.prompt_keys.assign(c.prompt_keys.begin(), c.prompt_keys.end());
    EXPECT_TRUE(same_bytes(crlf(c.expected), run_report(c.report, c.options, &terminal)));
    EXPECT_EQ(terminal.events, c.events);
    // Holds for the empty ledger and the reversed range too: finding nothing to print must not
    // raise a library error.
    EXPECT_EQ(ledger.errors(), 0);
  }
}

// Codes 0, 1 and 5 in periods 2 and 3; the first record in CBA5 order lies in period 1, and
// an item of period 4 stands between the two items of code 1.
const std::vector<Item> kThreeCodes = {
    {"D00003", 1, "20251231", "Before range", 5, 0, 0, 0, 100, 1, 1, 0},
    {"D00001", 1, "20260105", "Scrap", 50, 0, 0, 0, 110, 2, 2, 0},
    {"100201", 1, "20260110", "Timber", 0, 0, 100, 20, 200, 2, 2, 1},
    {"100202", 1, "20260301", "Out of range", 0, 0, 999, 199.8, 200, 0, 4, 1},
    {"D00002", 1, "20260115", "Joinery work", 400, 80, 0, 0, 100, 3, 3, 1},
    {"PC0001", 2, "20260120", "Fixings", 0, 0, 10, 0.5, 200, 0, 3, 5},
};

// --- report 6 ----------------------------------------------------------------------------

const std::string kAnalysisStart = " VAT Analysis"
                                   "\n From Period  2      To Period  3"
                                   "\n V CASHREF DATE    PER  DETAILS       PD VATRECD-  --RECD-- VATPAID   --PAID--"
                                   "\n - ------ -------- -- --------------- -- -------- --------- -------- ----------";

// The rule starts one column right of the amounts, after 41 blanks against 40, because the amounts
// bring their own padding: "     0.00" is nine wide and its rule eight, so both end in column 49.
const std::string kSumRule = "\n" + blanks(41) + "-------- --------- -------- ----------";

// The block between two codes: the sub-total, then the second heading (not the first).
std::string sub_total(const char* amounts) {
  // Five rows on paper, though the report's line count rises by four, which the PAGE 12 case
  // depends on. The amounts are a ready-made string whose padding must keep the widths of the
  // columns.
  return kSumRule + "\n" + blanks(40) + amounts + kSumRule +
         "\n V CASHREF DATE    PER  DETAILS       PD VATRECD- --RECD--  VATPAID  --PAID--"
         "\n - ------ -------- -- --------------- -- -------- --------- -------- ----------";
}

// The closing block: the last code's sub-total, the grand totals and the "..." that wraps.
std::string closing(const char* last, const char* grand) {
  // The last code gets its sub-total here and not from sub_total(), as no heading may follow it. "
  // Grand Totals" is 13 wide, so 27 blanks bring the amounts to the same 40 as above. The three
  // dots start in column 80: one fits and two go to the next row.
  return kSumRule + "\n" + blanks(40) + last + kSumRule + "\n Grand Totals" + blanks(27) + grand + "\n" + blanks(41) +
         "======== ========= ======== ==========" + "\n" + blanks(79) + "." + "\n..";
}

// VAT stands before the net amount in each pair of columns, while an Item gives the net first:
// Scrap's 50, 0 prints as 0.00 and 50.00. D00003 also has code 0, but its period 1 keeps it out.
const std::string kCode0 = "\n 0 D00001 05/01/26  2 Scrap            2     0.00     50.00     0.00       0.00";
// These two lines add up to the sub-total of code 1: VAT received 80.00, received 400.00, VAT paid
// 20.00 and paid 100.00. 100202 would add 999.00 to the last if its period 4 were let in.
const std::string kCode1 = "\n 1 100201 10/01/26  2 Timber           2     0.00      0.00    20.00     100.00"
                           "\n 1 D00002 15/01/26  3 Joinery work     3    80.00    400.00     0.00       0.00";
// The 0 before the amounts is the PD column; the period is the 3 after the date.
const std::string kCode5 = "\n 5 PC0001 20/01/26  3 Fixings          0     0.00      0.00     0.50      10.00";

// The grand totals are the sums of the sub-totals: for codes 0, 1 and 5, received 50 + 400 + 0 =
// 450.00 and VAT paid 0 + 20 + 0.50 = 20.50.
TEST(VatAnalysis, WholeOutputs) {
  // Both ends of the range count: Scrap lies in period 2, Fixings in period 3, and both are
  // printed.
  const ReportOptions printer = with_periods(printer_options(), 2, 3);
  // With no item in range the closing block still prints a sub-total of zeros, so an empty report
  // has the same ending as a full one. After a form feed the items simply go on: neither the
  // header nor the headings are repeated.
  run_cases({
      {"codes 0, 1 and 5: a sub-total block between codes; what lies outside the periods changes nothing",
       kThreeCodes, reports::vat_analysis, printer,
       header() + kAnalysisStart + kCode0 + sub_total("     0.00     50.00     0.00       0.00") + kCode1 +
           sub_total("    80.00    400.00    20.00     100.00") + kCode5 +
           closing("     0.00      0.00     0.50      10.00", "    80.00    450.00    20.50     110.00") + "\f"},
      {"one period: the items of other periods count in no sub-total", kThreeCodes, reports::vat_analysis,
       with_periods(printer, 2, 2),
       header() +
           " VAT Analysis"
           "\n From Period  2      To Period  2"
           "\n V CASHREF DATE    PER  DETAILS       PD VATRECD-  --RECD-- VATPAID   --PAID--"
           "\n - ------ -------- -- --------------- -- -------- --------- -------- ----------" +
           kCode0 + sub_total("     0.00     50.00     0.00       0.00") +
           "\n 1 100201 10/01/26  2 Timber           2     0.00      0.00    20.00     100.00" +
           closing("     0.00      0.00    20.00     100.00", "     0.00     50.00    20.00     100.00") + "\f"},
      {"items of code 1 alone: no empty sub-total before them",
       {{"100201", 1, "20260110", "Timber", 0, 0, 100, 20, 200, 2, 2, 1}}, reports::vat_analysis, printer,
       header() + kAnalysisStart +
           "\n 1 100201 10/01/26  2 Timber           2     0.00      0.00    20.00     100.00" +
           closing("     0.00      0.00    20.00     100.00", "     0.00      0.00    20.00     100.00") + "\f"},
      {"nothing in the range: the closing block with zeros follows the headings", kThreeCodes,
       reports::vat_analysis, with_periods(printer, 3, 2),
       header() +
           " VAT Analysis"
           "\n From Period  3      To Period  2"
           "\n V CASHREF DATE    PER  DETAILS       PD VATRECD-  --RECD-- VATPAID   --PAID--"
           "\n - ------ -------- -- --------------- -- -------- --------- -------- ----------" +
           closing("     0.00      0.00     0.00       0.00", "     0.00      0.00     0.00       0.00") + "\f"},
      {"an empty ledger on the screen: the two dots wrap, then Press return", {}, reports::vat_analysis,
       with_periods(screen_options(), 2, 3),
       header() + kAnalysisStart +
           closing("     0.00      0.00     0.00       0.00", "     0.00      0.00     0.00       0.00") +
           "\n Press return",
       {}, {"open 1-23x80 stream", "prompt", "close"}},
      // After the header (4), the range (5) and the heading (7): code 0's line makes 8, the
      // sub-total block 12 and the first line of code 1 13, more than 12.
      {"PAGE 12: the block counts four lines, so the break follows the first line of code 1", kThreeCodes,
       reports::vat_analysis, with_page(printer, 12),
       header() + kAnalysisStart + kCode0 + sub_total("     0.00     50.00     0.00       0.00") +
           "\n 1 100201 10/01/26  2 Timber           2     0.00      0.00    20.00     100.00\f"
           "\n 1 D00002 15/01/26  3 Joinery work     3    80.00    400.00     0.00       0.00" +
           sub_total("    80.00    400.00    20.00     100.00") + kCode5 +
           closing("     0.00      0.00     0.50      10.00", "    80.00    450.00    20.50     110.00") + "\f"},
  });
}

// --- report 7 ----------------------------------------------------------------------------

std::string summary_start(const char* from, const char* to) {
  // The periods come as two characters, " 2" and not "2", to match the width the report prints.
  // The title has no "\n" before it because it continues the row on which header() ends.
  return std::string(" VAT Summary") + "\n From Period " + from + "      To Period " + to +
         "\n V  VATRECD- --RECD--  VATPAID  --PAID--    Net VAT  Net Cash "
         "\n -  -------- --------- -------- ---------   -------- ----------";
}

// The rule, "Grand Totals" and, on the row below it, the six amounts; then the closing rule
// and its dot.
std::string grand_totals(const char* amounts) {
  // The rules span the four received and paid columns and leave the two net columns bare. Each is
  // 38 wide after 3 blanks, so the dot after 41 blanks stands directly behind the closing rule
  // and, unlike that of report 6, does not wrap.
  return "\n" + blanks(3) + " -------- --------- -------- ---------"
         "\n Grand Totals"
         "\n" + blanks(3) + amounts +
         "\n" + blanks(3) + " ======== ========= ========  ========"
         "\n" + blanks(41) + ".";
}

// Net is received less paid, in each line and in the totals: code 1 gives 80 - 20 = 60.00 and 400
// - 100 = 300.00, code 5 gives 0 - 0.50 = -0.50, and the totals 80 - 20.50 = 59.50.
TEST(VatSummary, WholeOutputs) {
  const ReportOptions printer = with_periods(printer_options(), 2, 3);
  // Ten lines are more than PAGE 5 allows, so a page check in this report would show up as an
  // extra prompt or form feed.
  std::vector<Item> ten_codes;
  // One receipt for each code, 1.00 net and 0.25 VAT in period 2, so the ten together give the
  // 10.00 and 2.50 of the grand totals.
  for (int code = 0; code <= 9; ++code) ten_codes.push_back({"R", 1, "20260101", "", 1, 0.25, 0, 0, 100, 0, 2, code});
  std::string ten_lines;
  // Codes stop at 9 so that each takes one column and the amounts stay aligned. Nothing is paid,
  // so the net columns repeat the received ones.
  for (int code = 0; code <= 9; ++code)
    ten_lines += "\n " + std::to_string(code) + "      0.25      1.00     0.00      0.00       0.25       1.00";
  // A code without an item in range gets no line, not a line of zeros: codes 2 to 4 are absent
  // between 1 and 5. With no lines at all, the totals follow the heading directly.
  run_cases({
      {"codes 0, 1 and 5: a line each; the first record, outside the periods, starts none", kThreeCodes,
       reports::vat_summary, printer,
       header() + summary_start(" 2", " 3") +
           "\n 0      0.00     50.00     0.00      0.00       0.00      50.00"
           "\n 1     80.00    400.00    20.00    100.00      60.00     300.00"
           "\n 5      0.00      0.00     0.50     10.00      -0.50     -10.00" +
           grand_totals("    80.00    450.00    20.50    110.00      59.50     340.00") + "\f"},
      {"codes 1 and 5 only: exactly two lines; net VAT 105.00 and, with VAT paid only, negative",
       {{"A", 1, "20260101", "", 0, 175, 0, 0, 100, 0, 2, 1},
        {"B", 1, "20260101", "", 0, 0, 0, 70, 200, 0, 3, 1},
        {"C", 1, "20260101", "", 0, 0, 0, 12, 200, 0, 3, 5}},
       reports::vat_summary, printer,
       header() + summary_start(" 2", " 3") +
           "\n 1    175.00      0.00    70.00      0.00     105.00       0.00"
           "\n 5      0.00      0.00    12.00      0.00     -12.00       0.00" +
           grand_totals("   175.00      0.00    82.00      0.00      93.00       0.00") + "\f"},
      {"nothing in the range (FROM_PER above TO_PER): the rule, Grand Totals and zeros", kThreeCodes,
       reports::vat_summary, with_periods(printer, 3, 2),
       header() + summary_start(" 3", " 2") +
           grand_totals("     0.00      0.00     0.00      0.00       0.00       0.00") + "\f"},
      {"an empty ledger", {}, reports::vat_summary, printer,
       header() + summary_start(" 2", " 3") +
           grand_totals("     0.00      0.00     0.00      0.00       0.00       0.00") + "\f"},
      {"PAGE 5 on the screen: no page prompt, only the closing Press return", ten_codes, reports::vat_summary,
       with_page(with_periods(screen_options(), 2, 3), 5),
       header() + summary_start(" 2", " 3") + ten_lines +
           grand_totals("     2.50     10.00     0.00      0.00       2.50      10.00") + "\n Press return",
       {}, {"open 1-23x80 stream", "prompt", "close"}},
      {"PAGE 0 on the printer: no form feed until the end", ten_codes, reports::vat_summary,
       with_page(printer, 0),
       header() + summary_start(" 2", " 3") + ten_lines +
           grand_totals("     2.50     10.00     0.00      0.00       2.50      10.00") + "\f"},
  });
}

}  // namespace
}  // namespace report_test
