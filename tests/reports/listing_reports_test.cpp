// Reports 8 (transactions by reference) and 9 (names): whole outputs, byte for byte, for small
// fixture ledgers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using reports::ReportOptions;

// Shared by both reports. Report 8's cases give no names and report 9's give no items, since
// neither output shows anything of the other file.
struct Case {
  const char* name;
  std::vector<Item> items;
  std::vector<Name> names;
  reports::ReportFunction report;
  ReportOptions options;
  std::string expected;  // "\n" stands for CR LF
  std::vector<int> prompt_keys = {};
  std::vector<int> pause_keys = {};
  // Both reports open 0-23x121, so only the cases on the screen, with REPTYPE 2 or with a pause
  // need a list of their own.
  std::vector<std::string> events = {"open 0-23x121 printer", "close"};
};

// Runs each case on its own ledger and terminal. It returns nothing, as the ASSERT macros need a
// void function.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureLedger ledger(c.items, c.names);
    // A failure leaves run_cases and with it the remaining cases; the checks after the run do not
    // stop the loop.
    ASSERT_TRUE(ledger.ok());
    FakeTerminal terminal;
    terminal.prompt_keys.assign(c.prompt_keys.begin(), c.prompt_keys.end());
    terminal.pause_keys.assign(c.pause_keys.begin(), c.pause_keys.end());
    EXPECT_TRUE(same_bytes(crlf(c.expected), run_report(c.report, c.options, &terminal)));
    EXPECT_EQ(terminal.events, c.events);
    EXPECT_EQ(ledger.errors(), 0);
  }
}

// --- report 8 ----------------------------------------------------------------------------

const std::string kPageHeading =
    "\nRef    CB DATE     Per V Net Recd VAT Recd Net Paid VAT Paid Nom Rec Detail "
    "\n------ -- -------- --  - -------- -------- -------- -------- --- --  -----------";

// The periods are passed as two characters, right-aligned (" 2", "12"). The page heading is kept
// apart in kPageHeading because it is written again after a page break, while the title and the
// period line are not.
std::string reference_start(const char* from, const char* to) {
  return header() + " Cashbook Summary Under Reference code." +
         "\n===========================================================" + "\n From Period " + from +
         "      To Period " + to + kPageHeading;
}

// In CBA2 order: 100201, A00001 (period 1, outside the range 2 to 3), D00001.
const std::vector<Item> kThreeRefs = {
    {"D00001", 2, "20260105", "Scrap", 50, 0, 0, 0, 110, 0, 3, 0},
    {"100201", 1, "20260110", "Oak staircase A", 0, 0, 100, 20, 200, 2, 2, 1},
    {"A00001", 1, "20251201", "Early", 1, 0, 0, 0, 100, 1, 1, 0},
};

// Twelve items in period 2 and one in period 5, for the page rule.
std::vector<Item> twelve_refs() {
  // The references run from R00001 to R00012, so their order as text is the order of the dates and
  // numbers, and item i is line i of the report.
  std::vector<Item> items;
  for (int i = 1; i <= 12; ++i) {
    char ref[8], date[9];
    std::snprintf(ref, sizeof ref, "R%05d", i);
    std::snprintf(date, sizeof date, "202601%02d", i);
    // The fields after the nominal number are the reconciliation, the period and the V column. V
    // is a single digit on the line, hence i % 10: items 10, 11 and 12 show 0, 1 and 2.
    items.push_back({ref, 1, date, "Item number " + std::to_string(i), 1.5 * i, 0, 0, 0, 100, 0, 2, i % 10});
  }
  // R00000 sorts ahead of the twelve but lies outside periods 2 to 3. It must neither be written
  // nor counted: if it added to the line count, the first break would come after two lines instead
  // of three.
  items.push_back({"R00000", 1, "20260101", "Outside", 0, 0, 1, 0, 100, 0, 5, 0});
  return items;
}

// Item i of twelve_refs() as the report writes it on the screen, through printf.
std::string twelve_line(int i) {
  // The precision in %-11.11s cuts the details as the screen does. "Item number" is exactly 11
  // characters, so the number itself is lost and the twelve lines end alike.
  char line[96];
  std::snprintf(line, sizeof line, "\nR%05d  1 %02d/01/26  2  %d %8.2f %8.2f %8.2f %8.2f 100  0 %-11.11s", i, i, i % 10,
                1.5 * i, 0.0, 0.0, 0.0, ("Item number " + std::to_string(i)).c_str());
  return line;
}

// Both ends are included: twelve_lines(4, 11) is the eight lines of the second page.
std::string twelve_lines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += twelve_line(i);
  return out;
}

TEST(ReferenceReport, WholeOutputs) {
  // Periods 2 to 3 leave out A00001 (period 1) of kThreeRefs and R00000 (period 5) of the twelve.
  const ReportOptions printer = with_periods(printer_options(), 2, 3);
  const ReportOptions screen = with_page(with_periods(screen_options(), 2, 3), 10);
  // The printed form of the twelve lines is made from the screen form, with the page breaks of
  // PAGE 10 put in. The case that quits in the pause box reuses the part before the first form
  // feed.
  const std::string printed_twelve = [] {
    std::string out;
    for (int i = 1; i <= 12; ++i) {
      std::string line = twelve_line(i);
      // On the printer the details stand in full, 15 characters.
      line.replace(line.size() - 11, 11, ("Item number " + std::to_string(i) + "   ").substr(0, 15));
      out += line;
      if (i == 3 || i == 11) out += "\f" + kPageHeading;
    }
    return out;
  }();
  // The report has no totals, so a run that finds nothing ends right after its heading. The form
  // feed that closes a printed report comes without a pause: PAGE 10 with PAUSE 1 has two "pause"
  // events for three form feeds. REPTYPE 2 ends each line after the reconciliation number and
  // writes neither form feed nor prompt at the end.
  run_cases({
      {"on the printer: every field, the full 15 characters of the details; nothing outside the periods",
       kThreeRefs, {}, reports::reference_report, printer,
       reference_start(" 2", " 3") +
           "\n100201  1 10/01/26  2  1     0.00     0.00   100.00    20.00 200  2 Oak staircase A"
           "\nD00001  2 05/01/26  3  0    50.00     0.00     0.00     0.00 110  0 Scrap          "
           "\f"},
      {"on the screen: the details cut to 11 characters", kThreeRefs, {}, reports::reference_report,
       with_periods(screen_options(), 2, 3),
       reference_start(" 2", " 3") +
           "\n100201  1 10/01/26  2  1     0.00     0.00   100.00    20.00 200  2 Oak stairca"
           "\nD00001  2 05/01/26  3  0    50.00     0.00     0.00     0.00 110  0 Scrap      "
           "\n Press return",
       {}, {}, {"open 0-23x121 stream", "prompt", "close"}},
      {"REPTYPE 2: no details at all", kThreeRefs, {}, reports::reference_report, with_reptype(printer, 2),
       reference_start(" 2", " 3") +
           "\n100201  1 10/01/26  2  1     0.00     0.00   100.00    20.00 200  2"
           "\nD00001  2 05/01/26  3  0    50.00     0.00     0.00     0.00 110  0",
       {}, {}, {"open 0-23x121 stream", "close"}},
      // The heading leaves line_count at 8, so the third line makes 11; after the heading
      // written again the count is 3, so the next prompt follows eight more lines.
      {"PAGE 10 on the screen: its own prompt and the page heading again, then eight lines a page",
       twelve_refs(), {}, reports::reference_report, screen,
       reference_start(" 2", " 3") + twelve_lines(1, 3) + "\n Press return q to Quit" + kPageHeading +
           twelve_lines(4, 11) + "\n Press return q to Quit" + kPageHeading + twelve_lines(12, 12) +
           "\n Press return",
       {}, {}, {"open 0-23x121 stream", "prompt", "prompt", "prompt", "close"}},
      {"q at its prompt ends the report at once", twelve_refs(), {}, reports::reference_report, screen,
       reference_start(" 2", " 3") + twelve_lines(1, 3) + "\n Press return q to Quit" + "\n Press return",
       {'q'}, {}, {"open 0-23x121 stream", "prompt", "prompt", "close"}},
      {"PAGE 10 on the printer with PAUSE 1: the pause, a form feed, the page heading at the top",
       twelve_refs(), {}, reports::reference_report, with_page(printer, 10, 1),
       reference_start(" 2", " 3") + printed_twelve + "\f", {}, {},
       {"open 0-23x121 printer", "pause", "pause", "close"}},
      {"Q in the pause box ends it with its form feed", twelve_refs(), {}, reports::reference_report,
       with_page(printer, 10, 1), reference_start(" 2", " 3") + printed_twelve.substr(0, printed_twelve.find('\f')) + "\f",
       {}, {'Q'}, {"open 0-23x121 printer", "pause", "close"}},
      {"nothing in the periods: the heading lines only", kThreeRefs, {}, reports::reference_report,
       with_periods(printer, 6, 12), reference_start(" 6", "12") + "\f"},
      {"an empty ledger", {}, {}, reports::reference_report, printer, reference_start(" 2", " 3") + "\f"},
  });
}

// --- report 9 ----------------------------------------------------------------------------

const std::string kNamesStart = header() +
                                "\n  Names Under Name Order."
                                "\n ========================="
                                "\n  Names          CBNO NLNO"
                                "\n =========================";
// The first "\n" ends the last line of the first list and the second leaves a blank row. This
// heading is written even when there are no names, and it is not repeated after a page break.
const std::string kSecondHeading = "\n\n  Names          CBNO NLNO"
                                   "\n ------------------------";

// A name that is both a cash book and a nominal account, one of each, and one that is neither.
const std::vector<Name> kFourNames = {
    {"Zeta Both", 1, 100}, {"Alpha Nominal", 0, 200}, {"Petty Cash", 2, 0}, {"Memo only", 0, 0}};

// The four names cover the combinations of having and lacking each number. The second list runs by
// number, not by name: cash books 1 and 2, then nominal accounts 100 and 200, which is why Zeta
// Both comes before Petty Cash and again before Alpha Nominal. Memo only, with both numbers 0,
// appears once in the whole output.
TEST(NamesReport, WholeOutputs) {
  // With PAGE 13 the first list ends at 12 and causes no break; the second heading makes 14, so
  // the prompt follows that heading directly, before any name of the second list. The four lines
  // after it start a new count and stay well under 13, which leaves the closing Press return as
  // the second "prompt" event.
  run_cases({
      {"in name order, then the cash books, then the nominal accounts: both in all three, neither in the first only",
       {}, kFourNames, reports::names_report, printer_options(),
       kNamesStart +
           "\n Alpha Nominal     0 200"
           "\n Memo only         0   0"
           "\n Petty Cash        2   0"
           "\n Zeta Both         1 100" +
           kSecondHeading +
           "\n Zeta Both         1 100"
           "\n Petty Cash        2   0"
           "\n Zeta Both         1 100"
           "\n Alpha Nominal     0 200"
           "\f"},
      {"an empty names file: the four heading lines and the second list's heading", {}, {},
       reports::names_report, printer_options(), kNamesStart + kSecondHeading + "\f"},
      // After the first list line_count is 12 and the second heading makes 14: the page check
      // after the first record of NAM2, a name that is not listed there, is already due.
      {"PAGE 13 on the screen: Press Return( Q Quit) after a record that is not listed, no heading again", {},
       kFourNames, reports::names_report, with_page(screen_options(), 13),
       kNamesStart +
           "\n Alpha Nominal     0 200"
           "\n Memo only         0   0"
           "\n Petty Cash        2   0"
           "\n Zeta Both         1 100" +
           kSecondHeading + "\n Press Return( Q Quit)" +
           "\n Zeta Both         1 100"
           "\n Petty Cash        2   0"
           "\n Zeta Both         1 100"
           "\n Alpha Nominal     0 200"
           "\n Press return",
       {}, {}, {"open 0-23x121 stream", "prompt", "prompt", "close"}},
  });
}

}  // namespace
}  // namespace report_test
