// The reports menu of varnholt (main-menu entry 9) on a real terminal: its drawing and keys,
// the options step before a report, a report on the screen to its "Press return", the same
// report on the printer with its bytes checked against the report function's, the paper
// pause, and a printer that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "reports/printer_terminal.h"
#include "reports/reports.h"
#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/record_screens.h"
#include "tests/fixtures/ledger_records.h"

namespace e2e {
namespace {

// --- the reports menu ---------------------------------------------------------------------
// Corner at row 2, column 20: border rows 2 and 18, columns 20 and 58; rows from screen row 3.
constexpr int kTop = 2, kBottom = 18, kFirstRow = 3;

struct ReportsRow {
  const char* text;
  char hot_key;  // 0 for a line
  const char* message;
};

const ReportsRow kRows[] = {
    {"Use cursor keys and press enter  ", 0, ""},
    {"", 0, ""},
    {"Reports:-", 0, ""},
    {"1 Cash Book Analysed by Cash Book  ", '1', "In cashbook number order"},
    {"2 Cash Book Summary                ", '2', "In cashbook number order"},
    {"3 Nominal Ledger Analysis          ", '3', "Print report for VAT. Screen report truncates VAT analysis !"},
    {"4 Nominal Ledger Summary           ", '4', ""},
    {"5 Outstanding Cheques & Receipts   ", '5', ""},
    {"6 VAT Analysis                     ", '6', "Report is by Accounting Period and Vat code number."},
    {"7 VAT Summary                      ", '7', "Report is by Accounting Period and Vat code number."},
    {"8 Transactions by Reference        ", '8', "Print report for full analysis."},
    {"9 Names                            ", '9', "Reports in Names order,Cashbook No order & nominal No order."},
    {"T Trial Balance                    ", 'T', ""},
    {"", 0, ""},
    {"Q Quit Reports Menu                ", 'Q', "......................Remember to make a backup copy of your data today!"},
};

int row_of(char hot_key) {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (kRows[i].hot_key == hot_key) return kFirstRow + static_cast<int>(i);
  return -1;
}

std::string message_of(int row) { return kRows[row - kFirstRow].message; }

const int kEntry1Row = row_of('1');

ScreenModel reports_menu_model(int highlighted) {
  ScreenModel m = backdrop_model();
  m.fill(kTop, kMenuLeftCol, kTop, kMenuRightCol, "═", 0x07);
  m.fill(kBottom, kMenuLeftCol, kBottom, kMenuRightCol, "═", 0x07);
  m.put(kTop, kMenuLeftCol, "╒", 0x07);
  m.put(kTop, kMenuRightCol, "╕", 0x07);
  m.put(kBottom, kMenuLeftCol, "╘", 0x07);
  m.put(kBottom, kMenuRightCol, "╛", 0x07);
  m.put(kTop, kMenuTitleCol, kMenuTitle, 0x0F);
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const int row = kFirstRow + static_cast<int>(i);
    m.put(row, kMenuLeftCol, "│", 0x07);
    m.put(row, kMenuRightCol, "│", 0x07);
    m.fill(row, kMenuLeftCol + 1, row, kMenuRightCol - 1, " ", 0x1E);
    m.put(row, kMenuTextCol, kRows[i].text, row == highlighted ? 0x70 : 0x0E);
  }
  const std::string message = message_of(highlighted);
  m.put(kMessageRow, 0, message, 0x0E);
  m.any_attr(kMessageRow, static_cast<int>(message.size()), kCols - static_cast<int>(message.size()));
  return m;
}

// The highlighted row of the reports menu; -1 when none is, -2 when several are.
int reports_highlight(const Terminal& term) {
  int found = -1;
  for (int row = kFirstRow; row < kBottom; ++row) {
    if (term.attr(row, kMenuTextCol) != 0x70) continue;
    if (found != -1) return -2;
    found = row;
  }
  return found;
}

testing::AssertionResult wait_reports_menu(Terminal& term, int row = kEntry1Row) {
  testing::AssertionResult drawn = term.wait_until(
      [&] {
        return term.text(kTop, kMenuTitleCol, static_cast<int>(kMenuTitle.size())) == kMenuTitle &&
               reports_highlight(term) == row;
      },
      "the reports menu with row " + std::to_string(row) + " highlighted");
  if (!drawn) return drawn;
  return term.wait_stable();
}

testing::AssertionResult reports_menu_shown(Terminal& term, int row = kEntry1Row) {
  testing::AssertionResult drawn = screen_matches(term, reports_menu_model(row));
  if (!drawn) return drawn;
  if (term.cursor().visible) return testing::AssertionFailure() << "the cursor is shown\n" << term.dump();
  return testing::AssertionSuccess();
}

// --- fixtures -----------------------------------------------------------------------------

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The report settings of the options record.
void set_options(const std::string& dir, int reptype, int page, int pause,
                 const std::string& yourn = "Hollin Joinery") {
  LedgerSession session(dir);
  ASSERT_TRUE(session.ok());
  dbase::select_table(ledger::OPTION1);
  dbase::select_index(ledger::OPT1);
  ASSERT_EQ(dbase::seek_number(1), dbase::kMoved);
  (void)dbase::write_field(ledger::YOURN, yourn);
  (void)dbase::write_field_integer(ledger::REPTYPE, reptype);
  (void)dbase::write_field_integer(ledger::PAGE, page);
  (void)dbase::write_field_integer(ledger::PAUSE, pause);
  ASSERT_EQ(dbase::flush(), 0);
}

// The bytes the report function writes to the printer for the ledger in dir, at the time the
// program's clock is frozen at. Only while the program is not running: it holds the locks.
std::string printer_bytes(const std::string& dir, reports::ReportFunction report) {
  LedgerSession session(dir);
  EXPECT_TRUE(session.ok());
  const std::string path = dir + "/expected.prn";
  unlink(path.c_str());
  EXPECT_TRUE(reports::print_report(report, reports::read_report_options(), path, fixtures::report_time()));
  return slurp(path);
}

// The rows a report's bytes fill on the cleared screen: a row for each stream line end
// (CR LF). For bytes whose texts hold no CR LF of their own.
std::vector<std::string> stream_rows(const std::string& bytes) {
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\r\n") == 0) {
      rows.emplace_back();
      ++i;
    } else {
      rows.back() += bytes[i];
    }
  }
  return rows;
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path()));
    LedgerSession session(dir_.path());
    ASSERT_TRUE(session.ok());
    ASSERT_EQ(session.add_name("Bank Account", 1, 0), 0);
    ASSERT_EQ(session.add_name("Petty Cash", 2, 0), 0);
    const CashItem items[] = {
        {"D00500", 1, "20260105", 1, "Joinery work", 1, 200, 40, 0, 0, 100, 1},
        {"100201", 1, "20260110", 1, "Timber", 1, 0, 0, 100, 20, 200, 0},
        {"PC0001", 2, "20260112", 1, "Stamps", 0, 0, 0, 5.25, 0, 260, 0},
        {"PC0002", 2, "20260115", 1, "Cash sale", 1, 40, 8, 0, 0, 100, 0},
    };
    for (const CashItem& item : items) ASSERT_EQ(session.add_item(item), 0);
  }

  testing::AssertionResult start(std::vector<std::pair<std::string, std::string>> env = {}) {
    Launch launch = Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03");
    for (auto& [name, value] : env) launch.with_env(name, value);
    testing::AssertionResult started = term_.start(launch);
    if (!started) return started;
    testing::AssertionResult menu = wait_main_menu(term_);
    if (!menu) return menu;
    testing::AssertionResult pressed = term_.press_keys({"9", "Enter"});
    if (!pressed) return pressed;
    return wait_reports_menu(term_);
  }

  // Chooses the report and waits for the options step's form.
  testing::AssertionResult choose(char hot_key) {
    testing::AssertionResult pressed = term_.press_keys({std::string(1, hot_key), "Enter"});
    if (!pressed) return pressed;
    testing::AssertionResult shown = term_.wait_text_at(0, 1, "Help   Modify   Add   Position");
    if (!shown) return shown;
    return term_.wait_stable();
  }

  testing::AssertionResult quit_program() {
    testing::AssertionResult pressed = term_.press_keys({"Esc"});
    if (!pressed) return pressed;
    testing::AssertionResult menu = wait_main_menu(term_);
    if (!menu) return menu;
    pressed = term_.press("Esc");
    if (!pressed) return pressed;
    return term_.wait_exit();
  }

  TempDir dir_;
  Terminal term_;
};

TEST_F(Reports, TheMenuIsDrawnExactly) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(reports_menu_shown(term_));
}

TEST_F(Reports, KeysMoveTheHighlightAndTheMessageFollows) {
  ASSERT_TRUE(start());
  const struct {
    const char* key;
    char entry;
  } kSteps[] = {
      {"Down", '2'}, {"Down", '3'}, {"Down", '4'}, {"Down", '5'}, {"Down", '6'}, {"Down", '7'},
      {"Down", '8'}, {"Down", '9'}, {"Down", 'T'}, {"Down", 'Q'}, {"Down", '1'}, {"Up", 'Q'},
      {"Up", 'T'},   {"Home", '1'}, {"End", 'Q'},  {"PgUp", '1'}, {"PgDn", 'Q'}, {"5", '5'},
      {"5", '5'},    {"t", 'T'},    {"q", 'Q'},    {"3", '3'},    {"Ctrl+X", '4'}, {"Ctrl+E", '3'},
      {"Left", '3'}, {"x", '3'},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(term_.press(step.key));
    ASSERT_TRUE(wait_reports_menu(term_, row_of(step.entry)));
    ASSERT_TRUE(reports_menu_shown(term_, row_of(step.entry)));
  }
}

// Q, Esc and Ctrl+C leave for the one main menu, built afresh; Esc there ends the program.
TEST_F(Reports, QEscAndCtrlCGoBackToTheMainMenu) {
  ASSERT_TRUE(start());
  const std::vector<std::vector<std::string_view>> kWays = {{"Q", "Enter"}, {"Esc"}, {"Ctrl+C"}, {"q", "Enter"}};
  for (std::size_t i = 0; i < kWays.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      ASSERT_TRUE(term_.press_keys({"9", "Enter"}));
      ASSERT_TRUE(wait_reports_menu(term_));
    }
    for (std::string_view key : kWays[i]) ASSERT_TRUE(term_.press(key));
    ASSERT_TRUE(wait_main_menu(term_));
    EXPECT_TRUE(main_menu_shown(term_));
  }
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
}

// Each of the other reports runs its options step first, then its report (to the printer file
// here, with the report function's bytes), and gives the menu back.
TEST_F(Reports, TheOtherReportsRunAfterTheirOptionsStepAndGiveTheMenuBack) {
  set_options(dir_.path(), 1, 60, 0);
  std::string expected;
  for (reports::ReportFunction report : {reports::nominal_analysis, reports::nominal_summary, reports::vat_analysis,
                                         reports::vat_summary, reports::reference_report, reports::names_report,
                                         reports::trial_balance})
    expected += printer_bytes(dir_.path(), report);
  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", dir_.file("printer.txt")}}));
  for (char entry : {'3', '4', '6', '7', '8', '9', 'T'}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(choose(entry));
    ASSERT_TRUE(term_.press("X"));
    ASSERT_TRUE(wait_reports_menu(term_));
    EXPECT_TRUE(reports_menu_shown(term_));
  }
  EXPECT_EQ(slurp(dir_.file("printer.txt")), expected);
}

// Every cash book, nominal account and period in the reports' ranges.
void set_whole_ranges(const std::string& dir) {
  LedgerSession session(dir);
  ASSERT_TRUE(session.ok());
  dbase::select_table(ledger::OPTION1);
  dbase::select_index(ledger::OPT1);
  ASSERT_EQ(dbase::seek_number(1), dbase::kMoved);
  ASSERT_EQ(dbase::write_field_integer(ledger::FROM_ACC, 0), 0);
  ASSERT_EQ(dbase::write_field_integer(ledger::TO_ACC, 999), 0);
  ASSERT_EQ(dbase::write_field_integer(ledger::FROM_PER, 0), 0);
  ASSERT_EQ(dbase::write_field_integer(ledger::TO_PER, 99), 0);
  ASSERT_EQ(dbase::flush(), 0);
}

// Each report that walks an index, and the indexes it walks, in that order.
struct IndexWalk {
  char entry;
  reports::ReportFunction report;
  std::vector<std::string> indexes;
};
const IndexWalk kIndexWalks[] = {
    {'1', reports::cashbook_report, {"CBA3.NDX"}},     {'2', reports::cashbook_summary, {"CBA3.NDX"}},
    {'3', reports::nominal_analysis, {"CBA4.NDX"}},    {'4', reports::nominal_summary, {"CBA4.NDX"}},
    {'5', reports::outstanding_report, {"CBA3.NDX"}},  {'6', reports::vat_analysis, {"CBA5.NDX"}},
    {'7', reports::vat_summary, {"CBA5.NDX"}},         {'8', reports::reference_report, {"CBA2.NDX"}},
    {'9', reports::names_report, {"NAM1.NDX", "NAM2.NDX", "NAM3.NDX"}},
    {'T', reports::trial_balance, {"CBA4.NDX", "CBA3.NDX"}},
};

// An index out of step with its table (another program changed the table without it): a
// report counts the entries of each index it walks against the records first, runs over the
// index as it stands, and then says so in a box that names the index and Reindex. Here the
// last item and the last name have lost their entries in every index the reports walk: each
// report prints the bytes of the ledger without that item and name (which do show in the
// sound ledger's), and its box names exactly the indexes it walks.
TEST_F(Reports, AReportOverAnIndexOutOfStepSaysSoInABoxAfterIt) {
  set_options(dir_.path(), 1, 60, 0);
  set_whole_ranges(dir_.path());
  TempDir without;  // the ledger without its last item and its last name
  ASSERT_EQ(without.copy_all_from(dir_.path()), 0);
  {
    LedgerSession session(without.path());
    ASSERT_EQ(session.mark(ledger::CASHB1, session.count(ledger::CASHB1)), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, session.count(ledger::NAMES1)), 0);
    for (int table : {ledger::CASHB1, ledger::NAMES1}) {
      dbase::select_table(table);
      ASSERT_EQ(dbase::pack(), 0);
    }
    ASSERT_TRUE(session.ok());
  }
  std::string expected;
  for (const IndexWalk& walk : kIndexWalks) {
    SCOPED_TRACE(walk.entry);
    const std::string as_walked = printer_bytes(without.path(), walk.report);
    EXPECT_NE(printer_bytes(dir_.path(), walk.report), as_walked) << "the item and name left out do not show";
    expected += as_walked;
  }
  {
    LedgerSession session(dir_.path());
    const long item = session.count(ledger::CASHB1), name = session.count(ledger::NAMES1);
    for (int index : {ledger::CBA2, ledger::CBA3, ledger::CBA4, ledger::CBA5})
      ASSERT_EQ(session.drop_entry(index, item), 0);
    for (int index : {ledger::NAM1, ledger::NAM2, ledger::NAM3}) ASSERT_EQ(session.drop_entry(index, name), 0);
    ASSERT_TRUE(session.ok());
  }

  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", dir_.file("printer.txt")}}));
  for (const IndexWalk& walk : kIndexWalks) {
    SCOPED_TRACE(walk.entry);
    ASSERT_TRUE(choose(walk.entry));
    ASSERT_TRUE(term_.press("X"));
    ASSERT_TRUE(term_.wait_text("Reindex in the main menu makes the indexes again from the tables."));
    ASSERT_TRUE(term_.wait_stable());
    EXPECT_TRUE(term_.find(walk.indexes.size() == 1 ? "The report followed an index that is out of step"
                                                    : "The report followed indexes that are out of step"));
    EXPECT_TRUE(term_.find("Items may be missing from the report, or shown twice."));
    for (const char* index : {"CBA2.NDX", "CBA3.NDX", "CBA4.NDX", "CBA5.NDX", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"}) {
      const bool walked = std::find(walk.indexes.begin(), walk.indexes.end(), index) != walk.indexes.end();
      const std::string line = std::string(index) + (index[0] == 'C' ? " holds 3 entries for the 4 records of CASHB1.DBF."
                                                                     : " holds 1 entry for the 2 records of NAMES1.DBF.");
      EXPECT_EQ(term_.find(line), walked) << line << "\n" << term_.dump();
    }
    ASSERT_TRUE(term_.press("Space"));
    ASSERT_TRUE(wait_reports_menu(term_));
    EXPECT_TRUE(reports_menu_shown(term_));
  }
  ASSERT_TRUE(quit_program());
  EXPECT_EQ(slurp(dir_.file("printer.txt")), expected);
}

// Entry 2 shows the cash book in the order, and from the record, that the last report left:
// after the trial balance, whose last walk is of CBA3 to its end, from the first item of
// cash book 1 in CBA3 order (right after start-up it would be CBA2's first, 100201).
TEST_F(Reports, AfterTheTrialBalanceTheNetEntryFormStartsAtTheTopOfCashBookOrder) {
  set_options(dir_.path(), 1, 60, 0);
  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", dir_.file("printer.txt")}}));
  ASSERT_TRUE(choose('T'));
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(wait_reports_menu(term_));
  ASSERT_TRUE(term_.press_keys({"Q", "Enter"}));
  ASSERT_TRUE(wait_main_menu(term_));
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  for (const char* ref : {"D00500", "100201", "PC0001", "PC0002"}) {
    SCOPED_TRACE(ref);
    EXPECT_EQ(term_.text(screen_row(2), screen_col(20), 6), ref);
    ASSERT_TRUE(press_and_settle(term_, {"PgDn"}));
  }
  ASSERT_TRUE(leave_to_main_menu(term_));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
}

// The options step shows the options form without the rates before the report; leaving it
// with X starts the report, on the screen here, which ends with "Press return". The screen
// shows the report's lines as the report function writes them; a key gives the menu back.
TEST_F(Reports, OnTheScreenAfterTheOptionsStepToPressReturn) {
  set_options(dir_.path(), 0, 60, 0);
  // The report function's bytes for the screen are the printer's but for the start and end.
  // (Worked out before the program starts: it holds the ledger's locks while it runs.)
  std::string bytes = printer_bytes(dir_.path(), reports::cashbook_report);
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose('1'));
  int title_row = -1;
  EXPECT_TRUE(term_.find(" Use this screen to enter or modify data ", &title_row));
  EXPECT_EQ(title_row, 1);
  EXPECT_TRUE(term_.find("NB  Use this entry form for your reporting requirements"));
  EXPECT_TRUE(term_.find("Report type "));
  EXPECT_FALSE(term_.find("Purchases VAT1 rate"));
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(term_.wait_text("Press return"));
  ASSERT_TRUE(term_.wait_stable());

  ASSERT_EQ(bytes.back(), '\f');
  bytes.pop_back();
  bytes += "\r\n Press return";
  const std::vector<std::string> lines = stream_rows(bytes);
  ASSERT_LT(lines.size(), 25u);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    SCOPED_TRACE(row);
    const std::string expected = lines[row] + std::string(kCols - lines[row].size(), ' ');
    EXPECT_EQ(term_.row_text(static_cast<int>(row)), expected);
    for (int col = 0; col < kCols; ++col) EXPECT_EQ(term_.attr(static_cast<int>(row), col), 0x07);
  }
  EXPECT_EQ(term_.text(9, 0, 34), " D00500 05 Jan 26  1   100 Joinery");  // a landmark in its own words
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(wait_reports_menu(term_));
  EXPECT_TRUE(reports_menu_shown(term_));
  ASSERT_TRUE(quit_program());
}

// Texts that hold CR, LF and FF of their own, in the user's name, a cash book's name, and
// an item's reference and details; each byte as the screen shows it.
struct ControlText {
  std::string stored;
  std::string shown;
};
const ControlText kYourName{"Hollin\rJoin\fry", "Hollin♪Join♀ry"};
const ControlText kBookName{"Till\rFloat\n", "Till♪Float◙"};
const ControlText kRef{"7\r\n\f01", "7♪◙♀01"};
const ControlText kDetails{"AB\rCD\nEF\fGH", "AB♪CD◙EF♀GH"};

// Cash book 3, named kBookName, with one item of kRef and kDetails; the options' range only
// that cash book, the user's name kYourName.
void add_control_texts(const std::string& dir, int reptype) {
  set_options(dir, reptype, 60, 0, kYourName.stored);
  LedgerSession session(dir);
  ASSERT_TRUE(session.ok());
  ASSERT_EQ(session.add_name(kBookName.stored, 3, 0), 0);
  ASSERT_EQ(session.add_item({kRef.stored, 3, "20260107", 1, kDetails.stored, 0, 12.5, 0, 0, 0, 100, 0}), 0);
  dbase::select_table(ledger::OPTION1);
  dbase::select_index(ledger::OPT1);
  ASSERT_EQ(dbase::seek_number(1), dbase::kMoved);
  (void)dbase::write_field_integer(ledger::FROM_ACC, 3);
  (void)dbase::write_field_integer(ledger::TO_ACC, 3);
  ASSERT_EQ(dbase::flush(), 0);
}

// A text's own CR, LF and FF do not move the screen form: each shows as its character in
// place, every item keeps its one row, and the rows around are as the report writes them.
TEST_F(Reports, ControlBytesOfATextShowAsCharactersOnItsRow) {
  add_control_texts(dir_.path(), 0);
  std::string bytes = printer_bytes(dir_.path(), reports::cashbook_report);
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose('1'));
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(term_.wait_text("Press return"));
  ASSERT_TRUE(term_.wait_stable());

  ASSERT_EQ(bytes.back(), '\f');
  bytes.pop_back();
  bytes += "\r\n Press return";
  for (const ControlText* t : {&kYourName, &kBookName, &kRef, &kDetails}) {
    ASSERT_NE(bytes.find(t->stored), std::string::npos) << t->shown;
    bytes = replaced(bytes, t->stored, t->shown);
  }
  const std::vector<std::string> lines = stream_rows(bytes);
  ASSERT_LT(lines.size(), 25u);
  for (std::size_t row = 0; row < lines.size(); ++row)
    EXPECT_EQ(term_.row_text(static_cast<int>(row)).substr(0, lines[row].size()), lines[row]) << row;
  // The same in its own words: the name row, the cash book's heading and the item's row
  // between the column rules and the totals' rule.
  const auto starts = [&](int row, const std::string& text) { return term_.row_text(row).rfind(text, 0) == 0; };
  EXPECT_TRUE(starts(2, " Hollin♪Join♀ry  Cash Book Analysed under Cashbook Number ")) << term_.dump();
  int row = -1, col = -1;
  ASSERT_TRUE(term_.find("AB♪CD◙EF♀GH", &row, &col));
  EXPECT_EQ(col, 27);
  EXPECT_TRUE(starts(row, " 7♪◙♀01 07 Jan 26  3   100 AB♪CD◙EF♀GH      0     12.50      0.00     12.50 "))
      << term_.dump();
  EXPECT_TRUE(starts(row - 1, " ------ -------- ---- ---  --------------- -- --------- "));
  EXPECT_TRUE(starts(row + 1, std::string(46, ' ') + "--------- --------- --------- "));
  EXPECT_TRUE(starts(row + 2, " Totals "));
  int name_row = -1;
  ASSERT_TRUE(term_.find("Cashbook No   3 Till♪Float◙", &name_row));
  EXPECT_EQ(name_row, row - 4);
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(wait_reports_menu(term_));
  ASSERT_TRUE(quit_program());
}

// The printer keeps the bytes of the texts as they are stored.
TEST_F(Reports, ControlBytesOfATextGoToThePrinterAsTheyAre) {
  add_control_texts(dir_.path(), 1);
  const std::string printed = dir_.file("printed.prn");
  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", printed}}));
  ASSERT_TRUE(choose('1'));
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(wait_reports_menu(term_));
  ASSERT_TRUE(quit_program());
  const std::string bytes = slurp(printed);
  EXPECT_EQ(bytes, printer_bytes(dir_.path(), reports::cashbook_report));
  EXPECT_NE(bytes.find("\r\n " + kYourName.stored + "  Cash Book"), std::string::npos);
  EXPECT_NE(bytes.find("Cashbook No   3 " + kBookName.stored), std::string::npos);
  EXPECT_NE(bytes.find("\r\n " + kRef.stored + " 07 Jan 26  3   100 " + kDetails.stored + "      0 "),
            std::string::npos);
}

// Q at the page-break prompt ends the report at once with "Press return"; the prompt's key
// and the closing key are read without showing.
TEST_F(Reports, QAtThePromptEndsTheReport) {
  set_options(dir_.path(), 0, 12, 0);
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose('1'));
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(term_.wait_text(" Press Return( Q Quit)"));
  ASSERT_TRUE(term_.wait_stable());
  int row = -1, col = -1;
  ASSERT_TRUE(term_.find("Press Return( Q Quit)", &row, &col));
  EXPECT_EQ(col, 1);
  EXPECT_EQ(term_.row_text(row - 1).substr(0, 27), " 100201 10 Jan 26  1   200 ");
  ASSERT_TRUE(term_.press("q"));
  ASSERT_TRUE(term_.wait_text_at(row + 1, 1, "Press return"));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_FALSE(term_.find("Totals"));
  EXPECT_FALSE(term_.find("Petty Cash"));
  EXPECT_EQ(term_.row_text(row).substr(0, 23), " Press Return( Q Quit) ");  // no q echoed
  ASSERT_TRUE(term_.press("Ctrl+C"));  // a key like any other here, not a signal
  ASSERT_TRUE(wait_reports_menu(term_));
  EXPECT_TRUE(reports_menu_shown(term_));
  ASSERT_TRUE(quit_program());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
}

// REPTYPE set to 1 in the options step: the report goes to the printer file, appended to,
// with exactly the bytes of the report function; the screen meanwhile shows the area with
// its "please wait".
TEST_F(Reports, ToThePrinterChosenInTheOptionsStep) {
  set_options(dir_.path(), 0, 60, 0);
  const std::string printed = dir_.file("printed.prn");
  { std::ofstream(printed, std::ios::binary) << "before\r\n"; }
  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", printed}}));
  ASSERT_TRUE(choose('5'));
  // Modify: OPTION, YOURN, FROM_ACC, TO_ACC, FROM_PER, TO_PER, PAGE, PAUSE, then REPTYPE.
  ASSERT_TRUE(term_.press("M"));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(term_.press("Enter"));
  // The full one-digit field goes on past the last field, which accepts the record.
  ASSERT_TRUE(term_.press_keys({"Ctrl+Y", "1"}));
  ASSERT_TRUE(term_.wait_until([&] { return term_.attr(12, 21) == 0x07 && term_.text(12, 21, 1) == "1"; },
                               "REPTYPE 1 accepted"));
  ASSERT_TRUE(term_.wait_stable());
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(wait_reports_menu(term_));
  EXPECT_TRUE(reports_menu_shown(term_));
  ASSERT_TRUE(quit_program());
  const std::string expected = printer_bytes(dir_.path(), reports::outstanding_report);
  EXPECT_NE(expected.find("Outstanding Cheques & Receipts"), std::string::npos);
  EXPECT_EQ(slurp(printed), "before\r\n" + expected);
}

// While the bytes go to the printer the screen shows the report area (rows 1 to 24 of the
// cleared screen, for report 2) with "Output to printer. Please wait..." at its row 10, column 10. A FIFO
// as the printer holds the program there until the test reads it.
TEST_F(Reports, ThePleaseWaitScreenAndTheBytesThroughAFifo) {
  set_options(dir_.path(), 1, 60, 0);
  const std::string fifo = dir_.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", fifo}}));
  ASSERT_TRUE(choose('2'));
  ASSERT_TRUE(term_.press("X"));
  ASSERT_TRUE(term_.wait_text("Output to printer. Please wait..."));
  ASSERT_TRUE(term_.wait_stable());
  ScreenModel m;
  m.fill(1, 0, 24, 79, " ", 0x1E);
  m.put(11, 10, "Output to printer. Please wait...", 0x1E);
  EXPECT_TRUE(screen_matches(term_, m));
  const int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  ASSERT_TRUE(wait_reports_menu(term_));
  ASSERT_TRUE(quit_program());
  EXPECT_EQ(bytes, printer_bytes(dir_.path(), reports::cashbook_summary));
}

// PAUSE 1 with PAGE 0: the pause box before the first form feed; Q in it ends the report
// with its last form feed.
TEST_F(Reports, ThePaperPauseBox) {
  set_options(dir_.path(), 1, 0, 1);
  const std::string printed = dir_.file("printed.prn");
  ASSERT_TRUE(start({{"VARNHOLT_PRINTER", printed}}));
  ASSERT_TRUE(choose('1'));
  ASSERT_TRUE(term_.press("X"));
  const std::string title = "Press a key to continue.... If printing change your paper!";
  ASSERT_TRUE(term_.wait_text(title));
  ASSERT_TRUE(term_.wait_stable());
  // A title and one line, the title 58 long: rows 10 to 14, columns 8 to 71, the title from
  // column 8 + (64 - 58) / 2, the line at row 12, column 11.
  EXPECT_EQ(term_.text(10, 8, 3), "╔══");
  EXPECT_EQ(term_.text(14, 69, 3), "══╝");
  EXPECT_EQ(term_.text(10, 11, static_cast<int>(title.size())), title);
  EXPECT_EQ(term_.attr(10, 11), 0x0F);
  EXPECT_EQ(term_.text(12, 11, 18), "Continue or Q Quit");
  EXPECT_EQ(term_.attr(12, 11), 0x1E);
  EXPECT_EQ(term_.text(11, 0, 8), std::string(8, ' '));  // the area beside the box
  EXPECT_EQ(term_.attr(11, 0), 0x1E);
  ASSERT_TRUE(term_.press("Enter"));  // the first pause: go on
  ASSERT_TRUE(term_.wait_stable());
  ASSERT_TRUE(term_.find(title));     // the second, after the next line
  ASSERT_TRUE(term_.press("Q"));
  ASSERT_TRUE(wait_reports_menu(term_));
  ASSERT_TRUE(quit_program());
  // Up to the second form feed: the second line's page break ended the report, its eject
  // being the report's last.
  const std::string whole = printer_bytes(dir_.path(), reports::cashbook_report);
  const std::size_t second = whole.find('\f', whole.find('\f') + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(slurp(printed), whole.substr(0, second + 1));
}

// A printer that cannot be opened or written: a box names it and says why; the report menu
// follows, and the program goes on.
TEST_F(Reports, APrinterThatCannotBeWrittenIsNamedInABox) {
  set_options(dir_.path(), 1, 60, 0);
  const struct {
    std::string destination;
    std::string reason;
  } kCases[] = {
      {dir_.file("no-such-folder/out.prn"), "No such file or directory"},
      {"/dev/full", "No space left on device"},
      {"|exit 4", "the command ended with status 4"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.destination);
    Terminal term;
    ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")
                               .with_env("VARNHOLT_PRINTER", c.destination)));
    ASSERT_TRUE(wait_main_menu(term));
    ASSERT_TRUE(term.press_keys({"9", "Enter", "1", "Enter"}));
    ASSERT_TRUE(term.wait_text_at(0, 1, "Help   Modify   Add   Position"));
    ASSERT_TRUE(term.press("X"));
    ASSERT_TRUE(term.wait_text("could not be written"));
    ASSERT_TRUE(term.wait_stable());
    std::string line = "The report could not be written to " + c.destination;
    if (line.size() > 74) line = "The report could not be written to ..." + c.destination.substr(c.destination.size() - 36);
    // Three strings (an empty title, two lines): rows 9 to 14, centred on the longest line,
    // the lines at rows 11 and 12 from the box's column 3.
    const int width = static_cast<int>(std::max(line.size(), c.reason.size()));
    const int left = (kCols - width - 5) / 2;
    EXPECT_EQ(term.text(11, left + 3, static_cast<int>(line.size())), line);
    EXPECT_EQ(term.text(12, left + 3, static_cast<int>(c.reason.size())), c.reason);
    EXPECT_EQ(term.text(9, left, 1), "╔");
    EXPECT_EQ(term.text(14, left + width + 5, 1), "╝");
    ASSERT_TRUE(term.press("Space"));
    ASSERT_TRUE(wait_reports_menu(term));
    EXPECT_TRUE(reports_menu_shown(term));
    ASSERT_TRUE(term.press("Esc"));
    ASSERT_TRUE(wait_main_menu(term));
    ASSERT_TRUE(term.press("Esc"));
    ASSERT_TRUE(term.wait_exit());
    EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
  }
}

}  // namespace
}  // namespace e2e
