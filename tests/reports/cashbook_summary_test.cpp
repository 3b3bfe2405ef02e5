// Report 2, the cash-book summary: whole outputs, and the line split by a page break.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using reports::ReportOptions;

// Sales has no cash-book number, so it gives no line in the summary.
const std::vector<Name> kNames = {{"Bank Account", 1, 0}, {"Petty Cash", 2, 0}, {"Sales", 0, 100}};

// The heading ends with a line that holds one blank. Each cash book's line starts with its own
// "\n", so this line normally stays blank; in an empty ledger the three zeros go on it, after 21
// more blanks, which puts them at column 22 as elsewhere.
const std::string kHeading = header() + " Cash Book Summary"
                             "\n CBNO DETAILS          --RECD--  --PAID--   BALANCE "
                             "\n ---- ---------------  --------- --------- ---------"
                             "\n ";

// The word and its blanks take 7 + 15 = 22 columns, the same start as the amounts of a cash book's
// line: a blank, three for the number, a blank, 15 for the name and two blanks.
std::string totals(const char* amounts) {
  return "\n" + blanks(22) + " --------- --------- ---------"
         "\n Totals" + blanks(15) + amounts +
         "\n" + blanks(22) + " ========= ========= =========";
}

// There is no list of names, as the cases share kNames, and no pause keys, as none of them has a
// pause.
struct Case {
  const char* name;
  std::vector<Item> items;
  ReportOptions options;
  std::string expected;
  std::vector<int> prompt_keys = {};
  // The default for the printer; the cases on the screen give their own list.
  std::vector<std::string> events = {"open 1-24x80 printer", "close"};
};

// The items of the two books alternate, so a line per book needs them gathered by cash book. Book
// 1 receives 60 + 30 + 10 = 100.00, VAT included, and pays 30.00; book 2 receives 50.00 and pays
// 80.00. With PAGE 7 the second book's line makes the count 8, and the break falls between its
// name and its amounts. Q at that point therefore leaves a name without figures.
std::vector<Case> cases() {
  const ReportOptions printer = printer_options();
  // Receipts of 100.00 and 50.00 and payments of 30.00 and 80.00, each in two items.
  const std::vector<Item> two_books = {
      {"A", 1, "20260101", "", 60}, {"B", 2, "20260101", "", 0, 0, 80},  {"C", 1, "20260101", "", 0, 0, 30},
      {"D", 2, "20260101", "", 50}, {"E", 1, "20260101", "", 30, 10},
  };
  return {
      {"two cash books: a line each, totals of the file", two_books, printer,
       kHeading + "\n   1 Bank Account     " "    100.00     30.00     70.00"
                  "\n   2 Petty Cash       " "     50.00     80.00    -30.00" +
           totals("    150.00    110.00     40.00") + "\f"},
      {"FROM_ACC and TO_ACC play no part", two_books, [] {
         ReportOptions o = printer_options();
         // As a range, 2 to 2 would leave Petty Cash alone; the expected output has both books and
         // the totals of both.
         o.from_acc = 2;
         o.to_acc = 2;
         return o;
       }(),
       kHeading + "\n   1 Bank Account     " "    100.00     30.00     70.00"
                  "\n   2 Petty Cash       " "     50.00     80.00    -30.00" +
           totals("    150.00    110.00     40.00") + "\f"},
      {"a single cash book: its amounts are written after the walk", {{"A", 2, "20260101", "", 12.5}}, printer,
       kHeading + "\n   2 Petty Cash       " "     12.50      0.00     12.50" + totals("     12.50      0.00     12.50") +
           "\f"},
      {"a cash book without a name", {{"A", 9, "20260101", "", 1}, {"B", 9, "20260101", "", 0, 0, 3}}, printer,
       kHeading + "\n  Not found ????      " "      1.00      3.00     -2.00" + totals("      1.00      3.00     -2.00") +
           "\f"},
      {"an empty ledger: the blank line under the heading takes three zeros", {}, printer,
       kHeading + blanks(21) + "      0.00      0.00      0.00" + totals("      0.00      0.00      0.00") + "\f"},
      {"on the printer the split line's amounts stand at column 22 of the new page's first row", two_books,
       with_page(printer, 7),
       kHeading + "\n   1 Bank Account     " "    100.00     30.00     70.00"
                  "\n   2 Petty Cash     \f" +
           blanks(22) + "     50.00     80.00    -30.00" + totals("    150.00    110.00     40.00") + "\f"},
      {"on the screen Press return ends it; REPTYPE 0 with nothing due", two_books, with_page(screen_options(), 60),
       kHeading + "\n   1 Bank Account     " "    100.00     30.00     70.00"
                  "\n   2 Petty Cash       " "     50.00     80.00    -30.00" +
           totals("    150.00    110.00     40.00") + "\n Press return",
       {}, {"open 1-24x80 stream", "prompt", "close"}},
      {"Q at the prompt that splits a line: no amounts, no totals", two_books, with_page(screen_options(), 7),
       kHeading + "\n   1 Bank Account     " "    100.00     30.00     70.00"
                  "\n   2 Petty Cash     "
                  "\n Press Return( Q Quit)"
                  "\n Press return",
       {'q'}, {"open 1-24x80 stream", "prompt", "prompt", "close"}},
  };
}

// The ledger is built anew for each case, and the events are compared as well as the bytes, since
// a key press leaves no trace of its own in the text.
TEST(CashbookSummary, WholeOutputs) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    FixtureLedger ledger(c.items, kNames);
    ASSERT_TRUE(ledger.ok());
    FakeTerminal terminal;
    terminal.prompt_keys.assign(c.prompt_keys.begin(), c.prompt_keys.end());
    EXPECT_TRUE(same_bytes(crlf(c.expected), run_report(reports::cashbook_summary, c.options, &terminal)));
    EXPECT_EQ(terminal.events, c.events);
  }
}

// PAGE 23 on the screen: line_count is 7 after the heading and grows by one as each later
// cash book's line starts, so the 18th line is the one split by the prompt; its amounts follow
// the prompt on the prompt's own row, from column 22.
TEST(CashbookSummary, Page23SplitsThe18thLine) {
  std::vector<Item> items;
  std::vector<Name> names;
  for (int book = 1; book <= 20; ++book) {
    // Each book has one receipt equal to its number, so a line with the amounts of a neighbouring
    // book would show. The totals are 1 + 2 + ... + 20 = 210.
    items.push_back({"R", book, "20260101", "", static_cast<double>(book)});
    names.push_back({"Book " + std::to_string(book), book, 0});
  }
  FixtureLedger ledger(items, names);
  ASSERT_TRUE(ledger.ok());
  std::string expected = kHeading;
  for (int book = 1; book <= 20; ++book) {
    char name[40], amounts[40];
    // The name is padded to 15, so the piece is 20 columns wide without the two blanks that
    // normally follow it; those are added separately because the break takes their place.
    std::snprintf(name, sizeof name, "\n %3d %-15s", book, ("Book " + std::to_string(book)).c_str());
    std::snprintf(amounts, sizeof amounts, "%10.2f%10.2f%10.2f", static_cast<double>(book), 0.0,
                  static_cast<double>(book));
    expected += name;
    // The 18th line brings the count to 7 + 17 = 24, above 23. The prompt text is 22 characters
    // long, so the amounts written after it start at column 22 without any filling.
    expected += book == 18 ? "\n Press Return( Q Quit)" : "  ";
    expected += amounts;
  }
  expected += totals("    210.00      0.00    210.00") + "\n Press return";
  FakeTerminal terminal;
  EXPECT_TRUE(same_bytes(crlf(expected), run_report(reports::cashbook_summary, screen_options(), &terminal)));
  // One prompt splits the line and the other is the closing Press return; the two books left after
  // the split do not fill another page.
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"open 1-24x80 stream", "prompt", "prompt", "close"}));
}

}  // namespace
}  // namespace report_test
