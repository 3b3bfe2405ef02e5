// Main-menu entries 0 and 7 on a real terminal over the cash-book fixture: the net entry
// form of entry 0 with no names beside it and its cash book browse screen, the
// reconciliation screen with its MEMO column, items marked reconciled on disk, and the
// order the entries without an index of their own keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// One column of a browse line: inner column and the text of each fixture item in it.
struct LineColumn {
  int col;
  std::vector<std::string> items;  // CHQ001, DEP001, CHQ002, CHQ003 (record order)
  std::string blank;               // past the last record
};

constexpr int kFirstLine = 5;  // screen row of browse line 0 (inner row 3)
constexpr int kLines = 17;

// Puts lines of the given items (record numbers from 1, in screen order) and blank lines
// below them; `memo` adds the reconciliation's MEMO column in 0x1E.
void put_lines(ScreenModel* m, const std::vector<LineColumn>& columns, const std::vector<int>& order,
               const std::vector<std::string>& memo = {}) {
  for (int line = 0; line < kLines; ++line) {
    const int row = kFirstLine + line;
    const bool filled = line < static_cast<int>(order.size());
    for (const LineColumn& c : columns)
      m->put(row, screen_col(c.col), filled ? c.items[order[line] - 1] : c.blank, 0x07);
    if (!memo.empty()) m->put(row, screen_col(60), filled ? memo[order[line] - 1] : "    0.00", 0x1E);
  }
}

const std::string kBlankAmount = "     .  ";

const std::vector<LineColumn> kReconcileColumns = {
    {0, {"CHQ001", "DEP001", "CHQ002", "CHQ003"}, "      "},
    {7, {" 1", " 1", " 3", " 1"}, "  "},
    {11, {"05/01/26", "10/01/26", "20/01/26", "25/01/26"}, "  /  /  "},
    {20, {" 0", " 0", " 0", " 0"}, "  "},
    {23, {"    0.00", "  100.00", "    0.00", "    0.00"}, kBlankAmount},
    {32, {"    0.00", "   17.50", "    0.00", "    0.00"}, kBlankAmount},
    {41, {"   50.00", "    0.00", "   10.00", "   40.00"}, kBlankAmount},
    {50, {"    8.75", "    0.00", "    0.00", "    5.00"}, kBlankAmount},
};
const std::vector<std::string> kMemo = {"  -58.75", "  117.50", "  -10.00", "  -45.00"};
const std::vector<int> kBookOrder = {1, 2, 4, 3};  // CBA3: the three of book 1, then book 3

ScreenModel reconcile_model(const std::vector<int>& order) {
  ScreenModel m;
  put_menu_bar(&m, {"Help", "Modify", "Add", "Position", "Find", "Exit"});
  put_frame(&m, 1, 0, 23, 79, " Reconcile Cashbook  ");
  m.put(3, 1, "Ref   CBNO  Date   Rec Netrecd  VATrecd  Netpaid  VATpaid    MEMO ", 0x1E);
  put_lines(&m, kReconcileColumns, order, kMemo);
  return m;
}

class CashbookScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_cashbook_ledger(dir_.path(), with_items()));
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }
  virtual bool with_items() const { return true; }
  testing::AssertionResult keys(std::initializer_list<std::string_view> names) {
    return press_and_settle(term_, names);
  }
  testing::AssertionResult enter_reconciliation() {
    testing::AssertionResult pressed = term_.press_keys({"7", "Enter"});
    if (!pressed) return pressed;
    testing::AssertionResult shown = term_.wait_text(" Reconcile Cashbook  ");
    if (!shown) return shown;
    return term_.wait_stable();
  }
  std::string ref_on_form() const { return term_.text(screen_row(2), screen_col(20), 6); }
  std::vector<std::string> records() const { return cashbook_on_disk(dir_.path()).records; }

  TempDir dir_;
  Terminal term_;
};

TEST_F(CashbookScreens, Entry0StartsOnTheNetEntryFormWithNoNamesBesideIt) {
  ASSERT_TRUE(enter_from_main_menu(term_, '0'));
  const ScreenModel m = form_model(
      " Use this screen to enter data ", true,
      {{2, 1, "Cash Reference"}, {3, 1, "Cashbook Number"}, {4, 1, "Date "}, {5, 1, "Period"},
       {6, 1, "Details"}, {7, 1, "VAT Code"}, {8, 1, "Net Amount Received"},
       {9, 1, "VAT Amount Received"}, {10, 1, "Net Amount Paid"}, {11, 1, "VAT Amount Paid"},
       {12, 1, "Nominal Account No"}, {13, 1, "Bank reconciliation"},
       {15, 1, "NB Press return to enter 0 defaults"}},
      {{2, 20, "CHQ001"}, {3, 20, " 1"}, {4, 20, "05/01/26"}, {5, 20, " 1"},
       {6, 20, "Office chairs  "}, {7, 20, "1"}, {8, 25, "    0.00"}, {9, 25, "    0.00"},
       {10, 25, "   50.00"}, {11, 25, "    8.75"}, {12, 22, "  5"}, {13, 22, " 0"}},
      {});
  EXPECT_TRUE(screen_matches(term_, m));
  EXPECT_EQ(term_.cursor().row, screen_row(2));
  EXPECT_EQ(term_.cursor().col, screen_col(20));
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

TEST_F(CashbookScreens, Entry0SwitchesToTheCashBookBrowseScreenInReferenceOrder) {
  ASSERT_TRUE(enter_from_main_menu(term_, '0'));
  ASSERT_TRUE(keys({"Z"}));
  ScreenModel m;
  put_menu_bar(&m, kBrowseBar);
  put_frame(&m, 1, 0, 23, 79, " Browse Cashbook Data ");
  put_date_time_line(&m, 1, 0);
  put_memory_line(&m, 1, 0);
  m.put(3, 2, "Ref   CBNO Date    Per Detail  V Net recd Vat recd Net paid Vat paid Nom Rec", 0x1E);
  const std::vector<LineColumn> columns = {
      {1, {"CHQ001", "DEP001", "CHQ002", "CHQ003"}, "      "},
      {8, {" 1", " 1", " 3", " 1"}, "  "},
      {11, {"05/01/26", "10/01/26", "20/01/26", "25/01/26"}, "  /  /  "},
      {20, {" 1", " 1", " 1", " 1"}, "  "},
      // The first 8 of the 15 characters of the details.
      {23, {"Office c", "Sales ta", "Unnamed ", "Statione"}, "        "},
      {32, {"1", "5", "0", "1"}, " "},
      {34, {"    0.00", "  100.00", "    0.00", "    0.00"}, kBlankAmount},
      {43, {"    0.00", "   17.50", "    0.00", "    0.00"}, kBlankAmount},
      {52, {"   50.00", "    0.00", "   10.00", "   40.00"}, kBlankAmount},
      {61, {"    8.75", "    0.00", "    0.00", "    5.00"}, kBlankAmount},
      {70, {"  5", "200", "777", "  5"}, "   "},
      {74, {" 0", " 0", " 0", " 0"}, "  "},
  };
  put_lines(&m, columns, {1, 3, 4, 2});  // CBA2: CHQ001, CHQ002, CHQ003, DEP001
  EXPECT_TRUE(screen_matches(term_, m));
  EXPECT_EQ(term_.cursor().row, kFirstLine);
  EXPECT_EQ(term_.cursor().col, screen_col(1));
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

TEST_F(CashbookScreens, TheReconciliationShowsEachItemsNetAmountInCashBookOrder) {
  ASSERT_TRUE(enter_reconciliation());
  EXPECT_TRUE(screen_matches(term_, reconcile_model(kBookOrder)));
  EXPECT_EQ(term_.cursor().row, kFirstLine);
  EXPECT_EQ(term_.cursor().col, screen_col(0));
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

TEST_F(CashbookScreens, AnItemMarkedReconciledIsOnDiskAndKeepsItsMemo) {
  ASSERT_TRUE(enter_reconciliation());
  const std::vector<std::string> before = records();
  // CHQ001 cleared in period 2: to Rec, blank it, 2, and on through the last field.
  ASSERT_TRUE(keys({"M", "Enter", "Enter", "Enter", "Ctrl+Y", "2", "Enter", "Enter", "Enter",
                    "Enter", "Enter"}));
  EXPECT_EQ(term_.text(kFirstLine, screen_col(20), 2), " 2");
  EXPECT_EQ(term_.text(kFirstLine, screen_col(60), 8), "  -58.75");
  std::vector<std::string> after = records();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(field_of(after[0], kBankRec), " 2");
  std::string expected = before[0];
  expected.replace(kBankRec.offset, kBankRec.width, " 2");
  EXPECT_EQ(after[0], expected);
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i + 1;
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
  // DEP001, the next line, in period 3; leaving the edit with PgDn saves it first.
  ASSERT_TRUE(keys({"Down", "M", "Enter", "Enter", "Enter", "Ctrl+Y", "3", "PgDn"}));
  after = records();
  EXPECT_EQ(field_of(after[1], kBankRec), " 3");
  EXPECT_EQ(field_of(after[0], kBankRec), " 2");
  EXPECT_EQ(term_.text(kFirstLine + 1, screen_col(60), 8), "  117.50");
  EXPECT_EQ(cashbook_indexes_agree(dir_.path()), "ok");
  ASSERT_TRUE(leave_to_main_menu(term_));
  EXPECT_EQ(records(), after);
}

TEST_F(CashbookScreens, EntriesWithoutAnIndexKeepTheOrderLastSelected) {
  // After start-up: CBA2, so the second record is CHQ002.
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  EXPECT_EQ(ref_on_form(), "CHQ001");
  ASSERT_TRUE(keys({"PgDn"}));
  EXPECT_EQ(ref_on_form(), "CHQ002");
  ASSERT_TRUE(leave_to_main_menu(term_));
  // The reconciliation selects CBA3, which entries 2, 3 and 0 then keep.
  ASSERT_TRUE(enter_reconciliation());
  ASSERT_TRUE(leave_to_main_menu(term_));
  for (char entry : {'2', '3', '0'}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(enter_from_main_menu(term_, entry));
    ASSERT_TRUE(keys({"T", "PgDn"}));
    EXPECT_EQ(ref_on_form(), "DEP001");
    ASSERT_TRUE(leave_to_main_menu(term_));
  }
  // Entry 4 orders by CBA2 again, and so does everything after it.
  ASSERT_TRUE(enter_from_main_menu(term_, '4'));
  ASSERT_TRUE(keys({"T", "PgDn"}));
  EXPECT_EQ(ref_on_form(), "CHQ002");
  ASSERT_TRUE(leave_to_main_menu(term_));
  ASSERT_TRUE(enter_from_main_menu(term_, '2'));
  ASSERT_TRUE(keys({"T", "PgDn"}));
  EXPECT_EQ(ref_on_form(), "CHQ002");
}

class EmptyCashbook : public CashbookScreens {
 protected:
  bool with_items() const override { return false; }
};

TEST_F(EmptyCashbook, TheReconciliationShowsSeventeenBlankLinesAt0_00) {
  ASSERT_TRUE(enter_reconciliation());
  EXPECT_TRUE(screen_matches(term_, reconcile_model({})));
  ASSERT_TRUE(leave_to_main_menu(term_));
}

}  // namespace
}  // namespace e2e
