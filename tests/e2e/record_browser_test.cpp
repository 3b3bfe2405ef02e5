// The browse and edit facility on a real terminal, through main-menu entry 1 on a ledger of 25
// names (tests/e2e/names_fixture.h): the bar and its pull-downs, the command keys, moving and
// paging on both screens, editing, adding, deleting, switching screens and leaving. After
// each command that writes, the files on disk are read back: the record, and every index of
// the table as an independent reader walks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class Facility : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_names_ledger(dir_.path()));
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  }

  testing::AssertionResult keys(std::initializer_list<std::string_view> names) {
    return press_and_settle(term_, names);
  }
  std::string edit_name() const { return trimmed(term_.text(kEditNameRow, kEditFieldCol, 15)); }
  std::string line_name(int line) const {
    return trimmed(term_.text(kFirstLineRow + line, kBrowseNameCol, 15));
  }
  int cursor_line() const { return term_.cursor().row - kFirstLineRow; }
  // The names on the browse screen's lines, top to bottom.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int line = 0; line < kBrowseLines; ++line) out.push_back(line_name(line));
    return out;
  }
  // The browse screen as it should show accounts first .. first + 16 (blank past 25).
  std::vector<std::string> accounts_from(int first) const {
    std::vector<std::string> out;
    for (int n = first; n < first + kBrowseLines; ++n) out.push_back(n <= kNameCount ? account_name(n) : "");
    return out;
  }

  DbfImage names_on_disk() const { return read_dbf(dir_.file("NAMES1.DBF")); }
  std::string name_on_disk(long record) const {
    const DbfImage names = names_on_disk();
    if (record < 1 || record > static_cast<long>(names.records.size())) return "(no record)";
    return trimmed(record_field(names.records[record - 1], kNameOffset, kNameWidth));
  }
  void expect_indexes_agree() const {
    EXPECT_EQ(indexes_agree(dir_.path(), names_on_disk(), kNamesIndexes), "ok");
  }

  TempDir dir_;
  Terminal term_;
};

// --- the bar and its pull-downs ----------------------------------------------------------

struct Pulldown {
  int bar_item;  // its bar entry
  std::vector<std::string> items;
  std::vector<int> hot;  // position of each item's hot key letter
};

const Pulldown kPulldowns[] = {
    {1, {"Modify Record", "Delete Record", "Undelete Record"}, {0, 0, 0}},
    {2, {"Add Blank", "Add Copy"}, {0, 4}},
    {3, {"Record", "Top", "Bottom"}, {0, 0, 0}},
    {4, {"Find", "Select Record Ordering Index"}, {0, 0}},
};

TEST_F(Facility, TheBarItemsStandAtTheirColumnsAndEachPulldownOpensBelowItsItem) {
  const std::vector<int> cols = bar_columns(kEditBar);
  EXPECT_EQ(cols, (std::vector<int>{1, 8, 17, 23, 34, 41, 50}));
  for (std::size_t i = 0; i < kEditBar.size(); ++i) EXPECT_EQ(term_.text(0, cols[i], kEditBar[i].size()), kEditBar[i]);
  EXPECT_EQ(term_.attr(0, 1), 0x70);
  EXPECT_EQ(term_.attr(0, 8), 0x0E);
  EXPECT_EQ(term_.attr(0, 0), 0x1E);
  const ScreenModel before = snapshot(term_);
  std::vector<std::string> rows_before;
  for (int row = 1; row < kRows; ++row) rows_before.push_back(term_.row_text(row));
  for (const Pulldown& p : kPulldowns) {
    SCOPED_TRACE(kEditBar[p.bar_item]);
    ASSERT_TRUE(keys({"Home"}));
    for (int i = 0; i < p.bar_item; ++i) ASSERT_TRUE(keys({"Right"}));
    EXPECT_EQ(term_.attr(0, cols[p.bar_item]), 0x70);
    ASSERT_TRUE(keys({"Enter"}));
    const int left = cols[p.bar_item] - 1;
    int width = 0;
    for (const std::string& item : p.items) width = std::max<int>(width, item.size());
    EXPECT_EQ(term_.text(1, left, 1), "┌");
    EXPECT_EQ(term_.text(1, left + width + 3, 1), "┐");
    EXPECT_EQ(term_.text(2 + p.items.size(), left, 1), "└");
    EXPECT_EQ(term_.attr(1, left), 0x07);
    for (std::size_t i = 0; i < p.items.size(); ++i) {
      const int row = 2 + static_cast<int>(i), col = left + 2;
      EXPECT_EQ(term_.text(row, col, p.items[i].size()), p.items[i]);
      const int attr = i == 0 ? 0x70 : 0x0E;
      EXPECT_EQ(term_.attr(row, col + p.hot[i]), attr | 0x08) << p.items[i];
      const int other = p.hot[i] == 0 ? 1 : 0;
      EXPECT_EQ(term_.attr(row, col + other), attr) << p.items[i];
    }
    // Down moves the pull-down's highlight, not the record; Esc closes it.
    ASSERT_TRUE(keys({"Down"}));
    EXPECT_EQ(term_.attr(3, left + 3), 0x70);
    EXPECT_EQ(edit_name(), account_name(1));
    ASSERT_TRUE(keys({"Esc"}));
    for (int row = 1; row < kRows; ++row) EXPECT_EQ(term_.row_text(row), rows_before[row - 1]) << row;
  }
  ASSERT_TRUE(keys({"Home"}));
  EXPECT_TRUE(screen_matches(term_, before));
}

TEST_F(Facility, TheBarsHighlightWrapsAndEscDoesNothingOnTheBar) {
  const std::vector<int> cols = bar_columns(kEditBar);
  const struct {
    const char* key;
    int item;
  } kSteps[] = {{"Left", 6}, {"Right", 0}, {"Ctrl+D", 1}, {"Ctrl+S", 0}, {"End", 6},
                {"Home", 0}, {"Esc", 0}, {"Right", 1}, {"Esc", 1}};
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(keys({step.key}));
    for (std::size_t i = 0; i < cols.size(); ++i)
      EXPECT_EQ(term_.attr(0, cols[i]), static_cast<int>(i) == step.item ? 0x70 : 0x0E) << i;
  }
  EXPECT_TRUE(term_.running());
}

// Sideways keys close a pull-down and move the bar's highlight without opening the next.
TEST_F(Facility, LeftAndRightCloseAPulldownAndMoveOnTheBar) {
  const std::vector<int> cols = bar_columns(kEditBar);
  ASSERT_TRUE(keys({"Right", "Enter"}));
  ASSERT_TRUE(term_.find("Modify Record"));
  ASSERT_TRUE(keys({"Right"}));
  EXPECT_FALSE(term_.find("Modify Record"));
  EXPECT_FALSE(term_.find("Add Blank"));
  EXPECT_EQ(term_.attr(0, cols[2]), 0x70);
}

// Each item chosen by its hot key in its pull-down, and the same command by its key.
TEST_F(Facility, PulldownItemsRunByTheirHotKeys) {
  const std::vector<int> cols = bar_columns(kEditBar);
  auto open = [&](int item) {
    ASSERT_TRUE(keys({"Home"}));
    for (int i = 0; i < item; ++i) ASSERT_TRUE(keys({"Right"}));
    ASSERT_TRUE(keys({"Enter"}));
  };
  // Position: Bottom, then Top; the pull-down stays open after each.
  ASSERT_NO_FATAL_FAILURE(open(3));
  ASSERT_TRUE(keys({"B"}));
  EXPECT_EQ(edit_name(), account_name(25));
  EXPECT_TRUE(term_.find("Bottom"));
  ASSERT_TRUE(keys({"T"}));
  EXPECT_EQ(edit_name(), account_name(1));
  // X in a pull-down is a hot key that no item has: nothing happens.
  ASSERT_TRUE(keys({"X"}));
  EXPECT_TRUE(term_.running());
  EXPECT_TRUE(term_.find("Bottom"));
  ASSERT_TRUE(keys({"Esc"}));
  // Modify: Delete marks the record, Undelete clears the mark.
  ASSERT_NO_FATAL_FAILURE(open(1));
  ASSERT_TRUE(keys({"D"}));
  EXPECT_EQ(term_.text(kEditNameRow, kEditMarkCol, 1), "*");
  EXPECT_EQ(names_on_disk().records[account_record(1) - 1][0], '*');
  ASSERT_TRUE(keys({"U"}));
  EXPECT_EQ(term_.text(kEditNameRow, kEditMarkCol, 1), " ");
  EXPECT_EQ(names_on_disk().records[account_record(1) - 1][0], ' ');
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(term_.attr(0, cols[1]), 0x70);
}

// The other pull-down items, each chosen by its hot key: what it opens, then Esc twice (out of
// the edit or dialog, then out of the pull-down).
TEST_F(Facility, EveryOtherPulldownItemOpensItsEditOrDialog) {
  const struct {
    int bar_item;
    const char* hot;
    const char* shows;  // a text on the screen, or "" for the name field in 0x70
  } kItems[] = {{1, "M", ""}, {2, "A", ""}, {2, "C", ""}, {3, "R", " Record Number Command "},
                {4, "F", "Find Index: NAM1"}};
  const std::string before = dir_.read_file("NAMES1.DBF");
  for (const auto& item : kItems) {
    SCOPED_TRACE(item.hot);
    ASSERT_TRUE(keys({"Home"}));
    for (int i = 0; i < item.bar_item; ++i) ASSERT_TRUE(keys({"Right"}));
    ASSERT_TRUE(keys({"Enter", item.hot}));
    if (*item.shows) {
      EXPECT_TRUE(term_.find(item.shows));
    } else {
      EXPECT_EQ(term_.attr(kEditNameRow, kEditFieldCol), 0x70);
    }
    ASSERT_TRUE(keys({"Esc", "Esc"}));
    EXPECT_EQ(term_.attr(kEditNameRow, kEditFieldCol), 0x07);
    EXPECT_EQ(edit_name(), account_name(1));
  }
  EXPECT_EQ(dir_.read_file("NAMES1.DBF"), before);
}

// --- moving --------------------------------------------------------------------------------

TEST_F(Facility, UpAndDownStopAtBothEndsOnTheEditScreen) {
  ASSERT_TRUE(keys({"Up"}));
  EXPECT_EQ(edit_name(), account_name(1));
  ASSERT_TRUE(keys({"Down"}));
  EXPECT_EQ(edit_name(), account_name(2));
  ASSERT_TRUE(keys({"Up", "Up"}));
  EXPECT_EQ(edit_name(), account_name(1));
  ASSERT_TRUE(keys({"B"}));
  EXPECT_EQ(edit_name(), account_name(25));
  ASSERT_TRUE(keys({"Down"}));
  EXPECT_EQ(edit_name(), account_name(25));
  // The next command starts from the last record again.
  ASSERT_TRUE(keys({"Up"}));
  EXPECT_EQ(edit_name(), account_name(24));
  EXPECT_EQ(term_.cursor().row, kEditNameRow);
}

TEST_F(Facility, UpAndDownOnTheBrowseScreenMoveTheCursorAndScrollAtTheEdges) {
  ASSERT_TRUE(keys({"Z"}));
  ASSERT_TRUE(keys({"Up"}));
  EXPECT_EQ(cursor_line(), 0);
  EXPECT_EQ(lines(), accounts_from(1));
  ASSERT_TRUE(keys({"Down", "Down"}));
  EXPECT_EQ(cursor_line(), 2);
  EXPECT_EQ(lines(), accounts_from(1));
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(term_.press("Down"));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(cursor_line(), 16);
  ASSERT_TRUE(keys({"Down"}));  // off the last line: the screen scrolls by one
  EXPECT_EQ(cursor_line(), 16);
  EXPECT_EQ(lines(), accounts_from(2));
  ASSERT_TRUE(keys({"B"}));
  EXPECT_EQ(line_name(16), account_name(25));
  EXPECT_EQ(cursor_line(), 16);
  ASSERT_TRUE(keys({"Down"}));
  EXPECT_EQ(cursor_line(), 16);
  EXPECT_EQ(lines(), accounts_from(9));
  ASSERT_TRUE(keys({"T"}));
  EXPECT_EQ(cursor_line(), 0);
  EXPECT_EQ(lines(), accounts_from(1));
}

TEST_F(Facility, PgUpAndPgDnOnTheBrowseScreenGoToTheEdgeOfThePageThenTurnIt) {
  ASSERT_TRUE(keys({"Z"}));
  ASSERT_TRUE(keys({"PgDn"}));  // to the last filled line only
  EXPECT_EQ(cursor_line(), 16);
  EXPECT_EQ(lines(), accounts_from(1));
  ASSERT_TRUE(keys({"PgDn"}));  // a page on, stopping at the last record on the last line
  EXPECT_EQ(cursor_line(), 16);
  EXPECT_EQ(lines(), accounts_from(9));
  ASSERT_TRUE(keys({"PgDn"}));
  EXPECT_EQ(lines(), accounts_from(9));
  ASSERT_TRUE(keys({"PgUp"}));  // to line 0 only
  EXPECT_EQ(cursor_line(), 0);
  EXPECT_EQ(lines(), accounts_from(9));
  ASSERT_TRUE(keys({"PgUp"}));  // a page back, stopping at the first record
  EXPECT_EQ(cursor_line(), 0);
  EXPECT_EQ(lines(), accounts_from(1));
}

TEST_F(Facility, PgUpAndPgDnOnTheEditScreenStepOneRecord) {
  ASSERT_TRUE(keys({"PgUp"}));
  EXPECT_EQ(edit_name(), account_name(1));
  ASSERT_TRUE(keys({"PgDn", "PgDn"}));
  EXPECT_EQ(edit_name(), account_name(3));
  ASSERT_TRUE(keys({"PgUp"}));
  EXPECT_EQ(edit_name(), account_name(2));
  ASSERT_TRUE(keys({"B", "PgDn"}));
  EXPECT_EQ(edit_name(), account_name(25));
}

// --- editing ---------------------------------------------------------------------------------

TEST_F(Facility, ModifyThenEscWritesNothingAndShowsTheRecordAsOnFile) {
  const std::string before = dir_.read_file("NAMES1.DBF");
  ASSERT_TRUE(keys({"M"}));
  EXPECT_EQ(term_.attr(kEditNameRow, kEditFieldCol), 0x70);
  ASSERT_TRUE(term_.type("Changed"));
  ASSERT_TRUE(keys({"Enter"}));
  ASSERT_TRUE(term_.type("9"));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(edit_name(), account_name(1));
  EXPECT_EQ(term_.text(kEditCashBookRow, kEditFieldCol, 2), " 1");
  EXPECT_EQ(term_.attr(kEditNameRow, kEditFieldCol), 0x07);
  EXPECT_EQ(dir_.read_file("NAMES1.DBF"), before);
  // Esc ended the edit only: the facility goes on.
  ASSERT_TRUE(keys({"Down"}));
  EXPECT_EQ(edit_name(), account_name(2));
}

TEST_F(Facility, ModifyEndedWithPgDnWritesTheRecordThenPages) {
  ASSERT_TRUE(keys({"M", "Enter", "Ctrl+Y"}));
  ASSERT_TRUE(term_.type("7"));
  ASSERT_TRUE(keys({"PgDn"}));
  EXPECT_EQ(edit_name(), account_name(2));
  const DbfImage names = names_on_disk();
  EXPECT_EQ(record_field(names.records[account_record(1) - 1], 16, 2), " 7");
  expect_indexes_agree();
  ASSERT_TRUE(keys({"PgUp"}));
  EXPECT_EQ(term_.text(kEditCashBookRow, kEditFieldCol, 2), " 7");
}

TEST_F(Facility, AModifiedKeyMovesTheRecordInIndexOrderOnItsLine) {
  ASSERT_TRUE(keys({"Z", "Down", "M"}));  // Account 02 on line 1
  ASSERT_TRUE(term_.type("Zebra"));
  ASSERT_TRUE(keys({"Enter", "Enter", "Enter"}));
  EXPECT_EQ(name_on_disk(account_record(2)), "Zebrant 02");
  expect_indexes_agree();
  // Still current on line 1, now after Account 25, the last name.
  EXPECT_EQ(cursor_line(), 1);
  EXPECT_EQ(line_name(0), account_name(25));
  EXPECT_EQ(line_name(1), "Zebrant 02");
  EXPECT_EQ(line_name(2), "");
}

// A character code page 437 has no byte for sounds the bell and types nothing; the pound
// sign and an accented letter are typed and stored as their code page bytes.
TEST_F(Facility, ACharacterTheCodePageLacksSoundsTheBellAndTypesNothing) {
  ASSERT_TRUE(keys({"M"}));
  const std::size_t from = term_.output().size();
  ASSERT_TRUE(term_.type("£1€2😀é"));
  ASSERT_TRUE(term_.wait_stable());
  const std::string after = term_.output().substr(from);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 2);
  EXPECT_EQ(edit_name(), "£12éunt 01");
  EXPECT_EQ(term_.cursor().col, kEditFieldCol + 4);
  ASSERT_TRUE(keys({"Enter", "Enter", "Enter"}));
  EXPECT_EQ(name_on_disk(account_record(1)), "\x9c" "12\x82" "unt 01");
  expect_indexes_agree();
}

TEST_F(Facility, AddBlankAppendsAndShowsTheNewRecordAmongItsNeighbours) {
  ASSERT_TRUE(keys({"Z", "Down", "Down", "A"}));
  // The screen is full: the new record is edited on the last line, blank.
  EXPECT_EQ(term_.cursor().row, kFirstLineRow + 16);
  EXPECT_EQ(line_name(16), "");
  EXPECT_EQ(term_.attr(kFirstLineRow + 16, kBrowseNameCol), 0x70);
  ASSERT_TRUE(term_.type("Account 03a"));
  ASSERT_TRUE(keys({"Enter"}));
  ASSERT_TRUE(term_.type("4"));
  ASSERT_TRUE(keys({"Enter"}));
  ASSERT_TRUE(term_.type("555"));  // fills the last field: the edit ends
  ASSERT_TRUE(term_.wait_stable());
  const DbfImage names = names_on_disk();
  ASSERT_EQ(names.records.size(), 26u);
  EXPECT_EQ(record_field(names.records[25], 1, 20), "Account 03a     4555");
  expect_indexes_agree();
  // Fewer records come before it than its line: the screen starts with the first record.
  EXPECT_EQ(line_name(2), account_name(3));
  EXPECT_EQ(line_name(3), "Account 03a");
  EXPECT_EQ(line_name(4), account_name(4));
  EXPECT_EQ(line_name(16), account_name(16));
}

TEST_F(Facility, AddCopyAppendsTheEditedCopyNextToItsOriginal) {
  ASSERT_TRUE(keys({"PgDn", "PgDn", "PgDn", "PgDn"}));
  ASSERT_EQ(edit_name(), account_name(5));
  ASSERT_TRUE(keys({"C"}));
  EXPECT_EQ(edit_name(), account_name(5));
  EXPECT_EQ(term_.attr(kEditNameRow, kEditFieldCol), 0x70);
  ASSERT_TRUE(keys({"End"}));
  ASSERT_TRUE(term_.type("b"));
  ASSERT_TRUE(keys({"Enter", "Enter", "Enter"}));
  EXPECT_EQ(edit_name(), "Account 05b");
  const DbfImage names = names_on_disk();
  ASSERT_EQ(names.records.size(), 26u);
  EXPECT_EQ(record_field(names.records[25], 1, 20), "Account 05b     0105");
  EXPECT_EQ(record_field(names.records[account_record(5) - 1], 1, 15), "Account 05     ");
  expect_indexes_agree();
  ASSERT_TRUE(keys({"Down"}));
  EXPECT_EQ(edit_name(), account_name(6));
  ASSERT_TRUE(keys({"Up", "Up"}));
  EXPECT_EQ(edit_name(), account_name(5));
}

TEST_F(Facility, AddThenEscOnAFullScreenAddsNothingAndRestoresTheLastLine) {
  const std::string before = dir_.read_file("NAMES1.DBF");
  ASSERT_TRUE(keys({"Z", "A"}));
  ASSERT_TRUE(term_.type("Gone"));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(line_name(16), account_name(17));
  EXPECT_EQ(cursor_line(), 0);
  EXPECT_EQ(dir_.read_file("NAMES1.DBF"), before);
}

TEST_F(Facility, DeleteAndUndeleteSetTheMarkOnScreenAndOnDisk) {
  ASSERT_TRUE(keys({"Z", "Down", "D"}));
  const int row = kFirstLineRow + 1;
  EXPECT_EQ(term_.text(row, kBrowseMarkCol, 1), "*");
  EXPECT_EQ(term_.attr(row, kBrowseMarkCol), 0x1E);
  EXPECT_EQ(term_.text(kFirstLineRow, kBrowseMarkCol, 1), " ");
  EXPECT_EQ(names_on_disk().records[account_record(2) - 1][0], '*');
  expect_indexes_agree();
  // A marked record stays in its place and can still be modified.
  ASSERT_TRUE(keys({"Down", "Up"}));
  EXPECT_EQ(line_name(1), account_name(2));
  EXPECT_EQ(term_.text(row, kBrowseMarkCol, 1), "*");
  ASSERT_TRUE(keys({"M", "Enter", "Ctrl+Y"}));
  ASSERT_TRUE(term_.type("3"));
  ASSERT_TRUE(keys({"Enter", "Enter"}));
  EXPECT_EQ(record_field(names_on_disk().records[account_record(2) - 1], 0, 18), "*Account 02      3");
  ASSERT_TRUE(keys({"Alt+U"}));
  EXPECT_EQ(term_.text(row, kBrowseMarkCol, 1), " ");
  EXPECT_EQ(names_on_disk().records[account_record(2) - 1][0], ' ');
  ASSERT_TRUE(keys({"Alt+D", "E"}));
  EXPECT_EQ(edit_name(), account_name(2));
  EXPECT_EQ(term_.text(kEditNameRow, kEditMarkCol, 1), "*");
}

// Down on the last record leaves the table past its end; the mark still goes on the record
// the screen shows.
TEST_F(Facility, DeleteAfterDownOnTheLastRecordMarksThatRecord) {
  ASSERT_TRUE(keys({"B", "Down", "D"}));
  EXPECT_EQ(edit_name(), account_name(25));
  EXPECT_EQ(term_.text(kEditNameRow, kEditMarkCol, 1), "*");
  EXPECT_EQ(names_on_disk().records[account_record(25) - 1][0], '*');
  ASSERT_TRUE(keys({"Down", "U"}));
  EXPECT_EQ(names_on_disk().records[account_record(25) - 1][0], ' ');
}

// --- the dialogs and the ordering menu ------------------------------------------------------

TEST_F(Facility, HelpByKeyAndByTheBarItemShowsTheBoxThenTheScreenAgain) {
  const ScreenModel before = snapshot(term_);
  for (std::initializer_list<std::string_view> open : {std::initializer_list<std::string_view>{"H"},
                                                      std::initializer_list<std::string_view>{"Alt+H"},
                                                      std::initializer_list<std::string_view>{"Enter"}}) {
    ASSERT_TRUE(press_and_settle(term_, open));
    EXPECT_EQ(term_.text(1, 9, 1), "╔");
    EXPECT_EQ(term_.text(23, 71, 1), "╝");
    EXPECT_TRUE(term_.find(" Help "));
    EXPECT_TRUE(term_.find("X  Exit."));
    ASSERT_TRUE(keys({"Space"}));
    EXPECT_TRUE(screen_matches(term_, before));
    EXPECT_EQ(term_.cursor().row, kEditNameRow);
    EXPECT_EQ(term_.cursor().col, kEditFieldCol);
  }
}

TEST_F(Facility, RecordNumberShowsThatRecordFirstAndIgnoresNumbersOutOfRange) {
  ASSERT_TRUE(keys({"Z"}));
  const ScreenModel before = snapshot(term_);
  ASSERT_TRUE(keys({"R"}));
  EXPECT_TRUE(term_.find(" Record Number Command "));
  EXPECT_EQ(term_.text(12, 23, 29), "Records in Database:       25");
  for (const char* typed : {"26", "0", "-3"}) {
    SCOPED_TRACE(typed);
    if (std::string_view(typed) != "26") {
      ASSERT_TRUE(keys({"R"}));
    }
    ASSERT_TRUE(keys({"Ctrl+Y"}));
    ASSERT_TRUE(term_.type(typed));
    ASSERT_TRUE(keys({"Enter"}));
    EXPECT_TRUE(screen_matches(term_, before));
  }
  ASSERT_TRUE(keys({"R", "Ctrl+Y"}));
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_TRUE(screen_matches(term_, before));
  // Account 07's record, then the records after it in name order.
  ASSERT_TRUE(keys({"Alt+R", "Ctrl+Y"}));
  ASSERT_TRUE(term_.type(std::to_string(account_record(7))));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(lines(), accounts_from(7));
  EXPECT_EQ(cursor_line(), 0);
}

TEST_F(Facility, FindShowsTheNextKeyAndPastTheLastKeyTheEndOfFileBox) {
  ASSERT_TRUE(keys({"Z", "Down", "Down"}));
  const ScreenModel before = snapshot(term_);
  ASSERT_TRUE(keys({"F"}));
  EXPECT_TRUE(term_.find("Find Index: NAM1"));
  ASSERT_TRUE(term_.type("Zz"));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_TRUE(term_.find(" The end of the file was reached finding data: "));
  EXPECT_TRUE(term_.find("Zz"));
  ASSERT_TRUE(keys({"Space"}));
  EXPECT_TRUE(screen_matches(term_, before));
  EXPECT_EQ(cursor_line(), 2);
  ASSERT_TRUE(keys({"Down"}));  // the current record did not change
  EXPECT_EQ(cursor_line(), 3);
  // A text between two keys shows the next greater key first.
  ASSERT_TRUE(keys({"Alt+F"}));
  ASSERT_TRUE(term_.type("Account 115"));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(lines(), accounts_from(12));
  EXPECT_EQ(cursor_line(), 0);
}

TEST_F(Facility, TheOrderingMenuChangesTheOrderKeepsTheLineAndRemembersItsChoice) {
  ASSERT_TRUE(keys({"Z", "Down", "S"}));
  // Beside the Find pull-down's second item, the index in use highlighted.
  const char* entries[] = {"Record Number Ordering", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(term_.text(3 + i, 9, std::string_view(entries[i]).size()), entries[i]);
    EXPECT_EQ(term_.attr(3 + i, 9), i == 1 ? 0x78 : 0x0E) << entries[i];
  }
  ASSERT_TRUE(keys({"R"}));
  EXPECT_FALSE(term_.find("NAM2.NDX"));
  // Account 02 keeps line 1; in record-number order record 1 stands before it.
  EXPECT_EQ(cursor_line(), 1);
  const long current = account_record(2);
  for (int line = 0; line < kBrowseLines; ++line) {
    const long record = current - 1 + line;
    int n = 0;
    for (int a = 1; a <= kNameCount; ++a) if (account_record(a) == record) n = a;
    EXPECT_EQ(line_name(line), n ? account_name(n) : "") << line;
  }
  ASSERT_TRUE(keys({"S"}));
  EXPECT_EQ(term_.attr(3, 9), 0x78);  // Record Number Ordering, remembered
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_FALSE(term_.find("Record Number Ordering"));
  // From the Find pull-down: N chooses the next N entry after the highlight, NAM1.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(keys({"Right"}));
  ASSERT_TRUE(keys({"Enter", "Down", "Enter"}));
  EXPECT_TRUE(term_.find("Record Number Ordering"));
  ASSERT_TRUE(keys({"N"}));
  EXPECT_FALSE(term_.find("Record Number Ordering"));
  EXPECT_TRUE(term_.find("Select Record Ordering Index"));  // the Find pull-down is back
  ASSERT_TRUE(keys({"Esc"}));
  EXPECT_EQ(cursor_line(), 1);
  EXPECT_EQ(line_name(1), account_name(2));
  EXPECT_EQ(line_name(0), account_name(1));
  EXPECT_EQ(line_name(2), account_name(3));
  // The ordering stays for the table: Find then seeks in it.
  ASSERT_TRUE(keys({"S", "Down", "Enter"}));  // NAM2.NDX, by cash-book number
  ASSERT_TRUE(keys({"F"}));
  EXPECT_TRUE(term_.find("Find Index: NAM2"));
  ASSERT_TRUE(term_.type("3"));
  ASSERT_TRUE(keys({"Enter"}));
  // The first of cash book 3 in NAM2 order: equal keys go by record number.
  int first = 0;
  for (int n = 3; n <= kNameCount; n += 5)
    if (first == 0 || account_record(n) < account_record(first)) first = n;
  EXPECT_EQ(line_name(0), account_name(first));
  EXPECT_EQ(term_.text(kFirstLineRow, kBrowseCashBookCol, 2), " 3");
}

// --- an empty table ------------------------------------------------------------------------

class EmptyTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path()));  // NAMES1 without a record
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  }
  TempDir dir_;
  Terminal term_;
};

TEST_F(EmptyTable, TopBottomModifyAndDeleteLeaveNoRecordThenAddBlankMakesTheFirst) {
  const std::string before = dir_.read_file("NAMES1.DBF");
  auto expect_cursor = [&](int row, int col) {
    EXPECT_EQ(term_.cursor().row, row);
    EXPECT_EQ(term_.cursor().col, col);
  };
  EXPECT_EQ(term_.text(kEditNameRow, kEditFieldCol, 15), std::string(15, ' '));
  EXPECT_EQ(term_.text(kEditNameRow, kEditMarkCol, 1), " ");
  for (const char* key : {"T", "B", "M", "D", "U", "Down", "PgDn", "PgUp"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(press_and_settle(term_, {key}));
    expect_cursor(kEditNameRow, kEditFieldCol);
    EXPECT_EQ(term_.attr(kEditNameRow, kEditFieldCol), 0x07);  // no edit began
  }
  ASSERT_TRUE(press_and_settle(term_, {"Z"}));
  for (const char* key : {"B", "T", "M", "D"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(press_and_settle(term_, {key}));
    expect_cursor(kFirstLineRow, kBrowseNameCol);
    EXPECT_EQ(term_.attr(kFirstLineRow, kBrowseNameCol), 0x07);
  }
  for (int line = 0; line < kBrowseLines; ++line)
    EXPECT_EQ(term_.text(kFirstLineRow + line, kBrowseMarkCol, 20), std::string(20, ' ')) << line;
  EXPECT_EQ(dir_.read_file("NAMES1.DBF"), before);
  // Add Blank edits line 0; once accepted the record is current there.
  ASSERT_TRUE(press_and_settle(term_, {"A"}));
  expect_cursor(kFirstLineRow, kBrowseNameCol);
  EXPECT_EQ(term_.attr(kFirstLineRow, kBrowseNameCol), 0x70);
  ASSERT_TRUE(term_.type("Solo"));
  ASSERT_TRUE(press_and_settle(term_, {"Enter", "Enter", "Enter"}));
  EXPECT_EQ(term_.text(kFirstLineRow, kBrowseNameCol, 4), "Solo");
  expect_cursor(kFirstLineRow, kBrowseNameCol);
  const DbfImage names = read_dbf(dir_.file("NAMES1.DBF"));
  ASSERT_EQ(names.records.size(), 1u);
  EXPECT_EQ(record_field(names.records[0], 1, 20), "Solo            0  0");
  EXPECT_EQ(indexes_agree(dir_.path(), names, kNamesIndexes), "ok");
  ASSERT_TRUE(press_and_settle(term_, {"D"}));
  EXPECT_EQ(term_.text(kFirstLineRow, kBrowseMarkCol, 1), "*");
}

// --- screens and leaving -------------------------------------------------------------------

TEST_F(Facility, SwitchingScreensKeepsTheCurrentRecordOnLineZero) {
  const std::vector<int> cols = bar_columns(kEditBar);
  ASSERT_TRUE(keys({"Down", "Down", "E"}));  // E on the edit screen: nothing
  EXPECT_EQ(edit_name(), account_name(3));
  ASSERT_TRUE(keys({"Z"}));
  EXPECT_EQ(term_.text(0, cols[5], 6), "Edit  ");
  EXPECT_EQ(line_name(0), account_name(3));
  EXPECT_EQ(cursor_line(), 0);
  EXPECT_FALSE(term_.find("Enter or modify data"));
  ASSERT_TRUE(keys({"Z", "Down", "Alt+E"}));  // Z on the browse screen: nothing
  EXPECT_EQ(term_.text(0, cols[5], 6), "Browse");
  EXPECT_EQ(edit_name(), account_name(4));
  EXPECT_FALSE(term_.find("Browse names"));
  // Alt+Z with a pull-down open switches too; the bar shows the new toggle text at once.
  ASSERT_TRUE(keys({"Right", "Enter", "Alt+Z"}));
  EXPECT_TRUE(term_.find("Modify Record"));
  EXPECT_EQ(term_.text(0, cols[5], 6), "Edit  ");
  EXPECT_EQ(line_name(0), account_name(4));
  ASSERT_TRUE(keys({"Alt+E", "Esc", "Home"}));
  EXPECT_EQ(term_.text(0, cols[5], 6), "Browse");
  // The toggle item on the bar does the same.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(keys({"Right"}));
  ASSERT_TRUE(keys({"Enter"}));
  EXPECT_EQ(line_name(0), account_name(4));
  EXPECT_EQ(term_.text(0, cols[5], 6), "Edit  ");
}

struct LeaveKeys {
  const char* name;
  std::vector<std::string_view> keys;
};
void PrintTo(const LeaveKeys& leave, std::ostream* out) { *out << leave.name; }

class LeavingTheFacility : public Facility, public ::testing::WithParamInterface<LeaveKeys> {};

TEST_P(LeavingTheFacility, EndsInTheMainMenu) {
  for (std::string_view key : GetParam().keys) ASSERT_TRUE(term_.press(key));
  ASSERT_TRUE(wait_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

INSTANTIATE_TEST_SUITE_P(Keys, LeavingTheFacility,
                         ::testing::Values(LeaveKeys{"X", {"x"}}, LeaveKeys{"AltX", {"Alt+X"}},
                                           LeaveKeys{"CtrlC", {"Ctrl+C"}},
                                           LeaveKeys{"ExitItem", {"End", "Enter"}},
                                           LeaveKeys{"AltXInAPulldown", {"Right", "Enter", "Alt+X"}},
                                           LeaveKeys{"CtrlCInAPulldown", {"Right", "Enter", "Ctrl+C"}}),
                         [](const testing::TestParamInfo<LeaveKeys>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
