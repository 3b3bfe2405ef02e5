// Reports 3 (nominal ledger analysis), 4 (nominal ledger summary) and T (trial balance):
// whole outputs, byte for byte, for small fixture ledgers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using reports::ReportOptions;

// One report run and what it must leave behind. run_cases builds a ledger from the inputs, runs
// the report and compares bytes and terminal events. The cases are filled in by position, so one
// that needs its own events or outside must also write the members before them, which is why many
// carry a bare {} for prompt_keys.
struct Case {
  const char* name;
  // The order matters: the items become records 1, 2, 3 and so on, and
  // first_item_to_account_40_outside changes whichever comes first.
  std::vector<Item> items;
  std::vector<Name> names;
  reports::ReportFunction report;
  ReportOptions options;
  std::string expected;  // "\n" stands for CR LF
  // Answers to the prompts, in turn. An empty list does not quit: the screen cases without keys
  // run on to their closing "Press return".
  std::vector<int> prompt_keys = {};
  // The default fits a printer report 80 columns wide. Report 3 opens 121 columns, and a screen
  // run records "stream" and one "prompt" for each stop, the closing one included, so those cases
  // give their own list.
  std::vector<std::string> events = {"open 1-24x80 printer", "close"};
  void (*outside)() = nullptr;  // what another program did to the ledger before the report
};

// Gives each case a fresh ledger and terminal, so no record position or unread key carries over to
// the next. The ASSERT returns from this function: if one fixture fails to open, the cases after
// it do not run.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureLedger ledger(c.items, c.names);
    // This has to come after the fixture has written its files, which the function changes on
    // disk, and before the report reads them.
    if (c.outside) c.outside();
    ASSERT_TRUE(ledger.ok());
    FakeTerminal terminal;
    terminal.prompt_keys.assign(c.prompt_keys.begin(), c.prompt_keys.end());
    EXPECT_TRUE(same_bytes(crlf(c.expected), run_report(c.report, c.options, &terminal)));
    EXPECT_EQ(terminal.events, c.events);
    // A report can write the right bytes and still have raised a ledger error on the way, so the
    // count is checked apart from the output.
    EXPECT_EQ(ledger.errors(), 0);
  }
}

// --- report 3 ----------------------------------------------------------------------------

const std::vector<Name> kAnalysisNames = {{"Bank Account", 1, 0}, {"Sales", 0, 100}, {"Purchases", 0, 200}};

// An item on account 0, a sale, a payment of 100.00 net and 17.50 VAT then a receipt of
// 40.00 net and 7.00 VAT on one account, and an account without a name.
const std::vector<Item> kAnalysisItems = {
    {"100201", 1, "19930310", "Timber", 0, 0, 100, 17.5, 200, 0},
    {"D00501", 2, "19930312", "Joinery work", 235.5, 41.21, 0, 0, 100, 4},
    {"X00001", 1, "19930301", "Unposted", 0, 0, 5, 0, 0, 0},
    {"D00500", 1, "19930311", "Refund timber", 40, 7, 0, 0, 200, 3},
    {"X00002", 1, "19930302", "No name", 1, 0, 0, 0, 999, 0},
};

constexpr const char* kAnalysisTitle = " Cash Book Analysed under Nominal Headings";

// Both ends come already padded to three characters, as in "  0", because the report writes them
// right-aligned and nothing here pads them.
std::string analysis_range(const char* from, const char* to) {
  return std::string("\n From Account ") + from + "    To Account " + to;
}

// The five lines that open an account; `who` is the number and name as written.
std::string account_heading(const std::string& who, bool printer) {
  // The caller pads `who`: three digits, a blank and a name of 15. The last two lines are 75
  // characters long without their printer part, trailing blank included, so the VAT columns start
  // at column 75.
  return "\n ==================================="
         "\n Nominal No " + who +
         "\n -----------------------------------"
         "\n CASHREF DATE    CBNO NLNO DETAILS         PD ---dr---  ---cr---   BALANCE " +
         (printer ? "VATPAID   VATRECD" : "") +
         "\n ------ -------- ---- ---  --------------- -- --------- --------- ---------" +
         (printer ? " --------- ---------" : "");
}

// The closing block; `vat` holds the VAT paid and received of the Totals line (printer only).
std::string analysis_totals(bool printer, const char* totals, const char* vat, const char* vat_totals,
                            const char* grand) {
  // 46 blanks and three groups of nine dashes with a blank between them make 75 characters. The
  // printer's extra dashes follow at column 75 with no blank before them, unlike those in the
  // account heading.
  const std::string rule = "\n" + blanks(46) + "--------- --------- ---------" + (printer ? "--------- ---------" : "");
  // Each label and its blanks fill 45 columns (7 + 38, 11 + 34, 13 + 32), so the amounts, ten
  // characters each, start at column 45. Three of them end at column 74. The VAT line has only
  // two, so it is the same on both destinations.
  return rule + "\n Totals" + blanks(38) + totals + (printer ? vat : "") +
         "\n VAT Totals" + blanks(34) + vat_totals + rule +
         "\n Grand Totals" + blanks(32) + grand +
         "\n" + blanks(46) + "========= ========= =========" + (printer ? "========== =========" : "");
}

// The whole of report 3 over kAnalysisItems, range 0 to 999, as either destination writes it.
std::string full_analysis(bool printer) {
  // Gives the VAT columns on the printer and nothing on the screen, so that one expected text
  // serves both forms and they cannot drift apart.
  auto vat = [printer](const char* amounts) { return printer ? std::string(amounts) : std::string(); };
  // Lines come in account order, not record order. The balance adds payments and takes off
  // receipts, starting again at each account: 100.00 - 40.00 = 60.00 for account 200. Over the
  // whole report payments are 5 + 100 = 105.00 and receipts 235.50 + 40 + 1 = 276.50; with VAT of
  // 17.50 and 48.21 the grand totals are 122.50 and 324.71.
  return header() + kAnalysisTitle + analysis_range("  0", "999") +
         // Account 0 is the previous number the walk starts from: its items open no heading.
         "\n X00001 01 Mar 93  1     0 Unposted         0      5.00      0.00      5.00" + vat("      0.00      0.00") +
         account_heading("100 Sales          ", printer) +
         "\n D00501 12 Mar 93  2   100 Joinery work     4      0.00    235.50   -235.50" + vat("      0.00     41.21") +
         account_heading("200 Purchases      ", printer) +
         "\n 100201 10 Mar 93  1   200 Timber           0    100.00      0.00    100.00" + vat("     17.50      0.00") +
         "\n D00500 11 Mar 93  1   200 Refund timber    3      0.00     40.00     60.00" + vat("      0.00      7.00") +
         account_heading(" Not found ????", printer) +
         "\n X00002 02 Mar 93  1   999 No name          0      0.00      1.00     -1.00" + vat("      0.00      0.00") +
         analysis_totals(printer, "    105.00    276.50   -171.50", "     17.50     48.21", "     17.50     48.21",
                         "    122.50    324.71   -202.21") +
         (printer ? "\f" : "\n Press return");
}

TEST(NominalAnalysis, WholeOutputs) {
  const ReportOptions printer = with_range(printer_options(), 0, 999);
  // The screen cases use a page of 60 lines, longer than either output, so the only prompt is the
  // closing one. The range 150 to 250 must change the totals as well as the lines: they cover
  // account 200 alone, 100.00 + 17.50 = 117.50 against 40.00 + 7.00 = 47.00.
  run_cases({
      {"on the printer: the VAT columns, account 0 included, a running balance per account", kAnalysisItems,
       kAnalysisNames, reports::nominal_analysis, printer, full_analysis(true), {}, {"open 1-24x121 printer", "close"}},
      {"on the screen: the same lines without the VAT columns", kAnalysisItems, kAnalysisNames,
       reports::nominal_analysis, with_page(with_range(screen_options(), 0, 999), 60), full_analysis(false), {},
       {"open 1-24x121 stream", "prompt", "close"}},
      {"FROM_ACC 150 to TO_ACC 250: account 200 alone", kAnalysisItems, kAnalysisNames, reports::nominal_analysis,
       with_range(printer, 150, 250),
       header() + kAnalysisTitle + analysis_range("150", "250") + account_heading("200 Purchases      ", true) +
           "\n 100201 10 Mar 93  1   200 Timber           0    100.00      0.00    100.00     17.50      0.00"
           "\n D00500 11 Mar 93  1   200 Refund timber    3      0.00     40.00     60.00      0.00      7.00" +
           analysis_totals(true, "    100.00     40.00     60.00", "     17.50      7.00", "     17.50      7.00",
                           "    117.50     47.00     70.50") +
           "\f",
       {}, {"open 1-24x121 printer", "close"}},
      {"an empty ledger: title, range and totals of zero", {}, {}, reports::nominal_analysis, printer,
       header() + kAnalysisTitle + analysis_range("  0", "999") +
           analysis_totals(true, "      0.00      0.00      0.00", "      0.00      0.00", "      0.00      0.00",
                           "      0.00      0.00      0.00") +
           "\f",
       {}, {"open 1-24x121 printer", "close"}},
      {"an empty ledger on the screen", {}, {}, reports::nominal_analysis, with_page(with_range(screen_options(), 0, 999), 60),
       header() + kAnalysisTitle + analysis_range("  0", "999") +
           analysis_totals(false, "      0.00      0.00      0.00", "", "      0.00      0.00",
                           "      0.00      0.00      0.00") +
           "\n Press return",
       {}, {"open 1-24x121 stream", "prompt", "close"}},
  });
}

// Line by line, the screen form is the printer form cut after column 74.
TEST(NominalAnalysis, TheScreenFormIsThePrinterFormUpToColumn74) {
  // Both runs share one ledger, so the second starts from wherever the first left the tables and
  // must still give the whole report.
  FixtureLedger ledger(kAnalysisItems, kAnalysisNames);
  ASSERT_TRUE(ledger.ok());
  FakeTerminal on_printer, on_screen;
  std::string printed = run_report(reports::nominal_analysis, with_range(printer_options(), 0, 999), &on_printer);
  std::string shown = run_report(reports::nominal_analysis, with_page(with_range(screen_options(), 0, 999), 60), &on_screen);
  // The two forms end differently, so each ending is checked and then removed before the lines are
  // compared.
  ASSERT_EQ(printed.back(), '\f');
  printed.pop_back();
  // The line end belongs to the prompt. Were it left in place, the screen form would have one
  // empty line more than the printer form and the sizes would differ.
  const std::string press_return = "\r\n Press return";
  ASSERT_EQ(shown.substr(shown.size() - press_return.size()), press_return);
  shown.resize(shown.size() - press_return.size());
  // Splits at CR LF pairs only; a lone CR or LF stays in its line and would show up in the
  // comparison. "a\r\nb" gives two lines, and a pair at the very end gives an empty last line.
  auto lines = [](const std::string& bytes) {
    // Starts with one empty line so that out.back() is valid from the first byte, even for empty
    // input.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // At the last byte compare looks at the one character left, which cannot equal the pair, so
      // it does not read past the end.
      if (bytes.compare(i, 2, "\r\n") == 0) {
        out.emplace_back();
        // Steps onto the LF; the loop's own increment then passes it.
        ++i;
      } else {
        out.back() += bytes[i];
      }
    }
    return out;
  };
  const std::vector<std::string> p = lines(printed), s = lines(shown);
  // Stops the test on a mismatch, because the loop below uses one index for both vectors.
  ASSERT_EQ(p.size(), s.size());
  // Counts the printer lines that go past column 74. If the printer form lost its VAT columns, the
  // comparison in the loop would still pass; this count would not.
  int longer = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // 75 characters are columns 0 to 74. A printer line shorter than that comes back whole and
    // must then equal the screen line.
    EXPECT_EQ(s[i], p[i].substr(0, 75)) << "line " << i + 1;
    EXPECT_LE(s[i].size(), 75u) << "line " << i + 1;
    if (p[i].size() > 75) ++longer;
  }
  // 2 heading lines x 3 accounts, 5 items, and the three rules and "Totals" of the closing
  // block ("VAT Totals" has nothing more on the printer).
  EXPECT_EQ(longer, 15);
}

// --- reports 4 and T: the worked example ------------------------------------------------

const std::vector<Name> kNominalNames = {
    {"Bank Account", 1, 0}, {"Petty Cash", 2, 0}, {"Purchases", 0, 20}, {"Sales", 0, 40}, {"Sundries", 0, 30}};

// A payment of 100.00 net and 17.50 VAT to account 20 from cash book 1 and a receipt of
// 200.00 net and 35.00 VAT to account 40 into cash book 1.
const std::vector<Item> kWorkedExample = {
    {"100201", 1, "19930310", "Timber", 0, 0, 100, 17.5, 20},
    {"D00500", 1, "19930305", "Joinery work", 200, 35, 0, 0, 40},
};

// The last "\n " opens a line holding one blank. Accounts start on the line after it, but with an
// empty ledger the zeros land on it: that blank and 21 more put them at column 22. header() runs
// here before main, so it must not depend on anything a test sets up.
const std::string kSummaryHeading = header() + " Cash Book Nominal Ledger Summary"
                                    "\n NLNO DETAILS          ---dr---  ---cr---   BALANCE "
                                    "\n ---- ---------------  --------- --------- ---------"
                                    "\n ";

// The labels and their blanks fill 22 columns (7 + 15, 11 + 11, 13 + 9), and amounts of ten
// characters follow. `vat` holds two amounts, since VAT has no balance here; the other two hold
// three.
std::string summary_totals(const char* totals, const char* vat, const char* grand) {
  return "\n" + blanks(22) + " --------- --------- ---------"
         "\n Totals" + blanks(15) + totals +
         "\n VAT Totals" + blanks(11) + vat +
         "\n" + blanks(22) + " --------- --------- ---------"
         "\n Grand Totals" + blanks(9) + grand +
         "\n" + blanks(22) + " ========= ========= =========";
}

TEST(NominalSummary, WholeOutputs) {
  const ReportOptions printer = printer_options();
  // In the worked example the grand totals are 100.00 + 17.50 = 117.50 and 200.00 + 35.00 =
  // 235.00, a balance of -117.50. With PAGE 7 the break falls between account 40's name and its
  // amounts. On the printer 22 blanks lead to their column on the new page; on the screen the
  // prompt is itself 22 characters wide, so they follow it directly.
  run_cases({
      {"the worked example: a line per account, totals, VAT totals, grand totals", kWorkedExample, kNominalNames,
       reports::nominal_summary, printer,
       kSummaryHeading + "\n  20 Purchases      " "      100.00      0.00    100.00"
                         "\n  40 Sales          " "        0.00    200.00   -200.00" +
           summary_totals("    100.00    200.00   -100.00", "     17.50     35.00", "    117.50    235.00   -117.50") +
           "\f"},
      {"FROM_ACC and TO_ACC play no part; an account without a name", kWorkedExample, {{"Sales", 0, 40}},
       reports::nominal_summary, with_range(printer, 40, 40),
       kSummaryHeading + "\n  Not found ????          100.00      0.00    100.00"
                         "\n  40 Sales          " "        0.00    200.00   -200.00" +
           summary_totals("    100.00    200.00   -100.00", "     17.50     35.00", "    117.50    235.00   -117.50") +
           "\f"},
      {"an empty ledger: the blank line under the heading takes three zeros", {}, {}, reports::nominal_summary,
       printer,
       kSummaryHeading + blanks(21) + "      0.00      0.00      0.00" +
           summary_totals("      0.00      0.00      0.00", "      0.00      0.00", "      0.00      0.00      0.00") +
           "\f"},
      {"a break after an account's name: its amounts stand at column 22 of the new page", kWorkedExample,
       kNominalNames, reports::nominal_summary, with_page(printer, 7),
       kSummaryHeading + "\n  20 Purchases      " "      100.00      0.00    100.00"
                         "\n  40 Sales          \f" +
           blanks(22) + "      0.00    200.00   -200.00" +
           summary_totals("    100.00    200.00   -100.00", "     17.50     35.00", "    117.50    235.00   -117.50") +
           "\f"},
      {"on the screen the split line's amounts follow the prompt on its row", kWorkedExample, kNominalNames,
       reports::nominal_summary, with_page(screen_options(), 7),
       kSummaryHeading + "\n  20 Purchases      " "      100.00      0.00    100.00"
                         "\n  40 Sales          "
                         "\n Press Return( Q Quit)" "      0.00    200.00   -200.00" +
           summary_totals("    100.00    200.00   -100.00", "     17.50     35.00", "    117.50    235.00   -117.50") +
           "\n Press return",
       {}, {"open 1-24x80 stream", "prompt", "prompt", "close"}},
  });
}

// What a program that changes CASHB1 without its indexes leaves behind: the first item's
// NL_NO is 40 in the table, while CBA4 still files it under its old number.
void first_item_to_account_40_outside() {
  // The ledger is closed first so that the change is made to a file it does not hold open, as
  // another program would find it.
  ledger::close_ledger();
  // Opening for both reading and writing keeps the existing contents, where writing alone would
  // empty the file. Binary mode stops line-end translation from altering bytes.
  std::fstream file("CASHB1.DBF", std::ios::in | std::ios::out | std::ios::binary);
  // Bytes 8 and 9 of a DBF header give its length, low byte first: 1 and 2 would mean 1 + 2 * 256
  // = 513. They are unsigned so that a byte above 127 does not count as negative. The 67 added to
  // it is 1 + 6 + 2 + 8 + 2 + 15 + 1 + 4 * 8.
  unsigned char head[32];
  file.read(reinterpret_cast<char*>(head), sizeof head);
  // Past the header: the deletion flag, CASHREF2 6, CB_NO 2, DATE 8, PERIOD 2, DETAILS 15,
  // VAT_CODE 1 and four amounts of 8 come before NL_NO.
  file.seekp(head[8] + head[9] * 256 + 67);
  // Exactly three characters, right-aligned as the field stores them; a longer text would run into
  // whatever follows NL_NO.
  file.write(" 40", 3);
  // Closing writes out the buffered bytes, which must be on disk before the ledger opens the table
  // again.
  file.close();
  ledger::open_ledger();
}

const std::string kTrialHeading = header() +
                                  "\n  Trial Balance "
                                  "\n NLNO DETAILS          ---dr---  ---cr---  "
                                  "\n ---- ---------------  --------- --------- "
                                  "\n ";

// As in summary_totals the amounts start at column 22, but there are only two, debit then credit,
// and no balance. VAT and the cash books already have lines of their own above, so no grand total
// follows.
std::string trial_totals(const char* totals) {
  return "\n" + blanks(22) + " --------- --------- "
         "\n Totals" + blanks(15) + totals +
         "\n" + blanks(22) + " ========= ========= ";
}

// The two line ends leave an empty row between the VAT totals and this title.
constexpr const char* kBankCash = "\n\n Bank/Cash Accounts";

TEST(TrialBalance, WholeOutputs) {
  const ReportOptions printer = printer_options();
  // Each expected total can be checked by hand: in the worked example 100.00 + 17.50 + 117.50 =
  // 235.00 against 200.00 + 35.00. The amounts 0.1, 0.2 and 0.3 are chosen because 0.1 + 0.2 is
  // not exactly 0.3 in doubles, yet account 30 must count as balanced. In the cash book 5 case the
  // nominal walk ends on number 5 and the cash book walk begins with it, so a number remembered
  // from the first walk would hide the line.
  run_cases({
      {"the worked example: debit and credit columns, VAT, the cash book, equal totals", kWorkedExample,
       kNominalNames, reports::trial_balance, printer,
       kTrialHeading + "\n  20 Purchases      " "      100.00"
                       "\n  40 Sales          " "                200.00"
                       "\n VAT Totals" + blanks(11) + "     17.50     35.00" + kBankCash +
           "\n   1 Bank Account   " "      117.50" + trial_totals("    235.00    235.00") + "\f"},
      {"equal payments and receipts: the account's number and name only; an overdrawn cash book in the cr column",
       {{"A1", 1, "20260101", "", 0.1, 0, 0, 0, 30},
        {"A2", 1, "20260102", "", 0.2, 0, 0, 0, 30},
        {"A3", 2, "20260103", "", 0, 0, 0.3, 0, 30},
        {"B1", 2, "20260104", "", 0, 0, 50, 10, 40},
        {"B2", 2, "20260105", "", 20, 0, 0, 0, 40}},
       kNominalNames, reports::trial_balance, printer,
       kTrialHeading + "\n  30 Sundries       "
                       "\n  40 Sales          " "       30.00"
                       "\n VAT Totals" + blanks(11) + "     10.00      0.00" + kBankCash +
           "\n   1 Bank Account   " "        0.30"
           "\n   2 Petty Cash                      40.30" +
           trial_totals("     40.30     40.30") + "\f"},
      {"cash book 5 first and nominal account 5 last: cash book 5 has its own line",
       {{"C1", 5, "20260101", "", 0, 0, 10, 0, 5}, {"C2", 5, "20260102", "", 0, 0, 2.5, 0, 3}}, {},
       reports::trial_balance, printer,
       kTrialHeading + "\n  Not found ???? ???        2.50"
                       "\n  Not found ???? ???       10.00"
                       "\n VAT Totals" + blanks(11) + "      0.00      0.00" + kBankCash +
           "\n  Not found ????                     12.50" + trial_totals("     12.50     12.50") + "\f"},
      // The walk of CBA4 meets the first item (now account 40) before the third (still 20)
      // and the second (40): account 40 has two lines, as reports 3 and 4 show it.
      {"an index out of step with its table is walked as it stands",
       {kWorkedExample[0], kWorkedExample[1], {"100202", 1, "19930312", "Glue", 0, 0, 10, 0, 20}}, kNominalNames,
       reports::trial_balance, printer,
       kTrialHeading + "\n  40 Sales          " "      100.00"
                       "\n  20 Purchases      " "       10.00"
                       "\n  40 Sales          " "                200.00"
                       "\n VAT Totals" + blanks(11) + "     17.50     35.00" + kBankCash +
           "\n   1 Bank Account   " "      107.50" + trial_totals("    235.00    235.00") + "\f",
       {}, {"open 1-24x80 printer", "close"}, first_item_to_account_40_outside},
      {"an empty ledger: the headings, VAT totals of zero, Bank/Cash Accounts and totals of zero", {}, {},
       reports::trial_balance, printer,
       kTrialHeading + "\n VAT Totals" + blanks(11) + "      0.00      0.00" + kBankCash +
           trial_totals("      0.00      0.00") + "\f"},
      {"a page break due after an account's debit comes between its amount and the next account",
       kWorkedExample, kNominalNames, reports::trial_balance, with_page(screen_options(), 8),
       kTrialHeading + "\n  20 Purchases      " "      100.00"
                       "\n Press Return( Q Quit)"
                       "\n  40 Sales          " "                200.00"
                       "\n VAT Totals" + blanks(11) + "     17.50     35.00" + kBankCash +
           "\n   1 Bank Account   " "      117.50" + trial_totals("    235.00    235.00") + "\n Press return",
       {}, {"open 1-24x80 stream", "prompt", "prompt", "close"}},
      {"Q at that prompt ends the report without the cash books or totals", kWorkedExample, kNominalNames,
       reports::trial_balance, with_page(screen_options(), 8),
       kTrialHeading + "\n  20 Purchases      " "      100.00"
                       "\n Press Return( Q Quit)"
                       "\n Press return",
       {'q'}, {"open 1-24x80 stream", "prompt", "prompt", "close"}},
      // Every item is followed by a page check, so with PAGE 0 each one ejects a page: cash
      // book 1, with two items, ejects twice before its balance.
      {"PAGE 0 on the printer: a form feed after every item and every balance written", kWorkedExample,
       kNominalNames, reports::trial_balance, with_page(printer, 0),
       kTrialHeading + "\n  20 Purchases      \f" + blanks(22) + "    100.00\f" +
           "\n  40 Sales          \f" + blanks(32) + "    200.00\f" +
           "\n VAT Totals" + blanks(11) + "     17.50     35.00\f" + kBankCash +
           "\n   1 Bank Account   \f\f" + blanks(22) + "    117.50\f" + trial_totals("    235.00    235.00") + "\f"},
      {"on the printer the break ejects the page and the next account starts the new one", kWorkedExample,
       kNominalNames, reports::trial_balance, with_page(printer, 8),
       kTrialHeading + "\n  20 Purchases      " "      100.00\f"
                       "\n  40 Sales          " "                200.00"
                       "\n VAT Totals" + blanks(11) + "     17.50     35.00" + kBankCash +
           "\n   1 Bank Account   " "      117.50" + trial_totals("    235.00    235.00") + "\f"},
  });
}

}  // namespace
}  // namespace report_test

namespace report_test {
namespace {

// The screens that show the cash book in the order and from the record a report leaves
// (entries 0, 2 and 3 select no index) find it where the walks of CBA4 and then CBA3 stand:
// past the end of CBA3 after the whole report, or on the item of the page check at which
// the user quit.
TEST(TrialBalance, LeavesTheCashBookWhereItsWalksStood) {
  struct Place {
    const char* name;
    reports::ReportOptions options;
    std::vector<int> prompt_keys;
    // A pointer and not the number, so that the value is read after the fixture has opened the
    // ledger; the table of places is built before that.
    const int* index;
    long record;  // 0: past the last record
  };
  const reports::ReportOptions every_item = with_page(screen_options(), 0);  // a prompt at every check
  // The keys count page checks. They come after account 20's item, its debit, account 40's item,
  // its credit, the VAT totals, and then each item of cash book 1, so six Returns and a Q stop at
  // the seventh check. At the second check the walk has already moved on to the next account,
  // which is why record 2 is current there.
  const std::vector<Place> places = {
      {"the whole report: past the end of CBA3", printer_options(), {}, &ledger::CBA3, 0},
      {"Q after account 20's item: on it in CBA4", every_item, {'q'}, &ledger::CBA4, 1},
      {"Q after account 20's debit: on account 40's item", every_item, {'\r', 'q'}, &ledger::CBA4, 2},
      {"Q after the second item of cash book 1: on it in CBA3", every_item, {'\r', '\r', '\r', '\r', '\r', '\r', 'q'},
       &ledger::CBA3, 2},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    FixtureLedger ledger(kWorkedExample, kNominalNames);
    ASSERT_TRUE(ledger.ok());
    dbase::select_table(ledger::CASHB1);
    // Fixes the starting state: the report is expected to end on CBA3 or CBA4, so one that put the
    // earlier index back would fail below.
    ASSERT_EQ(dbase::selected_index(), ledger::CBA2);
    FakeTerminal terminal;
    terminal.prompt_keys.assign(p.prompt_keys.begin(), p.prompt_keys.end());
    // The bytes are not looked at here; this test is about the table, index and record that the
    // report leaves selected.
    run_report(reports::trial_balance, p.options, &terminal);
    EXPECT_EQ(dbase::selected_table(), ledger::CASHB1);
    EXPECT_EQ(dbase::selected_index(), *p.index);
    EXPECT_EQ(dbase::at_eof(), p.record == 0);
    // Past the end there is no current record to compare, so the number is checked only where a
    // place names one.
    if (p.record > 0) {
      EXPECT_EQ(dbase::record_number(), p.record);
    }
  }
}

}  // namespace
}  // namespace report_test
