// Reports 1 (the cash book by cash book) and 5 (outstanding cheques and receipts): whole
// outputs, byte for byte, for small fixture ledgers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using reports::ReportOptions;

// A Name holds the text, the cash-book number and the nominal number. Sales has cash book 0, so no
// heading in this file carries it; the detail lines show a nominal account by its number alone.
const std::vector<Name> kNames = {{"Bank Account", 1, 0}, {"Petty Cash", 2, 0}, {"Sales", 0, 100}};

// Two cash books, receipts and payments, one item cleared in period 3 and one with BANK_REC -1.
const std::vector<Item> kTwoBooks = {
    {"D00500", 1, "19930305", "Joinery work", 200, 35, 0, 0, 100, 3},
    {"100201", 1, "19930310", "Timber", 0, 0, 100, 17.5, 200, 0},
    {"PC0001", 2, "19930312", "Stamps", 0, 0, 5.25, 0, 260, -1},
    {"PC0002", 2, "19930315", "Cash sale", 40, 7, 0, 0, 100, 4},
};

// The titles have no line break of their own, so a title starts where header() ends, and the range
// line that follows brings its own "\n".
constexpr const char* kTitle1 = " Cash Book Analysed under Cashbook Number";
constexpr const char* kTitle5 = " Outstanding Cheques & Receipts";

// Both numbers are passed as three characters, already right-aligned ("  0", " 99", " -1"), since
// nothing is padded here.
std::string range(const char* from, const char* to) {
  return std::string("\n From Cash Book ") + from + "  To Cash Book " + to;
}

// The five lines that open a cash book; `who` is the number and name as written.
std::string heading(const std::string& who) {
  return "\n ==================================="
         "\n Cashbook No " + who +
         "\n -----------------------------------"
         "\n CASHREF DATE    CBNO NLNO DETAILS         PD --RECD--  --PAID--   BALANCE "
         "\n ------ -------- ---- ---  --------------- -- --------- --------- ---------";
}

// The trailing blanks belong to the output: the number takes three characters, then a space, then
// the name padded to 15, so the 12 letters of Bank Account are followed by three blanks.
const std::string kBank = heading("  1 Bank Account   ");
const std::string kPetty = heading("  2 Petty Cash     ");

// `amounts` is three figures of ten characters each, run together. The word and its blanks take 7
// + 38 = 45 columns, so the first figure ends at column 55, where the first rule of nine dashes
// after 46 blanks ends too. A figure that fills its ten characters touches the one before it.
std::string totals(const char* amounts) {
  return "\n" + blanks(46) + "--------- --------- ---------"
         "\n Totals" + blanks(38) + amounts +
         "\n" + blanks(46) + "========= ========= =========";
}

// One run of one report on its own ledger. The members from prompt_keys on have defaults, so a
// case can stop after `expected` when it presses no key and has the default events; a case that
// gives events must spell out both key lists first, even if empty.
struct Case {
  const char* name;
  std::vector<Item> items;
  std::vector<Name> names;
  reports::ReportFunction report;
  ReportOptions options;
  std::string expected;  // "\n" stands for CR LF
  // Keys handed to the terminal for the prompts, in the order they are to be read. With the list
  // empty, the report goes on past its prompts, as the Page23OnTheScreen test shows.
  std::vector<int> prompt_keys = {};
  // Keys for the pause box, kept apart from the prompt keys: {'x', 'q'} passes the first pause and
  // quits at the second.
  std::vector<int> pause_keys = {};
  // The default suits report 1 on the printer. Report 5 opens 1-24x80 instead, so its cases give
  // their own list.
  std::vector<std::string> events = {"open 1-23x80 printer", "close"};
};

// Most cases share kTwoBooks, whose figures can be worked by hand. Net and VAT are added into one
// column: 200 + 35 = 235.00 received, 100 + 17.50 = 117.50 paid. The balance starts again at each
// cash book, so Petty Cash goes from -5.25 to 41.75, while the totals cover both books: 235 + 47 =
// 282.00, 117.50 + 5.25 = 122.75, and 159.25 between them. Report 5 leaves out the items with
// BANK_REC 3 and 4, so its first balance is -117.50 and its totals balance -122.75.
std::vector<Case> cases() {
  // The page check comes after a detail line, not after a heading. With PAGE 17 the count is 11
  // after the first heading, 13 after two lines and 18 after the second heading; only the line of
  // PC0001, which makes 19, is followed by the break. With PAGE 0 the count is above the limit
  // after every detail line. The form feed that ends a printed report has no pause before it, so
  // PAUSE 1 with PAGE 17 gives a single "pause" event.
  const ReportOptions printer = printer_options();
  // On the screen a break is a prompt in the text instead of a form feed. With PAGE 12 the second
  // detail line makes the count 13, so Q is read there, before Petty Cash begins. Quitting skips
  // the totals but not the closing Press return, hence two "prompt" events.
  const ReportOptions screen = screen_options();
  // In the case of wide amounts the balance falls by 199999.98 a line, from -99999.99 at P1 to
  // -899999.91 at P5. P6 takes it to -1099999.89, eleven characters, which prints as ten
  // asterisks. The sum itself is kept: R1 adds 199999.98 and the balance reads -899999.91 again.
  // The paid total, 1099999.89, just fills its ten columns.
  return {
      {"report 1 on the printer: running balance per cash book, totals over both",
       kTwoBooks, kNames, reports::cashbook_report, printer,
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25"
           "\n PC0002 15 Mar 93  2   100 Cash sale        4     47.00      0.00     41.75" +
           totals("    282.00    122.75    159.25") + "\f"},
      {"report 1 on the screen: the same lines, then Press return and one key",
       kTwoBooks, kNames, reports::cashbook_report, screen,
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25"
           "\n PC0002 15 Mar 93  2   100 Cash sale        4     47.00      0.00     41.75" +
           totals("    282.00    122.75    159.25") + "\n Press return",
       {}, {}, {"open 1-23x80 stream", "prompt", "close"}},
      {"report 5: only BANK_REC not above 0 (0 and -1), summed and balanced alone",
       kTwoBooks, kNames, reports::outstanding_report, printer,
       header() + kTitle5 + range("  0", " 99") + kBank +
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50   -117.50" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25" +
           totals("      0.00    122.75   -122.75") + "\f",
       {}, {}, {"open 1-24x80 printer", "close"}},
      {"report 5: a cash book whose items have all cleared keeps its heading and adds nothing",
       {{"D00001", 1, "20260102", "Cleared", 10, 0, 0, 0, 100, 5},
        {"D00002", 1, "20260103", "Cleared too", 0, 0, 4, 0, 100, 5},
        {"PC0001", 2, "20260104", "Open", 0, 0, 2.5, 0, 100, 0}},
       kNames, reports::outstanding_report, printer,
       header() + kTitle5 + range("  0", " 99") + kBank + kPetty +
           "\n PC0001 04 Jan 26  2   100 Open             0      0.00      2.50     -2.50" +
           totals("      0.00      2.50     -2.50") + "\f",
       {}, {}, {"open 1-24x80 printer", "close"}},
      {"FROM_ACC 3 to TO_ACC 3 with cash books 2, 3 and 4: cash book 3 alone",
       {{"A", 2, "20260101", "two", 1}, {"B", 3, "20260102", "three", 2}, {"C", 3, "20260103", "three b", 0, 0, 1},
        {"D", 4, "20260104", "four", 4}},
       {{"Cash 3", 3, 0}}, reports::cashbook_report, with_range(printer, 3, 3),
       header() + kTitle1 + range("  3", "  3") + heading("  3 Cash 3         ") +
           "\n B      02 Jan 26  3   100 three            0      2.00      0.00      2.00"
           "\n C      03 Jan 26  3   100 three b          0      0.00      1.00      1.00" +
           totals("      2.00      1.00      1.00") + "\f"},
      {"a cash book without a name",
       {{"X1", 7, "20260101", "no name", 1.5}}, kNames, reports::cashbook_report, printer,
       header() + kTitle1 + range("  0", " 99") + heading(" Not found ????     ") +
           "\n X1     01 Jan 26  7   100 no name          0      1.50      0.00      1.50" +
           totals("      1.50      0.00      1.50") + "\f"},
      {"cash books -1 and 0 with no names at all: neither is found, 0 no more than -1",
       {{"M1", -1, "20260101", "minus one", 1}, {"Z0", 0, "20260102", "zero", 2}}, {}, reports::cashbook_report,
       with_range(printer, -1, 99),
       header() + kTitle1 + range(" -1", " 99") + heading(" Not found ????     ") +
           "\n M1     01 Jan 26 -1   100 minus one        0      1.00      0.00      1.00" +
           heading(" Not found ????     ") +
           "\n Z0     02 Jan 26  0   100 zero             0      2.00      0.00      2.00" +
           totals("      3.00      0.00      3.00") + "\f"},
      {"an empty ledger: title, range and totals of zero", {}, {}, reports::cashbook_report, printer,
       header() + kTitle1 + range("  0", " 99") + totals("      0.00      0.00      0.00") + "\f"},
      {"an empty range (FROM_ACC above TO_ACC) lists nothing", kTwoBooks, kNames, reports::cashbook_report,
       with_range(printer, 5, 2),
       header() + kTitle1 + range("  5", "  2") + totals("      0.00      0.00      0.00") + "\f"},
      {"report 5 on an empty ledger", {}, {}, reports::outstanding_report, printer,
       header() + kTitle5 + range("  0", " 99") + totals("      0.00      0.00      0.00") + "\f",
       {}, {}, {"open 1-24x80 printer", "close"}},
      {"REPTYPE 2: the plain stream, no prompt and no Press return", kTwoBooks, kNames,
       reports::cashbook_report, with_page(with_reptype(printer, 2), 0),
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25"
           "\n PC0002 15 Mar 93  2   100 Cash sale        4     47.00      0.00     41.75" +
           totals("    282.00    122.75    159.25"),
       {}, {}, {"open 1-23x80 stream", "close"}},
      {"PAGE 0 on the printer, PAUSE 0: a form feed after every detail line", kTwoBooks, kNames,
       reports::cashbook_report, with_page(printer, 0),
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00\f"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50\f" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25\f"
           "\n PC0002 15 Mar 93  2   100 Cash sale        4     47.00      0.00     41.75\f" +
           totals("    282.00    122.75    159.25") + "\f"},
      {"PAUSE 1: the pause box before each form feed", kTwoBooks, kNames, reports::cashbook_report,
       with_page(printer, 17, 1),
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25\f"
           "\n PC0002 15 Mar 93  2   100 Cash sale        4     47.00      0.00     41.75" +
           totals("    282.00    122.75    159.25") + "\f",
       {}, {}, {"open 1-23x80 printer", "pause", "close"}},
      {"Q in the pause box: the report ends with its last form feed, without totals", kTwoBooks, kNames,
       reports::cashbook_report, with_page(printer, 0, 1),
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00\f"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50\f",
       {}, {'x', 'q'}, {"open 1-23x80 printer", "pause", "pause", "close"}},
      {"Q at the screen prompt: Press return at once, without totals", kTwoBooks, kNames,
       reports::cashbook_report, with_page(screen, 12),
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50"
           "\n Press Return( Q Quit)"
           "\n Press return",
       {'Q'}, {}, {"open 1-23x80 stream", "prompt", "prompt", "close"}},
      {"records marked for deletion are reported like any other", kTwoBooks, kNames,
       [](reports::Report& rep) {
         // The mark is made inside the report function because the case table is built before the
         // loop opens a FixtureLedger; only during the run is there a table to select.
         dbase::select_table(ledger::CASHB1);
         // mark_deleted takes no record number, so the table and the record must be chosen first.
         // Record 2 is 100201, the second item of kTwoBooks, and the expected output still has its
         // line and its 117.50 in the totals.
         ASSERT_EQ(dbase::go_record(2), 0);
         // A failed ASSERT here leaves the lambda, not the test: the report is then not run, and
         // the comparison of the output fails as well.
         ASSERT_EQ(dbase::mark_deleted(), 0);
         reports::cashbook_report(rep);
       },
       printer,
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n D00500 05 Mar 93  1   100 Joinery work     3    235.00      0.00    235.00"
           "\n 100201 10 Mar 93  1   200 Timber           0      0.00    117.50    117.50" +
           kPetty +
           "\n PC0001 12 Mar 93  2   260 Stamps          -1      0.00      5.25     -5.25"
           "\n PC0002 15 Mar 93  2   100 Cash sale        4     47.00      0.00     41.75" +
           totals("    282.00    122.75    159.25") + "\f"},
      {"amounts too wide for ten columns are asterisks; negatives keep their sign", 
       {{"P1", 1, "20260101", "big", 0, 0, 99999.99, 0}, {"P2", 1, "20260101", "big", 0, 0, 99999.99, 99999.99},
        {"P3", 1, "20260101", "big", 0, 0, 99999.99, 99999.99}, {"P4", 1, "20260101", "big", 0, 0, 99999.99, 99999.99},
        {"P5", 1, "20260101", "big", 0, 0, 99999.99, 99999.99}, {"P6", 1, "20260101", "big", 0, 0, 99999.99, 99999.99},
        {"R1", 1, "20260101", "back", 99999.99, 99999.99}},
       kNames, reports::cashbook_report, printer,
       header() + kTitle1 + range("  0", " 99") + kBank +
           "\n P1     01 Jan 26  1   100 big              0      0.00  99999.99 -99999.99"
           "\n P2     01 Jan 26  1   100 big              0      0.00 199999.98-299999.97"
           "\n P3     01 Jan 26  1   100 big              0      0.00 199999.98-499999.95"
           "\n P4     01 Jan 26  1   100 big              0      0.00 199999.98-699999.93"
           "\n P5     01 Jan 26  1   100 big              0      0.00 199999.98-899999.91"
           "\n P6     01 Jan 26  1   100 big              0      0.00 199999.98**********"
           "\n R1     01 Jan 26  1   100 back             0 199999.98      0.00-899999.91" +
           totals(" 199999.981099999.89-899999.91") + "\f"},
  };
}

// Each case gets a new ledger and a new terminal, so neither records nor events carry over from
// one case to the next.
TEST(CashbookReports, WholeOutputs) {
  for (const Case& c : cases()) {
    // Adds the case's name to any failure in this pass of the loop; without it the failures of
    // different cases would point to the same lines.
    SCOPED_TRACE(c.name);
    FixtureLedger ledger(c.items, c.names);
    // This ends the whole test, later cases included, as a report on a ledger that was not set up
    // would say nothing. The EXPECT checks below let the remaining cases run.
    ASSERT_TRUE(ledger.ok());
    FakeTerminal terminal;
    terminal.prompt_keys.assign(c.prompt_keys.begin(), c.prompt_keys.end());
    terminal.pause_keys.assign(c.pause_keys.begin(), c.pause_keys.end());
    EXPECT_TRUE(same_bytes(crlf(c.expected), run_report(c.report, c.options, &terminal)));
    // The whole list is compared, so a prompt too many, one too few or one in another order fails
    // even when the text is right.
    EXPECT_EQ(terminal.events, c.events);
    // Checked after the run, while the ledger still exists, so that errors met during the report
    // count too.
    EXPECT_EQ(ledger.errors(), 0);
  }
}

// The running balance in a long listing, formatted here with printf as a second opinion.
std::string receipt_line(int i, double balance) {
  // The text has a fixed shape that fits in 96 bytes. "Receipt " and the number in seven columns
  // fill the 15 characters of the details, and the two blanks after the reference are the padding
  // of its sixth character and the separator.
  char line[96];
  std::snprintf(line, sizeof line, "\n R%04d  01 Jan 26  1   100 Receipt %-7d  0     10.00      0.00%10.2f", i, i,
                balance);
  return line;
}

// PAGE 23 on the screen: after the 4 header lines, the range line (6) and the heading block
// (11), the 13th detail line brings line_count to 24 and is followed by the prompt; the next
// page counts from 1, so the prompt comes again 23 lines later.
TEST(CashbookReports, Page23OnTheScreen) {
  std::vector<Item> items;
  // The zeros keep the references at five characters, R0001 to R0040, so that their order as text
  // is also their order as numbers. Each item receives 10 and leaves the rest to the defaults.
  for (int i = 1; i <= 40; ++i) items.push_back({"R" + std::string(i < 10 ? "000" : "00") + std::to_string(i), 1,
                                                 "20260101", "Receipt " + std::to_string(i), 10});
  FixtureLedger ledger(items, kNames);
  ASSERT_TRUE(ledger.ok());
  FakeTerminal terminal;
  std::string expected = header() + kTitle1 + range("  0", " 99") + kBank;
  for (int i = 1; i <= 40; ++i) {
    expected += receipt_line(i, 10.0 * i);
    if (i == 13 || i == 13 + 23) expected += "\n Press Return( Q Quit)";
  }
  expected += totals("    400.00      0.00    400.00") + "\n Press return";
  EXPECT_TRUE(same_bytes(crlf(expected), run_report(reports::cashbook_report, screen_options(), &terminal)));
  // Two of the three prompts are the page breaks; the third is the closing Press return.
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"open 1-23x80 stream", "prompt", "prompt", "prompt", "close"}));
}

// Fields stored in forms the program does not write, as another program may leave them: a
// sign apart from its digits, a third decimal, a NUL byte that ends a text, a CR inside one.
// Each line shows each field as the engine reads it, an amount rounded to its hundredths by
// the engine's rule, and the running balance and the totals are the sums of what the lines
// show.
TEST(CashbookReports, FieldsInFormsThatTheProgramDoesNotWrite) {
  // The two records are placeholders made in the ordinary way, to be overwritten in part below.
  // Cash book, date and the fields not listed in kStored keep these values.
  FixtureLedger ledger({{"A1", 1, "20260115", "x"}, {"B1", 1, "20260115", "x"}}, kNames);
  ASSERT_TRUE(ledger.ok());
  const struct {
    long record;
    const dbase::FieldHandle* field;
    // A std::string rather than a C string, so that "Tim\0ber" can be given with its length of 7
    // and keep what follows the NUL.
    std::string bytes;
  } kStored[] = {
      {1, &ledger::DETAILS, std::string("Tim\0ber", 7)}, {1, &ledger::NETRECD, "-  1.50"}, {1, &ledger::NETPAID, "  1.005"},
      {2, &ledger::DETAILS, "Line\rOne"},                {2, &ledger::NETPAID, "  1.005"},
  };
  // go_record works on the selected table, so this must come before the loop.
  dbase::select_table(ledger::CASHB1);
  for (const auto& s : kStored) {
    ASSERT_EQ(dbase::go_record(s.record), 0);
    std::string bytes = s.bytes;
    // Pads the value with blanks to the full width of the field, so that nothing of the old
    // contents is left behind it.
    bytes.resize(static_cast<std::size_t>(dbase::field_width(*s.field)), ' ');
    // Copies by length: a string copy would stop at the NUL in "Tim\0ber". The bytes go straight
    // into the record, past any formatting of the field.
    std::memcpy(dbase::field_pointer(*s.field), bytes.data(), bytes.size());
    // Stores the changed record before the loop moves on, as the next entry goes to a record
    // again, even when it is the same one.
    ASSERT_EQ(dbase::write_record(s.record), 0);
  }
  FakeTerminal terminal;
  // 1.005 shows as 1.00, since the double lies just below the half. Record 1 gives -1.50 - 1.00 =
  // -2.50 and record 2 takes it to -3.50. Summing the unrounded amounts would give 2.01 paid, not
  // the 2.00 that the two lines add up to.
  EXPECT_TRUE(same_bytes(crlf(header() + kTitle1 + range("  0", " 99") + kBank +
                              "\n A1     15 Jan 26  1   100 Tim              0     -1.50      1.00     -2.50"
                              "\n B1     15 Jan 26  1   100 Line\rOne         0      0.00      1.00     -3.50" +
                              totals("     -1.50      2.00     -3.50") + "\f"),
                         run_report(reports::cashbook_report, printer_options(), &terminal)));
  EXPECT_EQ(ledger.errors(), 0);
}

}  // namespace
}  // namespace report_test
